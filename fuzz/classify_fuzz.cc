// Classification of arbitrary files by their first bytes, against a reference that
// states the rules directly, line by line: within the first 4096 bytes a marker that
// begins a line (the script marker, then the page marker), else one inside a line, copies
// in quoted lines and after protecting leads left out; otherwise control bytes and high
// bytes among the first 20. The probe that
// comes before it must give the file's length and leave the file as it was, and the
// names derived from any input name never keep a drive or directory part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/run_settings.h"
#include "format/message_format.h"
#include "format/page_line.h"
#include "format/script_format.h"
#include "frontend/classification.h"
#include "frontend/input_selection.h"
#include "fuzz_support.h"
#include "textio/file_system.h"

namespace {

using tavrin::Mode;
using tavrin::fuzz::check;

// Where a marker's copies stand, line by line: the first that begins a line (or follows
// one Ctrl-Z there) and the first inside a line, leaving out those in quoted lines and
// those right after protecting leads (and at most one Ctrl-Z) at the start of a line.
struct Copies {
  std::size_t start = 0;  // 1-based
  std::size_t inside = 0;
};

Copies copiesOf(const std::string& block, std::string_view marker) {
  Copies found;
  std::size_t begin = 0;
  while (begin <= block.size()) {
    std::size_t end = block.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = block.size();
    const std::string_view line(block.data() + begin, end - begin);
    for (std::size_t k = line.find(marker); k != std::string_view::npos;
         k = line.find(marker, k + 1)) {
      const std::string_view before = line.substr(0, k);
      std::size_t leads = 0;
      while (leads < before.size() && before[leads] == '-') ++leads;
      const std::string_view rest = before.substr(leads);
      if (rest.empty() || rest == "\x1A") {
        if (leads == 0) {
          if (found.start == 0) found.start = begin + k + 1;
        }
        continue;
      }
      if (tavrin::quotePrefixLength(before) > 0) continue;
      if (found.inside == 0) found.inside = begin + k + 1;
    }
    begin = end + 1;
  }
  return found;
}

Mode referenceClass(const std::string& bytes, int64_t& marker) {
  const std::string block = bytes.substr(0, 4096);
  static const std::string scriptMarker = tavrin::scriptMarker();
  const Copies script = copiesOf(block, scriptMarker), page = copiesOf(block, tavrin::kPageMarker);
  for (auto [at, mode] :
       {std::pair{script.start, Mode::ExtractScript}, std::pair{page.start, Mode::FilterMessage},
        std::pair{script.inside, Mode::ExtractScript},
        std::pair{page.inside, Mode::FilterMessage}}) {
    if (at != 0) {
      marker = static_cast<int64_t>(at);
      return mode;
    }
  }
  int high = 0;
  for (std::size_t i = 0; i < block.size() && i < 20; ++i) {
    unsigned char c = static_cast<unsigned char>(block[i]);
    if (c == 10 || c == 13) continue;
    if (c < 32) return Mode::EncodeBinary;
    if (c >= 128) ++high;
  }
  return high > 12 ? Mode::EncodeBinary : Mode::WrapMessage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tavrin::fuzz::writeFile("IN.BIN", bytes);
  {
    auto fs = tavrin::makePosixFileSystem();
    int64_t length = tavrin::probeInputFile(*fs, "IN.BIN");
    check(length == static_cast<int64_t>(size), "the probe gave a wrong length");
    if (size != 0) {
      tavrin::RunSettings settings;
      settings.inputName = "IN.BIN";
      int64_t wantMarker = 0;
      Mode want = referenceClass(bytes, wantMarker);
      Mode got = tavrin::classifyInput(*fs, length, settings);
      check(got == want, "class differs");
      if (want == Mode::ExtractScript || want == Mode::FilterMessage) {
        check(settings.markerPosition == wantMarker, "marker position differs");
      }
    }
  }
  check(dir.entries() == std::vector<std::string>{"IN.BIN"}, "the probe created or removed files");
  check(tavrin::fuzz::readFile("IN.BIN") == bytes, "the input file changed");

  // The same bytes, cut at the first line end, as an input name.
  tavrin::RunSettings names;
  names.inputName = bytes.substr(0, bytes.find_first_of("\r\n"));
  tavrin::deriveNames(names);
  check(names.baseName.find_first_of("\\:/") == std::string::npos, "baseName keeps a directory");
  check(names.defaultPrefix.size() <= 6, "defaultPrefix longer than 6");
  check(!names.defaultPrefix.empty(), "defaultPrefix empty");
  check(names.defaultPrefix.find('.') == std::string::npos, "defaultPrefix holds a point");
  dir.clean();
  return 0;
}

// Message filtering of arbitrary captures. Whatever a capture holds, the run either
// completes or fails with one of the failures the data can cause (a continuation line
// before two bytes were written, a joined line longer than a text), writes nothing but
// its output file, and never changes the capture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "common/tavrin_error.h"
#include "console/console.h"
#include "console/key_source.h"
#include "filter/message_filter.h"
#include "fuzz_support.h"
#include "split/message_format.h"
#include "textio/text_files.h"

namespace {

using tavrin::fuzz::check;

constexpr const char* kCapture = "CAPTURE.TXT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& dir = tavrin::fuzz::ScratchDir::get();
  const std::string capture(reinterpret_cast<const char*>(data), size);
  tavrin::fuzz::writeFile(kCapture, capture);

  tavrin::RunSettings settings;
  settings.inputName = kCapture;
  settings.defaultPrefix = "CAPTUR";
  std::size_t marker = capture.find(tavrin::kPageMarker);
  settings.markerPosition = marker == std::string::npos ? 1 : static_cast<int64_t>(marker) + 1;

  tavrin::ScriptedKeys keys("\r");  // the default output name
  tavrin::Console console(25, nullptr, &keys);
  std::string failure;
  {
    tavrin::TextFiles files;
    try {
      tavrin::filterMessage(console, files, settings);
    } catch (const tavrin::TavrinError& e) {
      failure = e.message();
    }
  }
  check(failure.empty() || failure == tavrin::kBadRecordNumber ||
            failure == tavrin::kIllegalFunctionCall,
        "filtering failed with: " + failure);
  check(!dir.outerTouched(), "a file was created outside the working directory");
  check(dir.entries() == std::vector<std::string>{"CAPTUR.OUT", kCapture},
        "files other than the output were created");
  check(tavrin::fuzz::readFile(kCapture) == capture, "the capture was changed");
  dir.clean();
  return 0;
}

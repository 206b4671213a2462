// The whole run, as main starts it, on the in-memory file system with the answers piped:
// the first fuzz byte chooses what is tried, the next ones its settings, the rest is the
// input (and, for a run of random answers, the answers).
//   0  encode, then extract the joined pages: the same bytes under the script's name;
//   1  wrap, then filter the joined pages: the text back by the reading rules (trailing
//      blanks, NUL bytes, a closing Ctrl-Z and the kind of line end are not carried);
//   2  any input, any options among a few, any answers;
//   3  an extraction ended by a signal at a chosen look: the rebuilt file's name as the
//      failed-run rule leaves it, and no temporary file.
// Every run ends with status 0 or 1 (or its signal), no file left open, no temporary file
// left, and a failure told by a message of the program's own, never an internal one.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_source.h"
#include "console/screen_sink.h"
#include "console/signal_record.h"
#include "frontend/program_flow.h"
#include "fuzz_support.h"
#include "support/memory_file_system.h"
#include "support/reference_lines.h"

namespace {

using tavrin::fuzz::check;
using tavrin::testing::MemoryFileSystem;

// What a failed run may say: the error report's messages and the readers' own lines.
constexpr std::string_view kFailureTexts[] = {"Error reading script.",
                                              "Bad checksum or incomplete script!",
                                              " exists; not replaced.",
                                              "Sorry -- Tavrin! doesn't support huge scripts yet.",
                                              "Missing: ",
                                              "The capture ends",
                                              "Cut short: ",
                                              "Damaged: ",
                                              "Without page 1: ",
                                              "The recovery page",
                                              "Line too long",
                                              "Input past end of file",
                                              "Disk full",
                                              "Path/File access error",
                                              "Permission denied",
                                              "File not found",
                                              "Path not found",
                                              "Bad file name",
                                              "File already open",
                                              "Too many files",
                                              "Device unavailable",
                                              "Device I/O error",
                                              "Bad record number",
                                              "Input filename (text/binary)?",
                                              "Out of string space"};
// What only a fault of the program itself would say.
constexpr std::string_view kInternalTexts[] = {"Bad file number", "Bad file mode"};

// The rows that scroll off the top, kept: with the screen at the end, all the run showed.
struct ScrolledRows : tavrin::ScreenSink {
  void changed(const tavrin::ScreenModel&) override {}
  void cleared(const tavrin::ScreenModel&) override {}
  void beforeScroll(const tavrin::ScreenModel& model) override {
    text += model.rowText(1);
    text += '\n';
  }
  void flush(const tavrin::ScreenModel&) override {}
  void finish(const tavrin::ScreenModel&) override {}
  std::string text;
};

struct Run {
  int status = -1;
  int signal = 0;  // the ending signal that ended it, 0 for none
  std::string screen;
};

Run run(MemoryFileSystem& disk, const std::vector<std::string>& args, std::string_view keys,
        int signalAtLook = 0) {
  tavrin::ScriptedKeys typed{std::string(keys)};
  ScrolledRows scrolled;
  tavrin::Console console(25, &scrolled, &typed);
  int looks = 0;
  if (signalAtLook > 0) {
    console.setSignalCheck([&] {
      if (++looks == signalAtLook) throw tavrin::EndingSignal{SIGTERM};
    });
  }
  Run r;
  try {
    r.status = tavrin::runProgram(console, disk, args, false);
  } catch (const tavrin::EndingSignal& e) {
    r.signal = e.number;
  }
  r.screen = scrolled.text;
  for (int row = 1; row <= console.screen().rows; ++row) {
    r.screen += console.screen().rowText(row);
    r.screen += '\n';
  }
  return r;
}

bool holds(const std::string& screen, std::string_view text) {
  return screen.find(text) != std::string::npos;
}

// What holds after every run.
void checkEnd(MemoryFileSystem& disk, const Run& r) {
  check(r.signal != 0 || r.status == 0 || r.status == 1, "an exit status other than 0 or 1");
  check(disk.openFiles() == 0, "a file was left open");
  for (const auto& [name, value] : disk.contents()) {
    check(!name.starts_with(".tavrin-"), "a temporary file was left: " + name);
  }
  // Reported at the start of a row (a typed name may hold anything).
  for (std::string_view text : kInternalTexts) {
    check(!holds("\n" + r.screen, "\n" + std::string(text)),
          "an internal failure was shown:\n" + r.screen);
  }
  if (r.signal == 0 && r.status == 1) {
    bool told = false;
    for (std::string_view text : kFailureTexts) told = told || holds(r.screen, text);
    check(told, "a failure without a message of the program's:\n" + r.screen);
  }
}

// The page files PREFIX1.EXT, PREFIX2.EXT, ... joined, with a line of mail between them.
std::string joinedPages(MemoryFileSystem& disk, const std::string& prefix, const char* ext) {
  std::string joined = "From: pat@example.org\r\n\r\n";
  for (int n = 1; disk.exists(prefix + std::to_string(n) + ext); ++n) {
    joined += disk.readFile(prefix + std::to_string(n) + ext) + "-- \r\n";
  }
  return joined;
}

// The bytes hold a page line's lead or a script's marker text, as the line reader reads
// them (NUL bytes are not there): they may be taken for a capture, or start pages of their
// own.
bool holdsMarkerText(std::string bytes) {
  std::erase(bytes, '\0');
  return bytes.find("'>>") != std::string::npos || bytes.find("STRING$(50") != std::string::npos;
}

void encodeThenExtract(const std::string& bytes, int pageLength) {
  MemoryFileSystem disk;
  disk.writeFile("IN.BIN", bytes);
  // The format question answered Y, every other prompt its default; no -s, so the whole
  // input is searched for a capture first.
  const Run encoded = run(disk, {"-l", std::to_string(pageLength), "IN.BIN"}, "Y\r\r\r\r\r\r");
  checkEnd(disk, encoded);
  // An input that holds a page line or a script's marker text may be taken for a capture,
  // and one found is proposed.
  if (holdsMarkerText(bytes) || holds(encoded.screen, "This file holds")) return;
  check(encoded.status == 0, "encoding failed:\n" + encoded.screen);
  check(disk.exists("IN1.BAS"), "encoding wrote no page");
  const std::string capture = joinedPages(disk, "IN", ".BAS");
  disk.remove("IN.BIN");
  disk.writeFile("CAPTURE.TXT", capture);
  const Run extracted = run(disk, {"-y", "CAPTURE.TXT"}, "");
  checkEnd(disk, extracted);
  check(extracted.status == 0, "extraction failed:\n" + extracted.screen);
  check(disk.readFile("IN.BIN") == bytes, "the extracted bytes differ");
}

void wrapThenFilter(const std::string& text, int pageLength, int reserved) {
  if (holdsMarkerText(text)) return;  // a page line of the text would start pages of its own
  std::vector<std::string> kept = tavrin::testing::referenceLines(text);
  for (std::string& line : kept) line.resize(line.find_last_not_of(' ') + 1);
  if (kept.empty()) return;
  MemoryFileSystem disk;
  disk.writeFile("TEXT.TXT", text);
  const Run wrapped = run(disk,
                          {"-y", "-w", "-t", "0", "-l", std::to_string(pageLength), "-r",
                           std::to_string(reserved), "TEXT.TXT"},
                          "");
  checkEnd(disk, wrapped);
  if (wrapped.status != 0) {
    // Only a line past 1 MiB is refused, and then no page is left.
    check(holds(wrapped.screen, "Line too long"), "wrapping failed:\n" + wrapped.screen);
    check(!disk.exists("TEXT1.TV"), "a refused wrap left pages");
    return;
  }
  disk.writeFile("CAPTURE.TXT", joinedPages(disk, "TEXT", ".TV"));
  const Run filtered = run(disk, {"-y", "CAPTURE.TXT"}, "");
  checkEnd(disk, filtered);
  check(filtered.status == 0, "filtering failed:\n" + filtered.screen);
  std::string want;
  for (const std::string& line : kept) want += line + "\r\n";
  check(disk.readFile("CAPTUR.OUT") == want, "the filtered text differs from the wrapped one");
}

void anyRun(const std::string& bytes, uint8_t options) {
  // The input, then the answers, split at the first byte 0xFF.
  const std::size_t cut = bytes.find('\xFF');
  const std::string input = bytes.substr(0, cut);
  const std::string keys = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
  MemoryFileSystem disk;
  disk.writeFile("IN.TXT", input);
  disk.writeFile("DATA.BIN", "older");
  std::vector<std::string> args;
  if (options & 1) args.push_back("-y");
  if (options & 2) args.push_back(options & 4 ? "-w" : "-s");
  if (options & 8) args.push_back("-f");
  if (options & 16) args.push_back("-R");
  if (!(options & 32)) args.push_back("IN.TXT");
  checkEnd(disk, run(disk, args, keys));
  check(disk.readFile("IN.TXT") == input, "the input changed");
}

void signalledExtraction(const std::string& bytes, uint8_t look, bool older) {
  if (holdsMarkerText(bytes)) return;
  MemoryFileSystem disk;
  disk.writeFile("IN.BIN", bytes);
  const Run encoded = run(disk, {"-s", "-y", "IN.BIN"}, "");
  if (encoded.status != 0) return;  // too large
  disk.writeFile("CAPTURE.TXT", joinedPages(disk, "IN", ".BAS"));
  disk.remove("IN.BIN");
  if (older) disk.writeFile("IN.BIN", "older");
  const Run r = run(disk, {"-f", "-y", "CAPTURE.TXT"}, "", 1 + look);
  checkEnd(disk, r);
  if (r.signal == 0) {
    check(r.status == 0 && disk.readFile("IN.BIN") == bytes, "the extraction failed");
  } else if (older) {
    check(disk.readFile("IN.BIN") == "older", "a file that was there changed");
  } else if (disk.exists("IN.BIN")) {
    // Where nothing had the name, what was decoded so far is left under it.
    check(bytes.starts_with(disk.readFile("IN.BIN")), "the bytes left are not the first ones");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  switch (data[0] % 4) {
    case 0:
      if (bytes.empty() || bytes.size() > 24000) return 0;
      encodeThenExtract(bytes, 5 + data[1] % 120);
      break;
    case 1:
      wrapThenFilter(bytes, 5 + data[1] % 60, data[2] % 8);
      break;
    case 2:
      anyRun(bytes, data[1]);
      break;
    default:
      if (bytes.empty() || bytes.size() > 24000) return 0;
      signalledExtraction(bytes, data[1], data[2] & 1);
      break;
  }
  return 0;
}

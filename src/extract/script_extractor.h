// The mode that rebuilds the file a binary script carries, without running the script:
// it reads the captured pages from the script marker on, collects the data lines while
// skipping whatever lies between pages, checks the symbol count, decodes the bytes with a
// progress bar and reports whether the length and the checksum came out right.
#pragma once

#include <cstdint>
#include <string>

#include "capture/page_cutter.h"
#include "capture/read_outcome.h"
#include "common/run_settings.h"
#include "console/console.h"
#include "extract/symbol_decoder.h"
#include "textio/file_system.h"

namespace tavrin {

inline constexpr std::size_t kScriptReadBuffer = 4096;

inline constexpr const char* kExtractedSuffix = " successfully extracted.";
inline constexpr const char* kBadChecksum = "Bad checksum or incomplete script!";
inline constexpr const char* kErrorReadingScript = "Error reading script.";
inline constexpr const char* kReplacePromptSuffix = " exists. Replace it (Y/N) [N]? ";
inline constexpr const char* kNotReplacedSuffix = " exists; not replaced.";

// The working state of one extraction.
struct ScriptExtractor {
  std::string outputName;      // the rebuilt file, in the current directory, as found there
  bool skipping = false;       // between the two lines of a page break
  std::string symbols;         // every data line's content, expanded and joined
  int16_t byteCount = 0;       // stated by the first trailer line
  double symbolCount = 0;      // stated by the first trailer line
  int16_t storedChecksum = 0;  // stated by the checksum line
  SymbolDecoder decoder;
  CaptureReport report;  // what the page numbers of the capture told
  bool cut = false;      // the capture was cut into pages, and report tells of them
  std::string failure;   // the result line of a failed extraction
};

// Runs the whole mode on settings.inputName from settings.markerPosition and returns the
// exit status: 0 when the file was rebuilt with the right length and checksum, 1 after
// "Bad checksum or incomplete script!", "Error reading script." or "NAME exists; not
// replaced.". The pages are read in page order, and what their numbers tell follows the
// result line. What is wrong with the script is shown as "Error reading script."; a
// failure of the file system (FileError) propagates with its kind, for the error report.
// All files are closed on return, and a file that had the rebuilt file's name is replaced
// only by a good extraction that was allowed to replace it. outcome, when given, gets what
// the pages told and the line of a failure.
int extractScript(Console& console, FileSystem& fs, const RunSettings& settings,
                  ReadOutcome* outcome = nullptr);

}  // namespace tavrin

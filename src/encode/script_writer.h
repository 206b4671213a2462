// Writes a binary script: creates the page files one after the other, puts the header,
// the data lines of the symbol stream and the trailer into them with a page-break pair
// wherever a page is full, and shows the page being written with a spinner and a
// percentage on the console.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/run_settings.h"
#include "console/console.h"
#include "encode/symbol_encoder.h"
#include "format/recovery_page.h"
#include "textio/byte_reader.h"
#include "textio/text_writer.h"

namespace tavrin {

// Page files are written through a buffer of this size.
inline constexpr std::size_t kPageBufferSize = 8192;
// The input is read in blocks of this size (a multiple of 64).
inline constexpr int64_t kInputBlockSize = 4096;

struct ScriptWriter {
  // Opens the input (settings.inputName, settings.inputLength bytes long) for reading.
  ScriptWriter(Console& console, FileSystem& fs, const RunSettings& settings);
  ScriptWriter(const ScriptWriter&) = delete;
  ScriptWriter& operator=(const ScriptWriter&) = delete;

  Console& console;
  FileSystem& fs;
  const RunSettings& settings;
  ByteReader input;
  std::unique_ptr<TextWriter> page;  // the page file being written
  SymbolEncoder encoder;             // hands its data lines to putLine

  int pageNumber = 1;  // page being written; after writeTrailer the number of pages
  int pageLine = 0;    // lines of the current page, compared with pageLength
  int totalLines = 0;  // header lines and body lines; page-break lines do not count
  bool pageFull = false;
  int statusRow = 0;  // console cell just after the current status text
  int statusColumn = 0;
  int64_t progressPosition = 0;  // input position the percentage is based on
  int spinnerIndex = 0;
  // With a recovery page (-R): the pages as written, and the lines of the recovery page
  // once it is written (0 without one); the summary counts it as one file more.
  RecoveryRecorder recovery;
  int recoveryLines = 0;
};

// Creates page 1, writes the header lines and shows its status line.
void beginScript(ScriptWriter& writer);
// Reads the whole input in blocks through the symbol encoder, with progress marks.
void encodeInput(ScriptWriter& writer);
// Writes one body line, starting a new page first when the current one is full.
void putLine(ScriptWriter& writer, std::string_view text);
// Writes the trailer lines, then the recovery page when asked for, and closes the last
// page file.
void writeTrailer(ScriptWriter& writer);
// Turns the spinner one step; every fourth step also shows the percentage.
void showProgress(ScriptWriter& writer);
// Ends the last status line and shows " 12 lines in 1 file(s) written.".
void showSummary(ScriptWriter& writer);

}  // namespace tavrin

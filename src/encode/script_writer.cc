/*
 * Turns an input file into numbered script pages and shows the progress on the console. The steps
 * share one ScriptWriter and must run in the order beginScript, encodeInput, writeTrailer,
 * showSummary. Input bytes go to the symbol encoder, which hands data lines back through its
 * putLine callback; trailer lines take the same way, so a page break can fall before either. With
 * a recovery page, the page lines are also recorded, and that page is written last.
 */
#include "encode/script_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/shared_tables.h"
#include "common/text.h"
#include "format/script_format.h"
#include "textio/number_forms.h"

namespace tavrin {

namespace {

constexpr std::string_view kNowWriting = "Now writing: ";
// Covers the spinner and the percentage behind the status text.
constexpr std::string_view kEraseMarks = "          ";
constexpr std::string_view kLinesIn = "lines in";
constexpr std::string_view kFilesWritten = "file(s) written.";
constexpr int kStatusColor = 7;

// The recovery page takes this in place of a page number.
constexpr std::string_view kRecoveryMark = "R";

std::string pageName(const ScriptWriter& writer) {
  return scriptPageFileName(writer.settings.prefix, writer.pageNumber);
}

bool recording(const ScriptWriter& writer) { return writer.settings.answers.recovery; }

// Writes one line into the page file, and into the record of the page for the recovery page.
void writePageLine(ScriptWriter& writer, std::string_view text) {
  writer.page->writeLine(text);
  if (recording(writer)) writer.recovery.addLine(text);
}

// Shows "Now writing: NAME " and keeps the cell after it for the progress marks.
void showStatus(ScriptWriter& writer, const std::string& name) {
  writer.console.write(kNowWriting);
  writer.console.write(writer.console.shownText(name));
  writer.console.write(" ");
  writer.statusRow = writer.console.cursorRow();
  writer.statusColumn = writer.console.cursorColumn();
}

// Ends the status line as well, so the next status text starts on a row of its own.
void eraseMarks(ScriptWriter& writer) {
  writer.console.locate(writer.statusRow, writer.statusColumn);
  writer.console.writeLine(kEraseMarks);
}

void openPage(ScriptWriter& writer, const std::string& name) {
  // An earlier page must be closed and reset by now: the assignment builds the new TextWriter
  // before it destroys an old one.
  writer.page = std::make_unique<TextWriter>(writer.fs, name, WriteMode::Fresh, kPageBufferSize,
                                             &writer.input.identity());
}

void closePage(ScriptWriter& writer) {
  writer.page->close();
  writer.page.reset();
}

void startNextPage(ScriptWriter& writer) {
  eraseMarks(writer);
  writer.pageFull = false;
  ++writer.pageNumber;
  // Page-break lines bypass putLine, so they leave totalLines alone and cannot start another page.
  writePageLine(writer, continuedLine(writer.pageNumber));
  closePage(writer);
  if (recording(writer)) {
    writer.recovery.endPage();
    writer.recovery.beginPage();
  }
  const std::string name = pageName(writer);
  showStatus(writer, name);
  openPage(writer, name);
  writePageLine(writer, startLine(writer.pageNumber));
  // The start line counts: with pageLength 5, four body lines follow before the page is full.
  writer.pageLine = 1;
}

}  // namespace

ScriptWriter::ScriptWriter(Console& console, FileSystem& fs, const RunSettings& settings)
    : console(console),
      fs(fs),
      settings(settings),
      input(fs, {settings.inputName, settings.inputSpelling}) {
  // The callback holds this object's address, so the writer must stay where it was built.
  encoder.putLine = [this](std::string_view line) { tavrin::putLine(*this, line); };
}

void beginScript(ScriptWriter& writer) {
  const std::string name = pageName(writer);
  writer.encoder.checksum = 0;
  writer.console.setColor(kStatusColor);
  writer.console.writeLine();
  showStatus(writer, name);
  openPage(writer, name);
  // The first header line goes out in two pieces; it never stands whole in the program.
  writer.page->write(headerLead());
  writer.page->writeLine(headerRest());
  writer.page->writeLine(headerLine2(writer.settings.baseName));
  writer.page->writeLine(headerLine3());
  // The header bypasses writePageLine, so it is recorded here separately; both copies must stay
  // the same.
  if (recording(writer)) {
    writer.recovery.beginPage();
    writer.recovery.addLine(headerLine1());
    writer.recovery.addLine(headerLine2(writer.settings.baseName));
    writer.recovery.addLine(headerLine3());
  }
  writer.encoder.currentLine = SymbolEncoder::freshLine();
}

void encodeInput(ScriptWriter& writer) {
  writer.input.seek(1);
  // With 5 reserved lines and a pageLength of 85 the count starts at 7, leaving 78 body lines on
  // page 1.
  writer.pageLine = writer.settings.reservedLines + 2;
  writer.totalLines = 3;
  for (;;) {
    writer.progressPosition = writer.input.position();
    const int64_t remaining = writer.settings.inputLength - writer.progressPosition + 1;
    if (remaining <= 0) break;
    const int64_t blockSize = std::min(remaining, kInputBlockSize);
    const std::string block = writer.input.readBytes(static_cast<std::size_t>(blockSize));
    // The progress is shown after every 16 bytes, before the 16th is encoded.
    const std::string_view bytes = block;
    std::size_t done = 0;
    // A 64-byte input adds 15 bytes, then 16 three times, with a progress step after each, and the
    // last byte below the loop.
    for (std::size_t next = 15; next < bytes.size(); next += 16) {
      addBytes(writer.encoder, bytes.substr(done, next - done));
      done = next;
      writer.progressPosition += 16;
      showProgress(writer);
    }
    addBytes(writer.encoder, bytes.substr(done));
  }
  finish(writer.encoder);
}

void putLine(ScriptWriter& writer, std::string_view text) {
  writer.console.throwIfEnding();
  // The break waits for the next line, so a script that exactly fills its last page gets no
  // continued line and no empty page. A first page whose count starts at or past pageLength still
  // takes one line.
  if (writer.pageFull) startNextPage(writer);
  writePageLine(writer, text);
  ++writer.totalLines;
  ++writer.pageLine;
  if (writer.pageLine >= writer.settings.pageLength) writer.pageFull = true;
}

void writeTrailer(ScriptWriter& writer) {
  const auto trailer = trailerLines(writer.settings.inputLength, writer.encoder.symbolCount,
                                    writer.encoder.checksum);
  for (const std::string& line : trailer) putLine(writer, line);
  closePage(writer);
  if (recording(writer)) {
    writer.recovery.endPage();
    // The recovery page is one more file, shown as the pages are.
    eraseMarks(writer);
    const std::string name =
        upperCase(writer.settings.prefix + std::string(kRecoveryMark) + ".BAS");
    showStatus(writer, name);
    openPage(writer, name);
    const std::vector<std::string> lines =
        recoveryPageLines(writer.recovery.finish(PostingFormat::Script, writer.settings.baseName));
    // Written straight to the page: the recording has ended, and recoveryLines counts these lines,
    // not totalLines.
    for (const std::string& line : lines) writer.page->writeLine(line);
    writer.recoveryLines = static_cast<int>(lines.size());
    closePage(writer);
  }
}

void showProgress(ScriptWriter& writer) {
  writer.console.locate(writer.statusRow, writer.statusColumn);
  writer.console.write(kSpinnerChars.substr(static_cast<std::size_t>(writer.spinnerIndex), 1));
  // Wraps to 0 on every fourth step, when the percentage is due: after 200 bytes the last one
  // shown is 100 * 193 / 200 = 96. A step needs 16 input bytes, so inputLength is not zero in the
  // division.
  writer.spinnerIndex = (writer.spinnerIndex + 1) & 3;
  if (writer.spinnerIndex == 0) {
    // The position counts the byte about to be encoded as done; on the last step of a
    // 64-byte input that would read 101.
    const int64_t percent =
        std::min<int64_t>(100, 100 * writer.progressPosition / writer.settings.inputLength);
    writer.console.write(formatPercent(percent));
  }
}

void showSummary(ScriptWriter& writer) {
  eraseMarks(writer);
  writer.console.writeLine();
  // pageNumber is the page count only after writeTrailer, since trailer lines can start new pages.
  const int files = writer.pageNumber + (writer.recoveryLines > 0 ? 1 : 0);
  writer.console.writeResult(printForm(writer.totalLines + writer.recoveryLines) +
                             std::string(kLinesIn) + printForm(files) + std::string(kFilesWritten));
}

}  // namespace tavrin

#include "filter/message_filter.h"

#include <utility>

#include "common/shared_tables.h"
#include "common/text.h"
#include "console/field_editor.h"
#include "format/message_format.h"
#include "format/page_line.h"
#include "format/recovery_page.h"

namespace tavrin {
namespace {

constexpr int kInputChannel = 1;
constexpr int kOutputChannel = 2;
// Larger than the default: a capture can be hundreds of megabytes, and the filter reads
// it straight through without moving the read position.
constexpr std::size_t kFilterBufferSize = 64 * 1024;

void putLine(MessageFilter& filter, TextFiles& files, std::string_view text) {
  files.writeLine(kOutputChannel, text, filter.lineEnd);
  filter.lastWrittenEmpty = text.empty();
}

// Takes the piece mark off a text that ends in one and makes the rest the carry.
// Returns false when the text is to be written as it stands.
bool holdPiece(MessageFilter& filter, std::string_view text) {
  if (!endsLikeAPiece(text)) return false;
  const char before = text[text.size() - 2];
  // A string piece loses its last 3 characters, a plain piece its underscore.
  const std::size_t markLength = before == '+' ? kStringTail.size() : kPlainTail.size();
  // Nothing would be left to carry: the text is no piece (and the next line keeps its
  // first character).
  if (text.size() == markLength) return false;
  filter.carry.assign(text.substr(0, text.size() - markLength));
  filter.carryMark.assign(text.substr(text.size() - markLength));
  filter.dropFirst = before == '+';
  return true;
}

void turnSpinner(MessageFilter& filter, Console& console) {
  console.locate(std::nullopt, kFilterSpinnerColumn);
  console.write(kSpinnerChars.substr(filter.spinnerIndex, 1));
  filter.spinnerIndex = (filter.spinnerIndex + 1) % static_cast<int>(kSpinnerChars.size());
}

}  // namespace

void joinAndWrite(MessageFilter& filter, Console& console, TextFiles& files, std::string_view text,
                  bool whole) {
  if (filter.dropFirst) {
    if (!text.empty()) text.remove_prefix(1);
    filter.dropFirst = false;
  }
  std::string_view line = text;
  if (!filter.carry.empty()) {
    if (filter.carry.size() + text.size() > kMaxLineLength) throw files.lineTooLong(kInputChannel);
    filter.joined.assign(filter.carry);
    filter.joined.append(text);
    filter.carry.clear();
    filter.carryMark.clear();
    line = filter.joined;
  }
  if (whole || !holdPiece(filter, line)) putLine(filter, files, line);
  turnSpinner(filter, console);
}

void filterLine(MessageFilter& filter, Console& console, TextFiles& files, std::string_view raw,
                bool kept, LineEnd lineEnd) {
  filterLine(filter, console, files, raw, kept, lineEnd, classifyPageLine(raw));
}

void filterLine(MessageFilter& filter, Console& console, TextFiles& files, std::string_view raw,
                bool kept, LineEnd lineEnd, const PageLine& kind) {
  if (!kept) {
    // A line too long to hold: passed over between the pages, where nothing is kept,
    // and the end of the run anywhere else.
    if (!filter.skipping) throw files.lineTooLong(kInputChannel);
    filter.afterPageMarker = false;
    return;
  }
  // The empty line that follows every page marker line is dropped, whatever its line
  // end and whatever blanks mail added to it. Only a line with nothing else on it is taken
  // for it, so a damaged capture loses no text here.
  if (filter.afterPageMarker) {
    filter.afterPageMarker = false;
    if (rightTrim(raw).empty()) return;
  }
  const std::string_view line = rightTrim(raw);
  const PageLineKind told = kind.kind;
  if (told == PageLineKind::Other && !line.empty()) {
    // Nearly every line: text, or what lies between the pages.
    if (!filter.skipping) joinAndWrite(filter, console, files, line, endsInWholeLineMark(raw));
  } else if (line.empty()) {
    // Straight to the file: a carry stays held for the next non-empty line.
    if (!filter.skipping) putLine(filter, files, "");
  } else if (told == PageLineKind::MessageContinued) {
    // Take back the empty line written before the continuation line, and only that:
    // when the line written last is no empty line (a second continuation line, a page
    // that lost its empty line on the way), taking back would join two lines of the
    // text, or move before the start of the output.
    if (!filter.skipping && filter.lastWrittenEmpty) {
      files.setPosition(kOutputChannel, files.position(kOutputChannel) -
                                            static_cast<int64_t>(filter.lineEnd.size()));
      filter.lastWrittenEmpty = false;
    }
    filter.skipping = true;
  } else if (told == PageLineKind::MessageStart && kind.page >= 1) {
    // Only a page marker line with its page number begins a page's text, as it does for
    // the cutting: "'>>> Start of page two." in the mail after a page is no page.
    // The output takes the line ends of the capture, as its first page shows them.
    if (!filter.lineEndChosen) {
      filter.lineEndChosen = true;
      filter.lineEnd = lineEnd == LineEnd::Lf ? "\n" : "\r\n";
    }
    filter.skipping = false;
    filter.afterPageMarker = true;
  } else if (told == PageLineKind::BannerTop) {
    // The closing banner: it and everything after it are no part of the message.
    filter.skipping = true;
  } else if (!filter.skipping) {
    joinAndWrite(filter, console, files, line, endsInWholeLineMark(raw));
  }
}

void endLines(MessageFilter& filter, TextFiles& files) {
  // No line follows to complete a held piece: write it as it came, mark included, rather
  // than lose it.
  if (!filter.carry.empty()) {
    filter.carry.append(filter.carryMark);
    putLine(filter, files, filter.carry);
    filter.carry.clear();
    filter.carryMark.clear();
    filter.dropFirst = false;
  }
}

void filterLines(MessageFilter& filter, Console& console, TextFiles& files, PageLines& pages) {
  std::string_view raw;
  while (!pages.atEnd()) {
    console.throwIfEnding();
    const bool kept = pages.readLineWithin(raw);
    filterLine(filter, console, files, raw, kept, pages.lastLineEnd());
  }
  endLines(filter, files);
}

namespace {

// Filters the pages as the capture is read and cut, in one pass: right when their first
// copies stand in page order, as they nearly always do. False, with nothing left to rely
// on in the output, as soon as a page stands before one of a lower number.
bool filterInInputOrder(MessageFilter& filter, Console& console, TextFiles& files,
                        int64_t markerPosition, CaptureReport& report) {
  PageCutter cutter(CaptureFormat::Message, false);
  cutter.endInputsAt(files.inputEnds(kInputChannel));
  const int64_t first =
      firstPagePosition(console, files, kInputChannel, markerPosition, CaptureFormat::Message);
  std::string_view line;
  // A recovery page may stand before the first page.
  files.setPosition(kInputChannel, 1);
  while (!files.atEnd(kInputChannel) && files.position(kInputChannel) < first) {
    files.readLineWithin(kInputChannel, line);
    if (isRecoveryFirstLine(line)) return false;
  }
  files.setPosition(kInputChannel, first);
  while (!files.atEnd(kInputChannel)) {
    console.throwIfEnding();
    const int64_t begin = files.position(kInputChannel);
    const bool kept = files.readLineWithin(kInputChannel, line);
    // The cutter tells the line's kind once, for the filter too.
    const bool inPage = cutter.take(line, begin, 0);
    // With a recovery page the pages are checked against it first, and read as it says.
    if (cutter.reordered() || cutter.sawRecoveryPage()) return false;
    if (inPage) {
      filterLine(filter, console, files, line, kept, files.lastLineEnd(kInputChannel),
                 cutter.lastLine());
    }
  }
  endLines(filter, files);
  report = cutter.finish(files.position(kInputChannel)).report;
  return true;
}

}  // namespace

int filterMessage(Console& console, TextFiles& files, const RunSettings& settings,
                  ReadOutcome* outcome) {
  const std::string defaultName = settings.defaultPrefix + kOutputNameSuffix;
  const std::string prompt = "Output filename [" + defaultName + "]? ";
  std::string outputName = upperCase(
      askField(console, prompt, kOutputNameWidth, settings.answers.output, settings.answers.yes));
  if (outputName.empty()) {
    outputName = defaultName;
    // Shown where the answer field began, over the empty answer.
    console.locate(console.cursorRow() - 1, static_cast<int>(console.shownText(prompt).size()) + 1);
    console.setCursorVisible(false);
    console.writeLine(console.shownText(defaultName));
  }

  files.closeAll();
  files.openFile({settings.inputName, settings.inputSpelling}, OpenMode::Input, kInputChannel,
                 kFilterBufferSize);
  // Opening for output refuses a name that reaches the file open on channel 1, whatever
  // its spelling, before the file is emptied; so does standard output that reaches it.
  const bool toStandardOutput = settings.answers.output == kStandardStreamName;
  files.openFile(outputName, toStandardOutput ? OpenMode::StandardOutput : OpenMode::Output,
                 kOutputChannel, kFilterBufferSize);
  // An output written in order only (standard output, a pipe) cannot be written again from
  // the start: the pages are then cut first and filtered in page order at once.
  const bool inOrderOnly = files.inOrderOnly(kOutputChannel);

  console.writeLine();
  console.write(kWorkingText);

  MessageFilter filter;
  CaptureReport report;
  if (inOrderOnly || !filterInInputOrder(filter, console, files, settings.markerPosition, report)) {
    // The pages stand out of order: the text is written again from the start, in page order.
    if (!inOrderOnly) {
      files.closeFile(kOutputChannel);
      files.openFile(outputName, OpenMode::Output, kOutputChannel, kFilterBufferSize);
    }
    CutCapture cut =
        cutCapture(console, files, kInputChannel, settings.markerPosition, CaptureFormat::Message);
    PageLines pages(files, kInputChannel, std::move(cut.ranges), std::move(cut.rebuilt),
                    cut.rebuiltLineEnd);
    filter = MessageFilter{};
    filterLines(filter, console, files, pages);
    report = std::move(cut.report);
  }

  files.closeAll();
  console.locate(std::nullopt, 1);
  console.writeResult(kCompleteText);
  for (const std::string& line : reportLines(report, settings.nameOfInput)) console.writeResult(line);
  if (outcome != nullptr) *outcome = {true, report, {}};
  return reportsIncomplete(report) ? kIncompleteExitStatus : 0;
}

}  // namespace tavrin

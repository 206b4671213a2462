#include "filter/message_filter.h"

#include <utility>

#include "common/shared_tables.h"
#include "common/text.h"
#include "console/field_editor.h"
#include "format/message_format.h"
#include "format/page_line.h"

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
                bool kept) {
  filterLine(filter, console, files, raw, kept, classifyPageLine(raw));
}

void filterLine(MessageFilter& filter, Console& console, TextFiles& files, std::string_view raw,
                bool kept, const PageLine& kind) {
  if (!kept) {
    // A line too long to hold: passed over between the pages, where nothing is kept,
    // and the end of the run anywhere else.
    if (!filter.skipping) throw files.lineTooLong(kInputChannel);
    filter.afterPageMarker = false;
    return;
  }
  // The empty line that follows every page marker line is dropped, whatever its line
  // end. Only a line with nothing on it is taken for it, so a damaged capture loses no
  // text here.
  if (filter.afterPageMarker) {
    filter.afterPageMarker = false;
    if (raw.empty()) return;
  }
  const std::string_view line = rightTrim(raw);
  if (line.empty()) {
    // Straight to the file: a carry stays held for the next non-empty line.
    if (!filter.skipping) putLine(filter, files, "");
  } else if (kind.kind == PageLineKind::MessageContinued) {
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
  } else if (kind.kind == PageLineKind::MessageStart && kind.page >= 1) {
    // Only a page marker line with its page number begins a page's text, as it does for
    // the cutting: "'>>> Start of page two." in the mail after a page is no page.
    // The output takes the line ends of the capture, as its first page shows them.
    if (!filter.lineEndChosen) {
      filter.lineEndChosen = true;
      filter.lineEnd = files.lastLineEnd(kInputChannel) == LineEnd::Lf ? "\n" : "\r\n";
    }
    filter.skipping = false;
    filter.afterPageMarker = true;
  } else if (kind.kind == PageLineKind::BannerTop) {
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
    filterLine(filter, console, files, raw, kept);
  }
  endLines(filter, files);
}

namespace {

// Filters the pages as the capture is read and cut, in one pass: right when their first
// copies stand in page order, as they nearly always do. False, with nothing left to rely
// on in the output, as soon as a page stands before one of a lower number.
bool filterInInputOrder(MessageFilter& filter, Console& console, TextFiles& files,
                        int64_t markerPosition, const std::vector<int64_t>& partEnds,
                        CaptureReport& report) {
  PageCutter cutter(CaptureFormat::Message, false, partEnds);
  files.setPosition(kInputChannel, firstPagePosition(console, files, kInputChannel, markerPosition,
                                                     CaptureFormat::Message));
  std::string_view line;
  while (!files.atEnd(kInputChannel)) {
    console.throwIfEnding();
    // Where a line stands matters only where parts of mail end pages.
    const bool placed = !partEnds.empty();
    const int64_t begin = placed ? files.position(kInputChannel) : 0;
    const bool kept = files.readLineWithin(kInputChannel, line);
    const PageLine kind = classifyPageLine(line);
    const bool inPage = cutter.take(kind, begin, placed ? files.position(kInputChannel) : 0);
    if (cutter.reordered()) return false;
    if (inPage) filterLine(filter, console, files, line, kept, kind);
  }
  endLines(filter, files);
  report = cutter.finish(files.position(kInputChannel)).report;
  return true;
}

}  // namespace

int filterMessage(Console& console, TextFiles& files, const RunSettings& settings) {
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
  // its spelling, before the file is emptied.
  files.openFile(outputName, OpenMode::Output, kOutputChannel, kFilterBufferSize);

  console.writeLine();
  console.write(kWorkingText);

  MessageFilter filter;
  CaptureReport report;
  if (!filterInInputOrder(filter, console, files, settings.markerPosition, settings.partEnds,
                          report)) {
    // The pages stand out of order: the text is written again from the start, in page order.
    files.closeFile(kOutputChannel);
    files.openFile(outputName, OpenMode::Output, kOutputChannel, kFilterBufferSize);
    CutCapture cut = cutCapture(console, files, kInputChannel, settings.markerPosition,
                                CaptureFormat::Message, settings.partEnds);
    PageLines pages(files, kInputChannel, std::move(cut.ranges));
    filter = MessageFilter{};
    filterLines(filter, console, files, pages);
    report = std::move(cut.report);
  }

  files.closeAll();
  console.locate(std::nullopt, 1);
  console.writeLine(kCompleteText);
  if (!settings.mailLine.empty()) console.writeLine(settings.mailLine);
  for (const std::string& line : reportLines(report)) console.writeLine(line);
  return reportsIncomplete(report) ? kIncompleteExitStatus : 0;
}

}  // namespace tavrin

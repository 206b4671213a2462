#include "filter/message_filter.h"

#include <memory>
#include <optional>
#include <utility>

#include "capture/page_recovery.h"
#include "common/shared_tables.h"
#include "common/text.h"
#include "console/field_editor.h"
#include "format/line_marks.h"
#include "format/message_format.h"
#include "format/page_line.h"
#include "format/recovery_page.h"

namespace tavrin {
namespace {

// Larger than the default: a capture can be hundreds of megabytes, and the filter reads
// it straight through without moving the read position.
constexpr std::size_t kFilterBufferSize = 64 * 1024;

// An empty line is held until the next line is written, so that a page's ending can take
// it back: the ending writes one before its continuation line and its closing banner.
void putLine(MessageFilter& filter, TextWriter& out, std::string_view text) {
  if (filter.emptyLineHeld) out.writeLine("", filter.lineEnd);
  filter.emptyLineHeld = text.empty();
  if (!text.empty()) out.writeLine(text, filter.lineEnd);
}

// Takes back the empty line that a page's ending writes before its continuation line or
// its closing banner, and only that: when the line given last is no empty line (a second
// continuation line, a page that lost its empty line on the way), nothing is taken back.
void takeBackEmptyLine(MessageFilter& filter) {
  if (!filter.skipping) filter.emptyLineHeld = false;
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
  // The rest of a string piece begins with the quote that reopens the literal; the rest
  // of a comment piece with the apostrophe that the cut added, and the rest of a plain
  // piece never with an apostrophe.
  filter.dropFirst = before == '+';
  filter.dropApostrophe = before != '+';
  return true;
}

// A right-trimmed text line that the wrapper put no mark on and that nothing waits for
// (no piece to join it to, no empty line held): written as it stands. It neither begins
// with the protecting lead nor ends in the "_" of a piece or the ":" of the whole-line mark,
// so neither the trailing-blank mark nor any other mark can be on it.
bool isPlainTextLine(const MessageFilter& filter, std::string_view line) {
  return line.front() != kProtectingLead && !mayEndInAMark(line) && filter.carry.empty() &&
         !filter.dropFirst && !filter.dropApostrophe && !filter.emptyLineHeld;
}

void turnSpinner(MessageFilter& filter, Console& console) {
  console.writeCharAt(kFilterSpinnerColumn,
                      kSpinnerChars[static_cast<std::size_t>(filter.spinnerIndex)]);
  filter.spinnerIndex = (filter.spinnerIndex + 1) % static_cast<int>(kSpinnerChars.size());
}

}  // namespace

void joinAndWrite(MessageFilter& filter, Console& console, FilterFiles files, std::string_view text,
                  bool whole) {
  if (filter.dropFirst) {
    if (!text.empty()) text.remove_prefix(1);
  } else if (filter.dropApostrophe && text.starts_with('\'')) {
    text.remove_prefix(1);
  }
  filter.dropFirst = false;
  filter.dropApostrophe = false;
  std::string_view line = text;
  if (!filter.carry.empty()) {
    if (filter.carry.size() + text.size() > kMaxLineLength) throw files.in.lineTooLong();
    if (whole || !mayEndInAMark(text.empty() ? std::string_view(filter.carry) : text)) {
      // No mark ends the joined line: its two halves are written as one line, as they are.
      if (filter.emptyLineHeld) files.out.writeLine("", filter.lineEnd);
      filter.emptyLineHeld = false;
      files.out.writeLine(filter.carry, text, filter.lineEnd);
      filter.carry.clear();
      filter.carryMark.clear();
      turnSpinner(filter, console);
      return;
    }
    filter.joined.assign(filter.carry);
    filter.joined.append(text);
    filter.carry.clear();
    filter.carryMark.clear();
    line = filter.joined;
  }
  if (whole) {
    putLine(filter, files.out, line);
  } else if (endsInWholeLineColon(line)) {
    line.remove_suffix(kWholeLineColon.size());
    putLine(filter, files.out, line);
  } else if (!holdPiece(filter, line)) {
    putLine(filter, files.out, line);
  }
  turnSpinner(filter, console);
}

namespace {

// A text line of a page, right-trimmed (raw as read): a line that the wrapper protected
// loses its one added lead, then it is joined.
void takeTextLine(MessageFilter& filter, Console& console, FilterFiles files, std::string_view line,
                  std::string_view raw) {
  if (line.front() == kProtectingLead && beginsWithProtectedForm(line)) line.remove_prefix(1);
  const bool marked = filter.readsBlankMark && endsInWholeLineMark(raw);
  filter.sawBlankMark = filter.sawBlankMark || marked;
  joinAndWrite(filter, console, files, line, marked);
}

}  // namespace

void filterLine(MessageFilter& filter, Console& console, FilterFiles files, std::string_view raw,
                bool kept, LineEnd lineEnd) {
  filterLine(filter, console, files, raw, kept, lineEnd, classifyPageLine(raw));
}

void filterLine(MessageFilter& filter, Console& console, FilterFiles files, std::string_view raw,
                bool kept, LineEnd lineEnd, const PageLine& kind) {
  if (!kept) {
    // A line too long to hold: passed over between the pages, where nothing is kept,
    // and the end of the run anywhere else.
    if (!filter.skipping) throw files.in.lineTooLong();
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
    if (filter.skipping) return;
    if (isPlainTextLine(filter, line)) {
      files.out.writeLine(line, filter.lineEnd);
      turnSpinner(filter, console);
      return;
    }
    takeTextLine(filter, console, files, line, raw);
  } else if (line.empty()) {
    // Straight to the file: a carry stays held for the next non-empty line.
    if (!filter.skipping) putLine(filter, files.out, "");
  } else if (told == PageLineKind::MessageContinued) {
    takeBackEmptyLine(filter);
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
    // The closing banner: it and everything after it are no part of the message, nor
    // is the empty line before it, which the page's ending put there.
    takeBackEmptyLine(filter);
    filter.skipping = true;
  } else if (!filter.skipping) {
    takeTextLine(filter, console, files, line, raw);
  }
}

void endLines(MessageFilter& filter, TextWriter& out) {
  // No line follows to complete a held piece: write it as it came, mark included, rather
  // than lose it.
  if (!filter.carry.empty()) {
    filter.carry.append(filter.carryMark);
    putLine(filter, out, filter.carry);
    filter.carry.clear();
    filter.carryMark.clear();
    filter.dropFirst = false;
    filter.dropApostrophe = false;
  }
  // An empty line that no page ending took back is the text's.
  if (filter.emptyLineHeld) out.writeLine("", filter.lineEnd);
  filter.emptyLineHeld = false;
}

void filterLines(MessageFilter& filter, Console& console, PageLines& pages, TextWriter& out) {
  std::string_view raw;
  for (;;) {
    console.throwIfEnding();
    const LineRead read = pages.next(raw);
    if (read == LineRead::None) break;
    filterLine(filter, console, {pages.reader(), out}, raw, read == LineRead::Line,
               pages.lineEnd());
  }
  endLines(filter, out);
}

namespace {

// Filters the pages as the capture is read and cut, in one pass: right when their first
// copies stand in page order, as they nearly always do. False, with nothing left to rely
// on in the output, as soon as a page stands before one of a lower number. sawRecovery
// tells that a recovery page stands in the capture: the text written is then right only if
// the pages check out against it. A recovery page that stands before the first page, or
// after the last one (where a look at the input's end finds it), is known before any page
// is read: the pages are then cut as cutCapture cuts them, every page's content counted,
// and checked against it in this pass, the result in checked. One that stands between the
// pages is known only at the end, and the pages are cut again.
bool filterInInputOrder(MessageFilter& filter, Console& console, FilterFiles files,
                        int64_t markerPosition, const std::vector<int64_t>& partEnds,
                        CaptureReport& report, bool& sawRecovery,
                        std::optional<CutCapture>& checked) {
  const int64_t first =
      firstPagePosition(console, files.in, markerPosition, CaptureFormat::Message);
  std::string_view line;
  // A recovery page may stand before the first page.
  files.in.seek(1);
  while (files.in.position() < first) {
    if (files.in.next(line) == LineRead::None || files.in.lineStart() >= first) break;
    if (isRecoveryFirstLine(line)) sawRecovery = true;
  }
  const bool before = sawRecovery;
  const bool counting =
      before || recoveryPageAfterPages(console, files.in, first, CaptureFormat::Message);
  PageCutter cutter(CaptureFormat::Message, counting, partEnds);
  if (before) takeLinesBeforeFirstPage(console, files.in, cutter, first);
  files.in.seek(first);
  for (;;) {
    console.throwIfEnding();
    const LineRead read = files.in.next(line);
    if (read == LineRead::None) break;
    // The cutter tells the line's kind once, for the filter too. Where a line stands
    // matters only where parts of mail end pages.
    const bool inPage = partEnds.empty() && !counting
                            ? cutter.take(line)
                            : cutter.take(line, files.in.lineStart(), files.in.position());
    // Only a line that starts, continues or ends a page reorders the pages while a page is
    // open; one that closes a page elsewhere (where its mail ends) leaves no page open, and
    // so no text written, until such a line comes.
    if (cutter.lastLine().kind != PageLineKind::Other && cutter.reordered()) return false;
    if (inPage) {
      filterLine(filter, console, files, line, read == LineRead::Line, files.in.lineEnd(),
                 cutter.lastLine());
    }
  }
  endLines(filter, files.out);
  sawRecovery = sawRecovery || cutter.sawRecoveryPage();
  CutCapture cut = cutter.finish(files.in.position());
  // A whole later copy of the last page, in place of one cut short, is known only when it
  // closes at the end.
  if (cutter.reordered()) return false;
  if (counting) {
    applyRecoveryPage(console, files.in, CaptureFormat::Message, cut);
    report = cut.report;
    checked = std::move(cut);
  } else {
    report = std::move(cut.report);
  }
  return true;
}

}  // namespace

int filterMessage(Console& console, FileSystem& fs, const RunSettings& settings,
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

  LineReader in(fs, {settings.inputName, settings.inputSpelling}, kFilterBufferSize);
  // Opening for output refuses a name that reaches the input, whatever its spelling,
  // before the file is emptied; so does standard output that reaches it.
  const bool toStandardOutput = settings.answers.output == kStandardStreamName;
  const auto openOutput = [&] {
    return std::make_unique<TextWriter>(
        fs, outputName, toStandardOutput ? WriteMode::StandardOutput : WriteMode::Replace,
        kFilterBufferSize, &in.identity());
  };
  std::unique_ptr<TextWriter> out = openOutput();
  // An output written in order only (standard output, a pipe) cannot be written again from
  // the start: the pages are then cut first and filtered in page order at once.
  const bool inOrderOnly = out->inOrderOnly();

  console.writeLine();
  console.write(kWorkingText);

  MessageFilter filter;
  CaptureReport report;
  bool sawRecovery = false;
  std::optional<CutCapture> checked;
  const bool inOrder =
      !inOrderOnly && filterInInputOrder(filter, console, {in, *out}, settings.markerPosition,
                                         settings.partEnds, report, sawRecovery, checked);
  if (!inOrder || sawRecovery) {
    // The pages stand out of order, or are to be checked against their recovery page: the
    // capture is cut again, in page order, every page's content counted, unless the pass
    // that wrote the text did that already.
    CutCapture cut = checked ? std::move(*checked)
                             : cutCapture(console, in, settings.markerPosition,
                                          CaptureFormat::Message, settings.partEnds);
    // Only a recovery page in use tells that the pages are newer than the trailing-blank
    // mark; one that is not used leaves the run as without it, the mark read.
    const bool readsBlankMark = cut.report.recovery != CaptureReport::Recovery::Used;
    // The text written in input order stands when no page was rebuilt and no line was read
    // by the mark that a posting with a recovery page does not have.
    const bool written =
        inOrder && cut.report.rebuilt == 0 && (readsBlankMark || !filter.sawBlankMark);
    if (!written) {
      if (!inOrderOnly) {
        out->close();
        out.reset();
        out = openOutput();
      }
      PageLines pages(in, std::move(cut.ranges), std::move(cut.rebuilt), cut.rebuiltLineEnd);
      filter = MessageFilter{};
      filter.readsBlankMark = readsBlankMark;
      filterLines(filter, console, pages, *out);
    }
    report = std::move(cut.report);
  }
  out->close();

  console.locate(std::nullopt, 1);
  console.writeResult(kCompleteText);
  if (!settings.mailLine.empty()) console.writeResult(settings.mailLine);
  for (const std::string& line : reportLines(report, settings.nameOfInput)) {
    console.writeResult(line);
  }
  if (outcome != nullptr) *outcome = {true, report, {}};
  return reportsIncomplete(report) ? kIncompleteExitStatus : 0;
}

}  // namespace tavrin

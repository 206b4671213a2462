#include "split/message_splitter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared_tables.h"
#include "common/text.h"
#include "common/utf8.h"
#include "format/message_format.h"
#include "format/page_line.h"
#include "format/recovery_page.h"
#include "split/line_wrapper.h"
#include "textio/line_reader.h"
#include "textio/number_forms.h"
#include "textio/text_writer.h"

namespace tavrin {
namespace {

// A page file (about 5 KB with the default page length, more with long lines cut into
// pieces) goes out in one write; a full disk still surfaces as "Disk full", at that write.
constexpr std::size_t kPageBufferSize = 64 * 1024;

constexpr std::string_view kNowWriting = "Now writing: ";
constexpr std::string_view kComplete = "Complete!";
// Wide enough to wipe the progress mark ("/  41%") after the status text.
constexpr std::string_view kMarkEraser = "         ";

// The working state of one run.
struct MessageSplitter {
  MessageSplitter(Console& c, FileSystem& f, LineReader& i, const RunSettings& r)
      : console(c), fs(f), in(i), settings(r) {}

  Console& console;
  FileSystem& fs;
  LineReader& in;
  std::unique_ptr<TextWriter> page;  // the page file being written
  const RunSettings& settings;

  std::string pagePrefix;
  int64_t pageNumber = 1;
  int firstBodyNumber = 1;
  int lastBodyNumber = 1;
  int bodyNumber = 1;
  int64_t inputSize = 0;
  int statusRow = 0;  // 0 until the first status text is shown
  int statusColumn = 0;
  int64_t shownPercent = -1;  // the percentage shown at the status position; -1 for none
  int64_t nextPercentAt = 0;  // the input position from which the percentage is higher

  // The input line being taken: a view into the input's read buffer, valid until the next
  // read, or into expanded when it held tabs.
  std::string_view line;
  // The next line of the input, read ahead to tell whether one is left.
  bool lookedAhead = false;
  LineRead ahead = LineRead::None;
  std::string_view aheadLine;
  std::string expanded;             // storage for a line's tabs expanded, reused
  std::vector<WrappedLine> pieces;  // its body lines, reused
  std::string whole;                // a piece with its marks, for the recovery page

  // With a recovery page (-R), the pages as written.
  bool recording = false;
  RecoveryRecorder recovery;
  // A text line that readers take for a page line ended the page's content as they read
  // it: the lines after it on this page are no part of it.
  bool contentEnded = false;
};

// Records a line of the page's own part for the recovery page, as readers cut the page: its
// content ends with a continuation line or the closing banner, and before a page marker.
void recordLine(MessageSplitter& s, std::string_view text) {
  if (!s.recording || s.contentEnded) return;
  const PageLine line = classifyPageLine(text);
  const PageLineKind kind = line.kind;
  if (kind == PageLineKind::MessageStart && line.page >= 1 && s.recovery.hasLines()) {
    s.contentEnded = true;
    return;
  }
  s.recovery.addLine(text);
  if (kind == PageLineKind::MessageContinued || kind == PageLineKind::BannerTop) {
    s.contentEnded = true;
  }
}

// The name of the recovery page: the page prefix and "R" in place of a page number.
constexpr std::string_view kRecoveryMark = "R";

// Writes one line of a page's own part, and records it for the recovery page.
void writePageLine(MessageSplitter& s, std::string_view text) {
  s.page->writeLine(text);
  recordLine(s, text);
}

void openPageFile(MessageSplitter& s, const std::string& name) {
  s.page =
      std::make_unique<TextWriter>(s.fs, name, WriteMode::Fresh, kPageBufferSize, &s.in.identity());
}

void closePageFile(MessageSplitter& s) {
  s.page->close();
  s.page.reset();
}

enum class Ending { Continued, Closing };

void writeSnipBanner(MessageSplitter& s) {
  s.page->writeLine(kSnipBannerTop);
  s.page->writeLine(kSnipBannerBottom);
}

// Ends the status line before (its progress mark erased) and shows "Now writing: NAME.TV ".
void showStatus(MessageSplitter& s, const std::string& name) {
  if (s.statusRow != 0) {
    s.console.locate(s.statusRow, s.statusColumn);
    s.console.writeLine(kMarkEraser);
  }
  s.console.write(kNowWriting);
  s.console.write(s.console.shownText(name));
  s.console.write(std::string(kPageFileExtension) + " ");
  s.statusRow = s.console.cursorRow();
  s.statusColumn = s.console.cursorColumn();
  s.shownPercent = -1;
}

void openPage(MessageSplitter& s) {
  const std::string name = pageName(s.pagePrefix, s.pageNumber, s.settings.utf8Names);
  showStatus(s, name);

  openPageFile(s, name + std::string(kPageFileExtension));
  if (s.pageNumber == 1) {
    writeSnipBanner(s);
    s.page->writeLine(kCreationLine);
  }
  if (s.recording) {
    s.recovery.beginPage();
    s.contentEnded = false;
  }
  writePageLine(s, pageMarkerLine(s.pageNumber));
  writePageLine(s, "");
}

void reportProgress(MessageSplitter& s) {
  // The mark changes with the percentage only: drawn again before the position reaches the
  // next one, it would leave the screen as it is.
  // Where the next line begins, or the end of what was read.
  const int64_t position =
      s.lookedAhead && s.ahead != LineRead::None ? s.in.lineStart() : s.in.position();
  if (s.shownPercent >= 0 && position < s.nextPercentAt) return;
  // 64-bit: 100 times the position leaves the 32-bit range on inputs above 21 MB. An input
  // emptied after the prompts has a length of 0 here: it counts as all done.
  const int64_t percent = s.inputSize <= 0 ? 100 : 100 * position / s.inputSize;
  s.nextPercentAt = s.inputSize <= 0 ? INT64_MAX : ((percent + 1) * s.inputSize + 99) / 100;
  s.shownPercent = percent;
  const char spinner = kSpinnerChars[static_cast<std::size_t>(percent & 3)];
  s.console.locate(s.statusRow, s.statusColumn);
  s.console.write(formatMarkPercent(std::string_view(&spinner, 1), percent));
}

// A line too long to read or to expand ends the run, and with it every page this run
// wrote goes, so that no half-written message is left.
[[noreturn]] void failOnLongLine(MessageSplitter& s) {
  TavrinError failure = s.in.lineTooLong();
  s.page.reset();
  for (int64_t page = 1; page <= s.pageNumber; ++page) {
    deleteFile(s.fs, pageFileName(s.pagePrefix, page, s.settings.utf8Names), &s.in.identity());
  }
  throw failure;
}

// True when the input has a line left; it is read ahead, for readInputLine to take.
bool lineLeft(MessageSplitter& s) {
  if (!s.lookedAhead) {
    s.ahead = s.in.next(s.aheadLine);
    s.lookedAhead = true;
  }
  return s.ahead != LineRead::None;
}

// Takes the next line, which the caller knows to be there, into s.line.
void readInputLine(MessageSplitter& s) {
  lineLeft(s);
  s.lookedAhead = false;
  if (s.ahead == LineRead::None) throw s.in.pastEnd();
  if (s.ahead == LineRead::TooLong) failOnLongLine(s);
  s.line = s.aheadLine;
}

// Takes the next input line into s.line, tabs expanded (or kept) and right-trimmed: no page
// line ends in a blank, which mail systems strip.
void takeLine(MessageSplitter& s) {
  readInputLine(s);
  s.line = expandTabs(s.line, s.settings.tabWidth, s.expanded);
  if (s.line.size() > kMaxLineLength) failOnLongLine(s);
  s.line = rightTrim(s.line);
}

void fillBody(MessageSplitter& s) {
  for (s.bodyNumber = s.firstBodyNumber; s.bodyNumber <= s.lastBodyNumber; ++s.bodyNumber) {
    s.console.throwIfEnding();
    if (s.bodyNumber % 4 == 0) reportProgress(s);
    if (!lineLeft(s)) continue;
    takeLine(s);
    wrapLine(s.line, s.pieces);
    // Every piece of a begun line goes on this page, even past lastBodyNumber.
    for (std::size_t i = 0; i < s.pieces.size(); ++i) {
      if (i > 0) ++s.bodyNumber;
      const WrappedLine& piece = s.pieces[i];
      // Most lines are one piece without marks: one write.
      if (!piece.lead.empty()) s.page->write(piece.lead);
      if (piece.tail.empty()) {
        s.page->writeLine(piece.body);
      } else {
        s.page->write(piece.body);
        s.page->writeLine(piece.tail);
      }
      if (s.recording) {
        s.whole.assign(piece.lead);
        s.whole.append(piece.body);
        s.whole.append(piece.tail);
        recordLine(s, s.whole);
      }
    }
  }
}

// A page's own part ends with its continuation line or the first line of the closing banner.
void recordPageEnd(MessageSplitter& s, std::string_view lastLine) {
  if (!s.recording) return;
  recordLine(s, lastLine);
  s.recovery.endPage();
  s.contentEnded = false;
}

void writeClosingEnding(MessageSplitter& s) {
  writePageLine(s, "");
  writeSnipBanner(s);
  recordPageEnd(s, kSnipBannerTop);
  s.page->writeLine("");
  closePageFile(s);
}

Ending endPage(MessageSplitter& s) {
  if (!lineLeft(s)) {
    writeClosingEnding(s);
    return Ending::Closing;
  }
  writePageLine(s, "");
  const std::string continuation = continuationLine(s.pageNumber + 1);
  s.page->writeLine(continuation);
  recordPageEnd(s, continuation);
  ++s.pageNumber;
  s.firstBodyNumber = 1;
  closePageFile(s);
  return Ending::Continued;
}

// The recovery page, one more file after the last page, shown as the pages are.
void writeRecoveryPage(MessageSplitter& s) {
  const std::string name = s.pagePrefix + std::string(kRecoveryMark);
  showStatus(s, name);
  openPageFile(s, name + std::string(kPageFileExtension));
  const RecoveryPage page = s.recovery.finish(PostingFormat::Message, s.settings.baseName);
  for (const std::string& line : recoveryPageLines(page)) s.page->writeLine(line);
  closePageFile(s);
}

void finishSplit(MessageSplitter& s) {
  if (s.recording) writeRecoveryPage(s);
  s.console.locate(s.statusRow, s.statusColumn);
  s.console.writeLine(kMarkEraser);
  s.console.writeLine();
  s.console.writeResult(kComplete);
}

}  // namespace

void splitMessage(Console& console, FileSystem& fs, const RunSettings& settings) {
  LineReader in(fs, {settings.inputName, settings.inputSpelling});
  MessageSplitter s(console, fs, in, settings);
  s.recording = settings.answers.recovery;
  s.inputSize = in.length();
  s.pagePrefix =
      std::string(firstCharacters(settings.prefix, kPagePrefixLength, settings.utf8Names));
  s.firstBodyNumber = settings.reservedLines + 1;
  s.lastBodyNumber = settings.pageLength - 4;
  console.setColor(7, 0);
  console.writeLine();

  // Every page holds at least one line: a page is begun only while input remains, and
  // empty lines are written wherever they fall.
  for (;;) {
    openPage(s);
    fillBody(s);
    if (endPage(s) == Ending::Closing) break;
  }
  finishSplit(s);
}

}  // namespace tavrin

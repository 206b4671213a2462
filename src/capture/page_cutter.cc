#include "capture/page_cutter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "capture/page_recovery.h"
#include "common/list_lines.h"
#include "common/text.h"
#include "format/crc32.h"
#include "format/page_line.h"
#include "format/recovery_page.h"

namespace tavrin {

namespace {

// With parts: pages up to this number have the part of their first copy noted, to name the
// parts of a page given twice.
constexpr int64_t kMaxNamedPage = 1 << 20;

// A recovery page longer than this is read no further (and then found damaged): the page
// of 20,000 pages of a megabyte each is smaller.
constexpr std::size_t kMaxRecoveryPageBytes = std::size_t{64} << 20;

// The lines by which the pages of one format are told apart; every other line, a quoted
// copy of one of them included, belongs to the page it stands in or to what lies between.
struct FormatLines {
  bool script = false;

  static FormatLines of(CaptureFormat format) { return {format == CaptureFormat::Script}; }

  // The page a line starts, if any. A script's page 1 starts at its marker.
  std::optional<int64_t> startedPage(const PageLine& line) const {
    if (script && line.kind == PageLineKind::ScriptMarker) return 1;
    const PageLineKind start = script ? PageLineKind::ScriptStart : PageLineKind::MessageStart;
    if (line.kind != start || line.page < 1) return std::nullopt;
    return line.page;
  }
  bool isContinuation(const PageLine& line) const {
    return line.kind == (script ? PageLineKind::ScriptContinued : PageLineKind::MessageContinued);
  }
  bool isEnding(const PageLine& line) const {
    return line.kind == (script ? PageLineKind::ScriptEnd : PageLineKind::BannerTop);
  }
};

// A page being cut, or one kept.
struct Page {
  int64_t number = 0;
  int64_t begin = 0;
  int64_t end = 0;
  int64_t contentEnd = 0;   // after its continuation line or its ending; 0 until known
  int64_t continuedTo = 0;  // the page its continuation line names; 0 without one
  bool continued = false;   // its continuation line was read
  bool ended = false;       // its ending was read
  bool candidate = false;   // a later copy of a page whose kept copy was cut short
  bool afterWhole = false;  // it started after a whole posting: a copy, or another posting's
  // Whole: its continuation line or its ending came before its part (or the next page) did.
  bool whole() const { return continued || ended; }
  // With ranges kept: its content so far, as the recovery page counts it; the CRC lags
  // behind by the content staged in the cutter's State until the page closes.
  int64_t length = 0;
  uint32_t crc = 0;
};

// Pages that stand one after another in the input with nothing between them are kept as
// one run, so that a capture of whole pages in order costs one entry however many it has.
struct Run {
  int64_t first = 0;
  int64_t last = 0;
  int64_t begin = 0;
  int64_t end = 0;
};

// Adds the pages first to last to spans, merging with the span before when they touch.
void addSpan(std::vector<PageSpan>& spans, int64_t first, int64_t last) {
  if (!spans.empty() && spans.back().last + 1 >= first) {
    spans.back().last = std::max(spans.back().last, last);
    return;
  }
  spans.push_back({first, last});
}

// Sorts spans and merges those that overlap or touch.
void normalize(std::vector<PageSpan>& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const PageSpan& a, const PageSpan& b) { return a.first < b.first; });
  std::vector<PageSpan> merged;
  for (const PageSpan& s : spans) addSpan(merged, s.first, s.last);
  spans = std::move(merged);
}

// One posting: its pages by their first copies, and what was seen on the way.
struct Posting {
  // Without ranges, pages of consecutive numbers make one run wherever they stand.
  Posting(bool keepRanges, int index) : ranges(keepRanges), index(index) {}
  bool ranges;
  int index;                         // 0 for the first posting of the input
  std::vector<CutPage> pages;        // with ranges: every whole page kept
  std::map<int64_t, Run> runs;       // by first page: whole pages
  std::map<int64_t, Page> cutShort;  // pages of which only copies cut short came so far
  std::vector<PageSpan> givenTwice;
  std::vector<PageSpan> givenTwiceWhole;  // a later copy was used, the first one being cut short
  std::vector<int64_t> namedElsewhere;    // continuation lines naming a page other than the next
  int64_t lastFirstCopy = 0;
  bool outOfOrder = false;
  bool hasPage1 = false;
  bool ended = false;
  Page highest;  // the kept page of the highest number

  bool has(int64_t number) const {
    if (cutShort.count(number) > 0) return true;
    auto it = runs.upper_bound(number);
    if (it == runs.begin()) return false;
    --it;
    return it->second.last >= number;
  }

  // A copy of a page closed: the first copy is kept; a later one only when the copy kept
  // was cut short and it is whole.
  void keep(const Page& page) {
    if (page.candidate) {
      if (page.whole()) {
        cutShort.erase(page.number);
        addSpan(givenTwiceWhole, page.number, page.number);
        replaced = true;
        keepWhole(page);
      } else {
        addSpan(givenTwice, page.number, page.number);
      }
      return;
    }
    if (page.number == 1) hasPage1 = true;
    if (page.number > highest.number) highest = page;
    if (!page.whole()) {
      cutShort.emplace(page.number, page);
      return;
    }
    keepWhole(page);
  }

  bool replaced = false;  // a later copy took the place of one cut short

  // The content of the kept page of that number, when there is one (with ranges kept).
  const PageDigest* digestOf(int64_t number) {
    for (; indexed < pages.size(); ++indexed) byNumber[pages[indexed].number] = indexed;
    const auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : &pages[it->second].digest;
  }
  std::unordered_map<int64_t, std::size_t> byNumber;  // pages by number, up to indexed
  std::size_t indexed = 0;

  CutPage cutPage(const Page& page) const {
    return {page.number,     index,        {page.begin, page.end},
            page.contentEnd, page.whole(), {page.length, page.crc}};
  }

  int64_t wholePages = 0;  // pages kept whole

  // Every page from 1 to its last is there whole, and its end was read.
  bool whole() const {
    return hasPage1 && ended && cutShort.empty() && wholePages == highest.number;
  }

  void keepWhole(const Page& page) {
    ++wholePages;
    auto after = runs.upper_bound(page.number);
    if (after != runs.begin()) {
      Run& before = std::prev(after)->second;
      if (before.last + 1 == page.number && (!ranges || before.end == page.begin)) {
        before.last = page.number;
        before.end = page.end;
      } else {
        runs.emplace(page.number, Run{page.number, page.number, page.begin, page.end});
      }
    } else {
      runs.emplace(page.number, Run{page.number, page.number, page.begin, page.end});
    }
    if (page.number == highest.number) highest = page;
    if (ranges) pages.push_back(cutPage(page));
    if (page.continued && page.continuedTo != 0 && page.continuedTo != page.number + 1) {
      namedElsewhere.push_back(page.continuedTo);
    }
  }

  void addTo(CutCapture& cut, bool last) const {
    CaptureReport& r = cut.report;
    int64_t expected = 1;
    for (const auto& [n, page] : cutShort) {
      // The last page cut short is the capture ending inside it, told below.
      if (!(last && n == highest.number)) addSpan(r.cutShort, n, n);
    }
    // The whole runs and the pages cut short, in page order, as one walk over both.
    auto add = [&](const Run& run) {
      if (run.first > expected) r.missing.push_back({expected, run.first - 1});
      expected = run.last + 1;
      if (!ranges) return;
      if (!cut.ranges.empty() && cut.ranges.back().end == run.begin) {
        cut.ranges.back().end = run.end;
      } else {
        cut.ranges.push_back({run.begin, run.end});
      }
    };
    auto shortPage = cutShort.begin();
    for (const auto& [first, run] : runs) {
      for (; shortPage != cutShort.end() && shortPage->first < first; ++shortPage) {
        add(Run{shortPage->first, shortPage->first, shortPage->second.begin,
                shortPage->second.end});
      }
      add(run);
    }
    for (; shortPage != cutShort.end(); ++shortPage) {
      add(Run{shortPage->first, shortPage->first, shortPage->second.begin, shortPage->second.end});
    }
    const bool cutOff = highest.continued && highest.continuedTo > highest.number;
    for (int64_t n : namedElsewhere) {
      if (!has(n) && !(cutOff && n == highest.continuedTo)) r.missing.push_back({n, n});
    }
    const auto byNumber = [](const CutPage& a, const CutPage& b) { return a.number < b.number; };
    if ((!ranges || cutShort.empty()) && std::is_sorted(pages.begin(), pages.end(), byNumber)) {
      // Nearly always: whole pages kept in page order.
      cut.pages.insert(cut.pages.end(), pages.begin(), pages.end());
    } else {
      std::vector<CutPage> ordered = pages;
      if (ranges) {
        for (const auto& [n, page] : cutShort) ordered.push_back(cutPage(page));
      }
      std::sort(ordered.begin(), ordered.end(), byNumber);
      cut.pages.insert(cut.pages.end(), ordered.begin(), ordered.end());
    }
    r.givenTwice.insert(r.givenTwice.end(), givenTwice.begin(), givenTwice.end());
    r.givenTwiceWhole.insert(r.givenTwiceWhole.end(), givenTwiceWhole.begin(),
                             givenTwiceWhole.end());
    r.outOfOrder = r.outOfOrder || outOfOrder;
    if (!last || highest.number == 0) return;
    if (cutOff && !has(highest.continuedTo)) {
      r.endsAfter = highest.number;
      r.endsAfterNext = highest.continuedTo;
    } else if (!highest.continued && !highest.ended) {
      r.endsInside = highest.number;
    }
  }
};

// The pages of spans as list items: "3", "5 to 7".
std::vector<std::string> pageItems(const std::vector<PageSpan>& spans) {
  std::vector<std::string> items;
  for (const PageSpan& s : spans) {
    items.push_back(std::to_string(s.first));
    if (s.last != s.first) items.back() += " to " + std::to_string(s.last);
  }
  return items;
}

bool onePage(const std::vector<PageSpan>& spans) {
  return spans.size() == 1 && spans[0].first == spans[0].last;
}

void addLines(std::vector<std::string>& lines, std::vector<std::string> more) {
  lines.insert(lines.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
}

}  // namespace

// What the cutting has seen so far.
struct PageCutter::State {
  State(CaptureFormat format, bool keep, const std::vector<int64_t>& ends)
      : script(format == CaptureFormat::Script),
        keepRanges(keep),
        kinds(FormatLines::of(format)),
        posting(keep, 0),
        partEnds(ends) {}

  bool script;
  bool keepRanges;
  FormatLines kinds;
  Posting posting;
  std::optional<Page> open;  // the first copy being cut; nothing between pages and in copies
  CutCapture cut;
  bool done = false;
  bool replacedBefore = false;  // an earlier posting had a copy replaced
  bool afterWholeSeen = false;  // a page started after a whole posting
  std::vector<Page> held;       // pages of another posting whose page 1 has not come
  // Where the parts of mail (or several inputs) end; a page ends there at the latest. The
  // caller's, which outlives the cutter: tens of thousands of inputs are not copied.
  const std::vector<int64_t>& partEnds;
  std::size_t nextPartEnd = 0;  // the first of them not yet passed
  // With parts: the part of each page's first copy, by page number (below kMaxNamedPage),
  // to name the parts of a page given twice.
  std::vector<uint32_t> firstCopyIn;

  // A line begins at begin: a page open in a part that ended before it ends there.
  [[gnu::always_inline]] void passPartEnds(int64_t begin) {
    if (nextPartEnd < partEnds.size() && partEnds[nextPartEnd] <= begin) closeAtPartEnds(begin);
  }
  [[gnu::noinline]] void closeAtPartEnds(int64_t begin) {
    while (nextPartEnd < partEnds.size() && partEnds[nextPartEnd] <= begin) {
      close(partEnds[nextPartEnd]);
      ++nextPartEnd;
    }
  }

  std::optional<std::string> recovery;  // the recovery page being read, as its content
  bool sawRecovery = false;
  // The recovery page began inside a page that had neither its continuation line nor its
  // end, at recoveryBegin: it is one only if it reads back, and then it cuts that page off.
  bool recoveryInPage = false;
  int64_t recoveryBegin = 0;

  // A recovery page ends at its CRC line, or before the first line that is none of its lines.
  void endRecovery() {
    if (!recovery) return;
    if (recoveryInPage) {
      recoveryInPage = false;
      if (!parseRecoveryPage(*recovery)) {
        recovery.reset();  // lines of the page's text
        return;
      }
      close(recoveryBegin);
    }
    cut.recoveryPages.push_back(std::move(*recovery));
    recovery.reset();
  }

  // The open page's content not yet in its CRC: lines are gathered into long runs, which
  // the CRC takes many times faster than one short line at a time. The buffer has a fixed
  // size, so that a line costs one copy and no check of a string's capacity.
  static constexpr std::size_t kStagedBytes = std::size_t{16} << 10;
  std::array<char, kStagedBytes> staged;  // filled up to stagedSize
  std::size_t stagedSize = 0;

  // Counts a line of the open page, right-trimmed, with its LF: nearly always one copy.
  [[gnu::always_inline]] void addContent(std::string_view line) {
    std::size_t size = line.size();
    while (size > 0 && line[size - 1] == ' ') --size;
    open->length += static_cast<int64_t>(size) + 1;
    if (stagedSize + size >= kStagedBytes) {
      addContentAfterFlush(line.substr(0, size));
      return;
    }
    char* to = staged.data() + stagedSize;
    if (size > 0) std::memcpy(to, line.data(), size);
    to[size] = '\n';
    stagedSize += size + 1;
  }
  [[gnu::noinline]] void addContentAfterFlush(std::string_view trimmed) {
    takeStaged();
    if (trimmed.size() >= kStagedBytes) {
      // A line longer than the buffer goes to the CRC as it stands.
      open->crc = crc32UpdateLine(open->crc, trimmed);
      return;
    }
    if (!trimmed.empty()) std::memcpy(staged.data(), trimmed.data(), trimmed.size());
    staged[trimmed.size()] = '\n';
    stagedSize = trimmed.size() + 1;
  }
  void takeStaged() {
    if (stagedSize == 0) return;
    open->crc = crc32Update(open->crc, {staged.data(), stagedSize});
    stagedSize = 0;
  }

  void close(int64_t end) {
    if (!open) return;
    takeStaged();
    open->end = end;
    if (open->contentEnd == 0) open->contentEnd = end;
    if (open->afterWhole) {
      const Page page = *open;
      open.reset();
      settleAfterWhole(page);
      return;
    }
    posting.keep(*open);
    open.reset();
  }

  // A page read after a whole posting: a copy of that posting's page (its lines equal, or
  // it is cut short and cannot be told apart), or a page of another posting, held until
  // that posting's page 1 comes, which begins it.
  void settleAfterWhole(const Page& page) {
    const PageDigest* first = posting.digestOf(page.number);
    if (first != nullptr &&
        (!page.whole() || (first->length == page.length && first->crc == page.crc))) {
      addSpan(posting.givenTwice, page.number, page.number);
      noteCopy(page.number);
      return;
    }
    if (page.number != 1) {
      held.push_back(page);
      return;
    }
    posting.addTo(cut, false);
    replacedBefore = replacedBefore || posting.replaced;
    posting = Posting(keepRanges, posting.index + 1);
    keepFirstCopy(page);
    // Its pages held came before its page 1.
    if (!held.empty()) posting.outOfOrder = true;
    for (const Page& h : held) keepFirstCopy(h);
    held.clear();
  }

  void keepFirstCopy(Page page) {
    page.afterWhole = false;
    if (posting.has(page.number)) {
      addSpan(posting.givenTwice, page.number, page.number);
      return;
    }
    if (page.number < posting.lastFirstCopy) posting.outOfOrder = true;
    posting.lastFirstCopy = page.number;
    ++cut.report.found;
    posting.keep(page);
  }

  void start(int64_t number, int64_t begin) {
    close(begin);
    if (!script && posting.whole()) {
      // Whether it is a copy is told by its lines, which only the cutting with ranges
      // counts: a reader in one pass reads the capture again so.
      afterWholeSeen = true;
      if (keepRanges) {
        open = Page{number, begin};
        open->afterWhole = true;
        return;
      }
    }
    if (number == 1 && posting.hasPage1 && posting.ended) {
      if (script) {
        done = true;  // the extractor reads the first script only
        return;
      }
      posting.addTo(cut, false);
      replacedBefore = replacedBefore || posting.replaced;
      posting = Posting(keepRanges, posting.index + 1);
    }
    if (posting.cutShort.count(number) > 0) {
      open = Page{number, begin};  // read in case this copy is whole
      open->candidate = true;
    } else if (posting.has(number)) {
      addSpan(posting.givenTwice, number, number);
      noteCopy(number);
    } else {
      if (number < posting.lastFirstCopy) posting.outOfOrder = true;
      posting.lastFirstCopy = number;
      open = Page{number, begin};
      ++cut.report.found;
      if (!partEnds.empty() && number < kMaxNamedPage) {
        if (firstCopyIn.size() <= static_cast<std::size_t>(number)) firstCopyIn.resize(number + 1);
        firstCopyIn[number] = static_cast<uint32_t>(nextPartEnd);
      }
    }
  }

  // A copy of a page kept before stands in the part being read.
  void noteCopy(int64_t number) {
    if (partEnds.empty() || number >= kMaxNamedPage ||
        firstCopyIn.size() <= static_cast<std::size_t>(number)) {
      return;
    }
    auto& all = cut.report.copiesOfTwice;
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const CaptureReport::Copies& c) { return c.page == number; });
    if (it == all.end()) {
      all.push_back({number, {firstCopyIn[number]}});
      it = all.end() - 1;
    }
    it->inputs.push_back(nextPartEnd);
  }
};

const std::vector<int64_t> PageCutter::kNoPartEnds;

bool startsPage(CaptureFormat format, const PageLine& line) {
  return FormatLines::of(format).startedPage(line).has_value();
}

PageCutter::PageCutter(CaptureFormat format, bool keepRanges, const std::vector<int64_t>& partEnds)
    : state_(std::make_unique<State>(format, keepRanges, partEnds)) {}

PageCutter::~PageCutter() = default;

bool PageCutter::takeRecoveryLine(std::string_view line, const PageLine& kind, int64_t begin) {
  State& s = *state_;
  if (s.recovery) {
    // Its lines all begin with an apostrophe and are no page lines.
    if (kind.kind == PageLineKind::Other && line.starts_with('\'') &&
        s.recovery->size() < kMaxRecoveryPageBytes) {
      const bool inPage = s.recoveryInPage;
      appendContentLine(*s.recovery, line);
      if (line.starts_with(kRecoveryCrcLead)) s.endRecovery();
      return !inPage;
    }
    s.endRecovery();
  }
  if (kind.kind != PageLineKind::Recovery || !isRecoveryFirstLine(line)) return false;
  s.sawRecovery = true;
  s.recovery.emplace();
  appendContentLine(*s.recovery, line);
  if (s.open && !s.open->ended) {
    // Inside a page that is not whole yet, the line may be a line of its text: the page
    // goes on holding these lines until they read back as a recovery page.
    s.recoveryInPage = true;
    s.recoveryBegin = begin;
    return false;
  }
  // No page holds the recovery page, wherever it stands.
  s.close(begin);
  return true;
}

bool PageCutter::take(std::string_view line, int64_t begin, int64_t end) {
  State& s = *state_;
  s.passPartEnds(begin);
  last_ = classifyPageLine(line);
  if ((s.recovery || last_.kind == PageLineKind::Recovery) && !s.done &&
      takeRecoveryLine(line, last_, begin)) {
    return false;
  }
  if (last_.kind == PageLineKind::Other) {
    // Most lines are text, which the open page holds or not: the part ends were passed.
    // With ranges kept, each page's content is counted as it passes.
    if (s.done || !s.open) return false;
    if (s.keepRanges && !s.open->ended) s.addContent(line);
    return !s.open->candidate;
  }
  if (!s.keepRanges) return take(last_, begin, end);
  // The line that starts a page is its first, its continuation line or its ending its last.
  const bool starts = s.kinds.startedPage(last_).has_value();
  if (!starts && s.open && !s.open->ended && !s.done) s.addContent(line);
  const bool taken = take(last_, begin, end);
  if (starts && s.open && s.open->begin == begin) s.addContent(line);
  return taken;
}

bool PageCutter::take(const PageLine& line, int64_t begin, int64_t end) {
  State& s = *state_;
  if (s.done) return false;
  s.passPartEnds(begin);
  const bool kept = s.open && !s.open->candidate;
  if (line.kind == PageLineKind::Other) return kept;
  if (std::optional<int64_t> started = s.kinds.startedPage(line)) {
    s.start(*started, begin);
    return s.open && !s.open->candidate;
  }
  // After its ending a page holds only what follows it in the mail, until the next page.
  if (!s.open) return false;
  if (s.open->ended) return kept;
  if (s.kinds.isContinuation(line)) {
    s.open->continued = true;
    s.open->continuedTo = line.page;
    s.close(end);
  } else if (s.kinds.isEnding(line)) {
    s.open->ended = true;
    s.open->contentEnd = end;
    s.posting.ended = true;
  }
  return kept;
}

void PageCutter::startPage1At(int64_t begin, std::string_view line) {
  State& s = *state_;
  s.passPartEnds(begin);
  if (s.done) return;
  s.start(1, begin);
  if (s.keepRanges && s.open && s.open->begin == begin) s.addContent(line);
}

void PageCutter::closeAt(int64_t end) { state_->close(end); }

bool PageCutter::done() const { return state_->done; }

bool PageCutter::sawRecoveryPage() const { return state_->sawRecovery; }

bool PageCutter::reordered() const {
  return state_->posting.outOfOrder || state_->cut.report.outOfOrder || state_->posting.replaced ||
         state_->replacedBefore || state_->afterWholeSeen;
}

CutCapture PageCutter::finish(int64_t end) {
  State& s = *state_;
  s.passPartEnds(end);
  s.endRecovery();
  s.close(end);
  s.posting.addTo(s.cut, true);
  // Pages of another posting that never got its page 1 are left out.
  for (const Page& h : s.held) addSpan(s.cut.report.withoutPage1, h.number, h.number);
  normalize(s.cut.report.withoutPage1);
  normalize(s.cut.report.missing);
  normalize(s.cut.report.givenTwice);
  normalize(s.cut.report.givenTwiceWhole);
  normalize(s.cut.report.cutShort);
  return std::move(s.cut);
}

int64_t firstPagePosition(Console& console, LineReader& reader, int64_t markerPosition,
                          CaptureFormat format) {
  if (markerPosition <= 1) return markerPosition;
  // The line read from the byte before the marker ends there when that byte ends a line.
  std::string_view line;
  reader.seek(markerPosition - 1);
  if (reader.next(line) == LineRead::None) return markerPosition;
  const int64_t afterLine = reader.position();
  if (afterLine <= markerPosition || line.empty()) return markerPosition;
  // A Ctrl-Z before the marker is the end mark of a page file saved before it: the marker
  // begins its line all the same.
  if (const PageLine whole = classifyPageLine(line);
      whole.lead == 1 && whole.kind != PageLineKind::Quoted) {
    return markerPosition;
  }
  const FormatLines kinds = FormatLines::of(format);
  const std::optional<int64_t> page = kinds.startedPage(classifyPageLine(line.substr(1)));
  if (!page) return markerPosition;
  for (;;) {
    console.throwIfEnding();
    const LineRead read = reader.next(line);
    if (read == LineRead::None) break;
    const int64_t begin = reader.lineStart();
    if (read == LineRead::Line && kinds.startedPage(classifyPageLine(line)) == page) {
      // A copy that begins a line: the one inside a line is no page. A message is cut from
      // the line after it, so that no page in between is lost.
      return format == CaptureFormat::Script ? begin : afterLine;
    }
  }
  return markerPosition;
}

void takeLinesBeforeFirstPage(Console& console, LineReader& reader, PageCutter& cutter,
                              int64_t first) {
  std::string_view line;
  reader.seek(1);
  while (reader.position() < first) {
    console.throwIfEnding();
    if (reader.next(line) == LineRead::None) break;
    if (reader.lineStart() >= first || reader.position() > first) break;
    cutter.takeRecoveryLine(line, classifyPageLine(line), reader.lineStart());
  }
}

CutCapture cutCapture(Console& console, LineReader& reader, int64_t markerPosition,
                      CaptureFormat format, const std::vector<int64_t>& partEnds) {
  if (markerPosition != kNoScriptMarker) {
    markerPosition = firstPagePosition(console, reader, markerPosition, format);
  }
  PageCutter cutter(format, true, partEnds);
  // A script's later pages may stand before its page 1, so the whole input is read; a
  // message's first page marker is the first one in the input.
  const bool script = format == CaptureFormat::Script;
  std::string_view line;
  if (!script) takeLinesBeforeFirstPage(console, reader, cutter, markerPosition);
  reader.seek(script ? 1 : markerPosition);
  bool markerPassed = !script;
  while (!cutter.done()) {
    console.throwIfEnding();
    // A line too long to keep is no page-break line; the reader meets it if a page holds it.
    if (reader.next(line) == LineRead::None) break;
    const int64_t begin = reader.lineStart();
    const int64_t end = reader.position();
    if (!markerPassed && begin >= markerPosition) {
      markerPassed = true;
      cutter.startPage1At(begin, line);
    } else if (!markerPassed && end > markerPosition) {
      // The marker stands inside this line: page 1 begins there, and what comes before it
      // on the line is no part of any page.
      cutter.closeAt(begin);
      reader.seek(markerPosition);
    } else {
      cutter.take(line, begin, end);
    }
  }
  CutCapture cut = cutter.finish(reader.position());
  applyRecoveryPage(console, reader, format, cut);
  return cut;
}

std::vector<std::string> reportLines(const CaptureReport& report,
                                     const std::function<std::string(std::size_t)>& inputName) {
  std::vector<std::string> lines;
  if (!report.missing.empty()) {
    const bool single = onePage(report.missing);
    addLines(lines,
             listLines(single ? "Missing: page " : "Missing: pages ", pageItems(report.missing),
                       report.recoveryShort ? "; the recovery page rebuilds one." : "."));
  }
  if (!report.cutShort.empty()) {
    const bool single = onePage(report.cutShort);
    addLines(lines, listLines(single ? "Cut short: page " : "Cut short: pages ",
                              pageItems(report.cutShort), "."));
  }
  if (!report.damaged.empty()) {
    const bool single = onePage(report.damaged);
    addLines(lines, listLines(single ? "Damaged: page " : "Damaged: pages ",
                              pageItems(report.damaged), "."));
  }
  if (report.rebuilt != 0) {
    lines.push_back("Rebuilt: page " + std::to_string(report.rebuilt) +
                    ", from the recovery page.");
  }
  if (report.recovery == CaptureReport::Recovery::Damaged) {
    lines.emplace_back("The recovery page is damaged; not used.");
  } else if (report.recovery == CaptureReport::Recovery::Mismatch) {
    lines.emplace_back("The recovery page does not match these pages; not used.");
  }
  if (inputName && !report.copiesOfTwice.empty()) {
    // One page a line, with the inputs that gave it; the tail on the last line only.
    std::vector<CaptureReport::Copies> copies = report.copiesOfTwice;
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a.page < b.page; });
    for (std::size_t i = 0; i < copies.size(); ++i) {
      std::vector<std::string> names;
      for (std::size_t input : copies[i].inputs) names.push_back(inputName(input));
      const char* tail = i + 1 < copies.size() ? ""
                         : copies.size() == 1  ? "; the first copy was used."
                                               : "; the first copies were used.";
      const std::string lead = "Given twice: page " + std::to_string(copies[i].page) + ", in ";
      // "in A and B" where it fits in a row, else the lead again on every line.
      std::string whole = lead;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) whole += k + 1 == names.size() ? " and " : ", ";
        whole += names[k];
      }
      whole += tail;
      if (whole.size() <= kReportColumns) {
        lines.push_back(std::move(whole));
      } else {
        addLines(lines, listLines(lead, names, tail));
      }
    }
  } else if (!report.givenTwice.empty()) {
    const bool single = onePage(report.givenTwice);
    addLines(lines,
             listLines(single ? "Given twice: page " : "Given twice: pages ",
                       pageItems(report.givenTwice),
                       single ? "; the first copy was used." : "; the first copies were used."));
  }
  if (!report.givenTwiceWhole.empty()) {
    const bool single = onePage(report.givenTwiceWhole);
    addLines(lines, listLines(single ? "Given twice: page " : "Given twice: pages ",
                              pageItems(report.givenTwiceWhole),
                              single ? "; the first whole copy was used."
                                     : "; the first whole copies were used."));
  }
  if (!report.withoutPage1.empty()) {
    const bool single = onePage(report.withoutPage1);
    addLines(lines, listLines(single ? "Without page 1: page " : "Without page 1: pages ",
                              pageItems(report.withoutPage1), ", after a whole posting."));
  }
  if (report.outOfOrder) lines.emplace_back("Out of order: read in page order.");
  if (report.endsAfter != 0) {
    lines.push_back("The capture ends after page " + std::to_string(report.endsAfter) + "; page " +
                    std::to_string(report.endsAfterNext) + " and any after it are missing.");
  }
  if (report.endsInside != 0) {
    lines.push_back("The capture ends inside page " + std::to_string(report.endsInside) + ".");
  }
  return lines;
}

bool reportsIncomplete(const CaptureReport& report) {
  return !report.missing.empty() || !report.cutShort.empty() || !report.withoutPage1.empty() ||
         report.endsAfter != 0 || report.endsInside != 0;
}

}  // namespace tavrin

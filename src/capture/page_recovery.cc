#include "capture/page_recovery.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "format/page_line.h"
#include "format/recovery_page.h"
#include "format/script_format.h"

namespace tavrin {

namespace {

using Recovery = CaptureReport::Recovery;

// Reads a page's content, from the start of its range to its content's end.
std::string readContent(LineReader& reader, const CutPage& page, LineEnd* firstEnd) {
  std::string content;
  reader.seek(page.range.begin);
  std::string_view line;
  while (reader.position() < page.contentEnd) {
    // NUL bytes are passed over first: the line may then begin beyond the content.
    if (reader.next(line) == LineRead::None || reader.lineStart() >= page.contentEnd) break;
    if (firstEnd != nullptr && content.empty()) *firstEnd = reader.lineEnd();
    appendContentLine(content, line);
  }
  return content;
}

// The name that page 1's second line carries, as read back from its content.
std::string scriptNameOf(std::string_view content) {
  const std::size_t first = content.find('\n');
  if (first == std::string_view::npos) return {};
  std::string_view second = content.substr(first + 1);
  second = second.substr(0, second.find('\n'));
  if (!second.starts_with(kNameLineLead)) return {};
  return std::string(rightTrim(second.substr(kNameLineLead.size())));
}

// What one recovery page makes of the pages: the pages lost by it, or why it is not used.
struct Verdict {
  Recovery use = Recovery::Damaged;
  std::vector<int64_t> damaged;  // present, but their content differs
  std::vector<int64_t> lost;     // missing or damaged, in page order
};

Verdict judge(const RecoveryPage& recovery, PostingFormat format, const std::vector<CutPage>& pages,
              const std::vector<PageDigest>& digests, const std::string& page1Name) {
  Verdict v;
  if (recovery.format != format) return v;  // another posting's
  const auto count = static_cast<int64_t>(recovery.pages.size());
  std::vector<bool> present(static_cast<std::size_t>(count) + 1);
  int wholeDisagreeing = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const int64_t n = pages[i].number;
    if (n > count) {
      v.use = Recovery::Mismatch;  // a page that posting never had
      return v;
    }
    present[static_cast<std::size_t>(n)] = true;
    if (digests[i] == recovery.pages[static_cast<std::size_t>(n - 1)]) {
      if (n == 1 && format == PostingFormat::Script && page1Name != recovery.name) return v;
      continue;
    }
    v.damaged.push_back(n);
    if (pages[i].whole) ++wholeDisagreeing;
  }
  if (wholeDisagreeing >= 2) {
    v.use = Recovery::Mismatch;
    return v;
  }
  for (int64_t n = 1; n <= count; ++n) {
    if (!present[static_cast<std::size_t>(n)] ||
        std::binary_search(v.damaged.begin(), v.damaged.end(), n)) {
      v.lost.push_back(n);
    }
  }
  v.use = Recovery::Used;
  return v;
}

std::vector<PageSpan> spansOf(const std::vector<int64_t>& numbers) {
  std::vector<PageSpan> spans;
  for (int64_t n : numbers) {
    if (!spans.empty() && spans.back().last + 1 == n) {
      spans.back().last = n;
    } else {
      spans.push_back({n, n});
    }
  }
  return spans;
}

// The ranges of the pages in page order, page `rebuilt` read from CutCapture::rebuilt[0].
std::vector<ByteRange> rangesWith(const std::vector<CutPage>& pages, int64_t rebuilt) {
  std::vector<ByteRange> ranges;
  auto add = [&](const ByteRange& r) {
    if (!ranges.empty() && r.rebuilt < 0 && ranges.back().rebuilt < 0 &&
        ranges.back().end == r.begin) {
      ranges.back().end = r.end;
    } else {
      ranges.push_back(r);
    }
  };
  bool placed = false;
  for (const CutPage& page : pages) {
    if (!placed && page.number >= rebuilt) {
      add({0, 0, 0});
      placed = true;
    }
    if (page.number != rebuilt) add(page.range);
  }
  if (!placed) add({0, 0, 0});
  return ranges;
}

}  // namespace

void applyRecoveryPage(Console& console, LineReader& reader, CaptureFormat format,
                       CutCapture& cut) {
  if (cut.recoveryPages.empty() || cut.pages.empty()) return;
  // A capture of several postings is read as without the recovery page.
  if (cut.pages.back().posting != 0) return;
  CaptureReport& report = cut.report;
  const PostingFormat kind =
      format == CaptureFormat::Script ? PostingFormat::Script : PostingFormat::Message;

  // The cutting counted every page's content.
  std::vector<PageDigest> digests;
  std::string page1Name;
  for (const CutPage& page : cut.pages) {
    digests.push_back(page.digest);
    if (page.number == 1 && kind == PostingFormat::Script) {
      page1Name = scriptNameOf(readContent(reader, page, nullptr));
    }
  }

  // The first recovery page that reads back and fits these pages; else why none does.
  std::optional<RecoveryPage> chosen;
  Verdict verdict;
  Recovery refusal = Recovery::Damaged;
  for (const std::string& text : cut.recoveryPages) {
    std::optional<RecoveryPage> page = parseRecoveryPage(text);
    if (!page) continue;
    Verdict v = judge(*page, kind, cut.pages, digests, page1Name);
    if (v.use == Recovery::Used) {
      chosen = std::move(page);
      verdict = std::move(v);
      break;
    }
    if (v.use == Recovery::Mismatch) refusal = Recovery::Mismatch;
  }
  if (!chosen) {
    report.recovery = refusal;
    return;
  }
  report.recovery = Recovery::Used;
  report.damaged = spansOf(verdict.damaged);
  if (verdict.lost.empty()) return;
  if (verdict.lost.size() >= 2) {
    // Damaged pages count as missing; they are still read, as they came.
    std::vector<int64_t> missing = verdict.lost;
    for (const PageSpan& s : report.missing) {
      for (int64_t n = s.first; n <= s.last; ++n) missing.push_back(n);
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    report.missing = spansOf(missing);
    report.recoveryShort = true;
    return;
  }

  const int64_t lost = verdict.lost.front();
  std::string others;
  // A rebuilt page takes the line ends of the first page that came whole.
  LineEnd lineEnd = LineEnd::CrLf;
  bool lineEndTaken = false;
  for (const CutPage& page : cut.pages) {
    console.throwIfEnding();
    if (page.number == lost) continue;
    xorInto(others, readContent(reader, page, lineEndTaken ? nullptr : &lineEnd));
    lineEndTaken = true;
  }
  std::optional<std::string> rebuilt = rebuildPage(*chosen, lost, others);
  if (!rebuilt) {
    report.recovery = Recovery::Mismatch;
    report.damaged.clear();
    return;
  }
  cut.rebuiltLineEnd = lineEnd;
  cut.rebuilt.push_back(std::move(*rebuilt));
  cut.ranges = rangesWith(cut.pages, lost);
  report.rebuilt = lost;
  // Every page of the posting is there now, checked against its CRC.
  report.missing.clear();
  report.cutShort.clear();
  report.endsAfter = 0;
  report.endsAfterNext = 0;
  report.endsInside = 0;
}

bool recoveryPageAfterPages(Console& console, LineReader& reader, int64_t first,
                            CaptureFormat format) {
  const int64_t end = reader.length() + 1;
  // The tail is read in growing windows, each window only up to where the one before began:
  // nothing there started a page or a recovery page.
  int64_t limit = end;
  for (int64_t window = int64_t{64} << 10; limit > first; window *= 4) {
    const int64_t from = std::max(first, end - std::min(window, kRecoveryProbeBytes));
    std::string_view line;
    if (from > first) {
      // The line read from the byte before the window ends where the window's first line
      // begins.
      reader.seek(from - 1);
      if (reader.next(line) == LineRead::None) return false;
    } else {
      reader.seek(from);
    }
    bool after = false;  // a recovery page's first line after the last page start so far
    bool started = false;
    for (;;) {
      console.throwIfEnding();
      const LineRead read = reader.next(line);
      if (read == LineRead::None || reader.lineStart() >= limit) break;
      if (read != LineRead::Line) continue;
      const PageLine kind = classifyPageLine(line);
      if (kind.kind == PageLineKind::Recovery && isRecoveryFirstLine(line)) {
        after = true;
      } else if (startsPage(format, kind)) {
        started = true;
        after = false;
      }
    }
    if (after || started || end - from >= kRecoveryProbeBytes) return after;
    limit = from;
  }
  return false;
}

}  // namespace tavrin

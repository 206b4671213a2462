// Line wrapper throughput on generated text, in bytes and lines per second, against a
// baseline that only copies each line (the least any per-line step costs).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "split/line_wrapper.h"

namespace {

// Lines of words of 1 to 9 letters, some with quotes, apostrophes and tabs.
std::vector<std::string> makeLines(std::size_t count, std::size_t maxLength, bool tabs) {
  // Fixed seed, and each separator takes one draw whether or not tabs are on, so equal count and
  // maxLength give lines of the same lengths with and without tabs.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<int> word(1, 9), kind(0, 40);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line;
    const std::size_t target = length(random);
    // The length is tested only before a separator and a word are added, so a line can pass its
    // target: at 59 of 60 characters, a blank and nine letters make 69. A target of 0 gives an
    // empty line.
    while (line.size() < target) {
      const int k = kind(random);
      line += k == 0 ? '"' : k == 1 ? '\'' : (k == 2 && tabs) ? '\t' : ' ';
      line.append(static_cast<std::size_t>(word(random)), 'w');
    }
    lines.push_back(line);
  }
  return lines;
}

std::size_t totalBytes(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.size();
  return n;
}

// Its lines hold no tabs while the benchmarks compared with it do, but the byte counts match,
// since makeLines puts a blank where a tab would stand.
void BM_CopyLines(benchmark::State& state) {
  const auto lines = makeLines(10000, static_cast<std::size_t>(state.range(0)), false);
  for (auto _ : state) {
    for (const auto& l : lines) {
      std::string copy = l;
      benchmark::DoNotOptimize(copy.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(lines)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}

void BM_ExpandTabs(benchmark::State& state) {
  const auto lines = makeLines(10000, static_cast<std::size_t>(state.range(0)), state.range(1));
  for (auto _ : state) {
    for (const auto& l : lines) {
      // The copy is made inside the timed loop because expandTabs is handed a string to consume
      // and lines must stay unchanged for the next pass. The baseline pays for the same copy.
      std::string copy = l;
      std::string out = tavrin::expandTabs(std::move(copy), 4);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Input bytes are counted, not the expanded ones, so that the rate can be divided by the
  // baseline's.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(lines)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}

void BM_CopyExpandWrap(benchmark::State& state) {
  const auto lines = makeLines(10000, static_cast<std::size_t>(state.range(0)), true);
  // Declared outside the loop, so one vector serves every call of wrapLine.
  std::vector<tavrin::WrappedLine> pieces;
  for (auto _ : state) {
    for (const auto& l : lines) {
      std::string text = tavrin::expandTabs(std::string(l), 4);
      tavrin::wrapLine(text, pieces);
      benchmark::DoNotOptimize(pieces.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(lines)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}

}  // namespace

// Short lines (up to 60 characters, almost never cut) and long ones (up to 400).
BENCHMARK(BM_CopyLines)->Arg(60)->Arg(400);
// The second argument is the tabs flag and becomes part of the run name: {60, 1} runs as
// BM_ExpandTabs/60/1, the name main has to give.
BENCHMARK(BM_ExpandTabs)->Args({60, 0})->Args({60, 1})->Args({400, 0})->Args({400, 1});
BENCHMARK(BM_CopyExpandWrap)->Arg(60)->Arg(400);

int main(int argc, char** argv) {
  return tavrin::bench::runWithRatios(argc, argv,
                                      {{"BM_ExpandTabs/60/1", "BM_CopyLines/60"},
                                       {"BM_ExpandTabs/400/1", "BM_CopyLines/400"},
                                       {"BM_CopyExpandWrap/60", "BM_CopyLines/60"},
                                       {"BM_CopyExpandWrap/400", "BM_CopyLines/400"}});
}

// The screen model's writes as the modes make them: the extractor's progress bar redrawn
// from column 1 (on no display, and drawn on a terminal through the VT sink), and status
// lines that scroll the screen into a plain transcript. Each against a baseline that copies
// the same texts into a plain array of 80 by 25 bytes, the least any screen write costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/transcript_sink.h"
#include "console/vt_sink.h"
#include "ratio_report.h"

namespace {

constexpr int kRows = 25;
const std::string kBar(50, '\xB1');
const std::string kStatus = "Now writing: REPORT123.TV ";

// Bar widths 0 to 50, as a run of 150 bytes redraws them.
std::size_t barBytes() { return 51 * 50 / 2; }

void BM_BaselineCopyBar(benchmark::State& state) {
  static char screen[kRows][80];
  for (auto _ : state) {
    for (std::size_t width = 0; width <= kBar.size(); ++width) {
      std::memcpy(&screen[kRows - 1][0], kBar.data(), width);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * barBytes()));
}

void writeBars(benchmark::State& state, tavrin::Console& console) {
  for (auto _ : state) {
    for (std::size_t width = 0; width <= kBar.size(); ++width) {
      console.locate(std::nullopt, 1);
      console.write(std::string_view(kBar).substr(0, width));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * barBytes()));
}

void BM_ConsoleBar(benchmark::State& state) {
  tavrin::Console console(kRows, nullptr, nullptr);
  writeBars(state, console);
}

// Drawn at most about 30 times a second, the rest kept in the model.
void BM_ConsoleBarOnTerminal(benchmark::State& state) {
  const int fd = ::open("/dev/null", O_WRONLY);
  {
    tavrin::VtSink sink(fd, kRows, true);
    tavrin::Console console(kRows, &sink, nullptr);
    writeBars(state, console);
    console.finish();
  }
  ::close(fd);
}

void BM_BaselineCopyLines(benchmark::State& state) {
  static char screen[kRows][80];
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row) {
      std::memmove(&screen[0][0], &screen[1][0], sizeof screen - 80);
      std::memcpy(&screen[kRows - 1][0], kStatus.data(), kStatus.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRows * kStatus.size()));
}

// Every line scrolls the screen, and the row leaving the top goes to the transcript.
void BM_ConsoleLinesToTranscript(benchmark::State& state) {
  const int fd = ::open("/dev/null", O_WRONLY);
  {
    tavrin::TranscriptSink sink(fd);
    tavrin::Console console(kRows, &sink, nullptr);
    console.locate(kRows, 1);
    for (auto _ : state) {
      for (int row = 0; row < kRows; ++row) console.writeLine(kStatus);
    }
    console.finish();
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRows * kStatus.size()));
}

}  // namespace

BENCHMARK(BM_BaselineCopyBar);
BENCHMARK(BM_ConsoleBar);
BENCHMARK(BM_ConsoleBarOnTerminal);
BENCHMARK(BM_BaselineCopyLines);
BENCHMARK(BM_ConsoleLinesToTranscript);

int main(int argc, char** argv) {
  return tavrin::bench::runWithRatios(argc, argv,
                                      {{"BM_ConsoleBar", "BM_BaselineCopyBar"},
                                       {"BM_ConsoleBarOnTerminal", "BM_BaselineCopyBar"},
                                       {"BM_ConsoleLinesToTranscript", "BM_BaselineCopyLines"}});
}

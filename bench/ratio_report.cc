/*
 * Runs the selected benchmarks through a reporter that prints the usual table and also stores each
 * run's throughput under its full name. When all have run, the named pairs are looked up in that
 * store and their ratios printed.
 */
#include "ratio_report.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace tavrin::bench {
namespace {

// The console table as usual, and the throughput of every run kept by its name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, as the library's own reporter does by default.
  RatioReporter()
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OutputOptions(OO_Tabular | OO_Color)
                                                : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Aggregates such as mean or median and failed runs are left out. With repetitions, the last
      // one stored under a name wins.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end() && rate->second.value > 0) {
        bytesPerSecond[run.benchmark_name()] = rate->second.value;
      }
    }
  }
  std::map<std::string, double> bytesPerSecond;
};

}  // namespace

int runWithRatios(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool header = false;
  for (const Comparison& c : comparisons) {
    auto run = reporter.bytesPerSecond.find(c.benchmark);
    auto base = reporter.bytesPerSecond.find(c.baseline);
    // A pair is skipped when either side was not run, for example through a filter flag, and the
    // heading waits for the first complete pair.
    if (run == reporter.bytesPerSecond.end() || base == reporter.bytesPerSecond.end()) continue;
    if (!header) {
      std::printf(
          "\nProcessor time per byte against the baseline (ratio = benchmark / baseline):\n");
      header = true;
    }
    // Time per byte is the inverse of the rate, so the baseline's rate goes on top: 10 GB/s
    // against 4 GB/s prints 2.50.
    std::printf("  %-36s %7.2f  x %s\n", c.benchmark.c_str(), base->second / run->second,
                c.baseline.c_str());
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavrin::bench

// Runs a benchmark executable's benchmarks with the usual console table, then prints each
// named comparison as a ratio: the benchmark's processor time per byte over its baseline's,
// both run in this process on the same input (1.00 is as fast as the baseline, 2.00 twice
// as slow).
#pragma once

#include <string>
#include <vector>

namespace tavrin::bench {

struct Comparison {
  std::string benchmark;  // full run names, such as "BM_CopyExpandWrap/60"
  std::string baseline;
};

// Parses the Google Benchmark flags, runs what they select and reports. Returns the exit
// status for main.
int runWithRatios(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace tavrin::bench

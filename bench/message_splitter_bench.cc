// The whole message wrapper on an 8 MB text file, against a baseline that only reads the
// same file line by line through the same text files: the difference is what splitting,
// wrapping and writing the pages add.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "console/console.h"
#include "ratio_report.h"
#include "split/message_splitter.h"
#include "textio/line_reader.h"

namespace {

constexpr std::size_t kInputBytes = 8 << 20;

// A scratch directory as the current directory, holding the generated input.
struct Scratch {
  // Changes the current directory of the whole process and leaves it so: both benchmarks open
  // INPUT.TXT by its bare name and rely on this.
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only after the call.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    std::filesystem::current_path(path);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(0, 120), letter(0, 30);
    std::ofstream out("INPUT.TXT", std::ios::binary);
    std::size_t written = 0;
    while (written < kInputBytes) {
      std::string line(static_cast<std::size_t>(length(random)), 'x');
      for (char& c : line) {
        // Of 31 equally likely values, 0 to 4 give a blank, 5 a tab and 6 a quote, so the first
        // letter used is h, for 7.
        const int k = letter(random);
        c = k < 5 ? ' ' : k == 5 ? '\t' : k == 6 ? '"' : static_cast<char>('a' + k);
      }
      out << line << "\r\n";
      written += line.size() + 2;
    }
    // Taken from the count, line ends included, because the last bytes may still be in the
    // stream's buffer here.
    size = written;
  }
  // Leaves the directory before deleting it. As the object is a function static, this happens at
  // normal process exit.
  ~Scratch() {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(path);
  }
  std::filesystem::path path;
  std::size_t size = 0;
};

// The first call creates the directory and the input, so a benchmark must call it before its
// timing loop and before opening the file.
Scratch& scratch() {
  static Scratch s;
  return s;
}

void BM_ReadLinesOnly(benchmark::State& state) {
  const std::size_t size = scratch().size;
  for (auto _ : state) {
    auto fs = tavrin::makePosixFileSystem();
    tavrin::LineReader in(*fs, "INPUT.TXT");
    std::size_t bytes = 0;
    std::string line;
    while (in.next(line) != tavrin::LineRead::None) bytes += line.size();
    // Keeps the sum in use, so the compiler cannot treat the counting as dead code.
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_SplitMessage(benchmark::State& state) {
  const std::size_t size = scratch().size;
  tavrin::RunSettings settings;
  settings.inputName = "INPUT.TXT";
  settings.prefix = "BENCH";
  // Pages from one pass stay in the directory during the next; they are removed only with the
  // directory itself.
  for (auto _ : state) {
    tavrin::ScriptedKeys keys;
    tavrin::Console console(25, nullptr, &keys);
    auto fs = tavrin::makePosixFileSystem();
    tavrin::splitMessage(console, *fs, settings);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(BM_ReadLinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitMessage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return tavrin::bench::runWithRatios(argc, argv, {{"BM_SplitMessage", "BM_ReadLinesOnly"}});
}

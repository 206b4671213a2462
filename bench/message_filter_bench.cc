// The message filter on a generated 32 MB capture (a text wrapped into pages with the
// defaults, the pages joined with mail junk between them), against a baseline that copies
// the same capture line by line with std::getline and std::ofstream, dropping the CRs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "console/console.h"
#include "console/key_source.h"
#include "filter/message_filter.h"
#include "ratio_report.h"
#include "split/message_splitter.h"
#include "textio/file_system.h"

namespace {

constexpr std::size_t kTextBytes = 32 << 20;

// The generated file and what the benchmarks need to know of it: markerPosition is the offset of
// page 1's marker counted from the start of the joined file, not of the page.
struct Capture {
  std::string dir;
  std::string name = "CAPTURE.TXT";
  int64_t markerPosition = 0;
  std::size_t bytes = 0;
};

// Lines of 0 to 120 letters and single blanks, some of them long enough to be broken.
void writeText(const std::string& path) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 120), letter(0, 30);
  std::ofstream out(path, std::ios::binary);
  std::size_t written = 0;
  while (written < kTextBytes) {
    std::string line;
    // A draw of 26 to 30 becomes a blank only after a character that is not one; otherwise it
    // wraps round to a letter. So 27 after an x gives a blank, but after a blank or at the start
    // of the line it gives b.
    for (int n = length(random); n > 0; --n) {
      const int c = letter(random);
      line +=
          c >= 26 && !line.empty() && line.back() != ' ' ? ' ' : static_cast<char>('a' + c % 26);
    }
    line += "\r\n";
    out << line;
    written += line.size();
  }
}

// Built once, on the first call, which each benchmark makes before its timing loop so that the
// generation is not measured.
const Capture& capture() {
  static const Capture made = [] {
    Capture c;
    c.dir = "/tmp/tavrin-bench-filter-" + std::to_string(::getpid());
    std::filesystem::create_directories(c.dir);
    // The splitter is given bare file names, so the work is done inside the directory and the
    // caller's current directory is put back before returning.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(c.dir);
    writeText("TEXT.TXT");
    tavrin::RunSettings settings;
    settings.inputName = "TEXT.TXT";
    settings.prefix = "PAGE";
    tavrin::ScriptedKeys keys;
    tavrin::Console console(25, nullptr, &keys);
    {
      auto fs = tavrin::makePosixFileSystem();
      tavrin::splitMessage(console, *fs, settings);
    }
    std::ofstream out(c.name, std::ios::binary);
    const std::string header = "From someone@example.org\r\nSubject: pages\r\n\r\n";
    out << header;
    // Page 1 puts its page marker at byte 162.
    c.markerPosition = static_cast<int64_t>(header.size()) + 162;
    // Pages are taken from 1 up to the first number that does not open. Each is deleted once
    // joined, and the junk follows the last page too.
    for (int page = 1;; ++page) {
      const std::string name = "PAGE" + std::to_string(page) + ".TV";
      std::ifstream in(name, std::ios::binary);
      if (!in) break;
      out << in.rdbuf() << "\r\n-- \r\nSomeone\r\n\r\nFrom someone@example.org\r\n\r\n";
      in.close();
      std::filesystem::remove(name);
    }
    // Closed before the size is taken, as bytes still in the stream's buffer would not be counted.
    out.close();
    c.bytes = std::filesystem::file_size(c.name);
    std::filesystem::current_path(previous);
    return c;
  }();
  return made;
}

// The output is shorter than the capture by the CRs dropped, but the rate counts the bytes read,
// as in BM_FilterMessage, so the two can be compared.
void BM_BaselineLineCopy(benchmark::State& state) {
  const Capture& c = capture();
  for (auto _ : state) {
    std::ifstream in(c.dir + "/" + c.name, std::ios::binary);
    std::ofstream out(c.dir + "/COPY.OUT", std::ios::binary | std::ios::trunc);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << line << '\n';
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

void BM_FilterMessage(benchmark::State& state) {
  const Capture& c = capture();
  const auto previous = std::filesystem::current_path();
  // The capture is opened by its bare name, so the directory is changed once, outside the timed
  // loop, and restored after it.
  std::filesystem::current_path(c.dir);
  tavrin::RunSettings settings;
  settings.inputName = c.name;
  settings.defaultPrefix = "CAPTUR";
  settings.markerPosition = c.markerPosition;
  for (auto _ : state) {
    // The keys, console and file system are made anew for each pass, so every run starts with the
    // Enter key still unread.
    tavrin::ScriptedKeys keys("\r");
    tavrin::Console console(25, nullptr, &keys);
    auto fs = tavrin::makePosixFileSystem();
    tavrin::filterMessage(console, *fs, settings);
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}

}  // namespace

BENCHMARK(BM_BaselineLineCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMessage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const int status =
      tavrin::bench::runWithRatios(argc, argv, {{"BM_FilterMessage", "BM_BaselineLineCopy"}});
  // Runs after the ratios are printed and takes the capture and whatever the benchmarks left
  // beside it.
  std::filesystem::remove_all(capture().dir);
  return status;
}

// Line reading and line writing through the program's text files on a generated 32 MB
// file, against baselines that read the same file with std::getline and write it with
// std::ofstream.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "textio/line_reader.h"
#include "textio/text_writer.h"

namespace {

constexpr std::size_t kFileBytes = 32 << 20;

// Lines of 0 to 120 letters and blanks, each ending in CR LF, in the temp directory.
const std::string& sampleFile() {
  static const std::string path = [] {
    std::string p = "/tmp/tavrin-bench-lines-" + std::to_string(::getpid()) + ".txt";
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(0, 120), letter(0, 26);
    std::ofstream out(p, std::ios::binary);
    std::size_t written = 0;
    while (written < kFileBytes) {
      std::string line;
      for (int n = length(random); n > 0; --n) {
        int c = letter(random);
        line += c == 26 ? ' ' : static_cast<char>('a' + c);
      }
      line += "\r\n";
      out << line;
      written += line.size();
    }
    return p;
  }();
  return path;
}

// The same lines ending in LF alone, as texts of this platform end them.
const std::string& sampleFileLf() {
  static const std::string path = [] {
    std::string p = sampleFile() + ".lf";
    std::ifstream in(sampleFile(), std::ios::binary);
    std::ofstream out(p, std::ios::binary);
    for (char c; in.get(c);) {
      if (c != '\r') out.put(c);
    }
    return p;
  }();
  return path;
}

std::size_t sampleBytes() {
  std::ifstream in(sampleFile(), std::ios::binary | std::ios::ate);
  return static_cast<std::size_t>(in.tellg());
}

void BM_BaselineGetline(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(sampleFile(), std::ios::binary);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line, '\r')) {
      in.ignore(1);  // the LF
      n += line.size();
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleBytes()));
}

// Arg 0 reads the CR LF file, arg 1 the LF file; bytes are counted alike (those of the
// CR LF file), so the two rates compare the time for the same lines.
void BM_ReadLine(benchmark::State& state) {
  const std::string& path = state.range(0) == 0 ? sampleFile() : sampleFileLf();
  for (auto _ : state) {
    auto fs = tavrin::makePosixFileSystem();
    tavrin::LineReader in(*fs, path);
    std::size_t n = 0;
    std::string line;
    while (in.next(line) != tavrin::LineRead::None) n += line.size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleBytes()));
}

// The same lines shown in place, as the wrapper and the filter read them; the baseline
// only finds each line end with memchr in a 64 KB buffer read with read(2).
void BM_ReadLineView(benchmark::State& state) {
  const std::string& path = state.range(0) == 0 ? sampleFile() : sampleFileLf();
  for (auto _ : state) {
    auto fs = tavrin::makePosixFileSystem();
    tavrin::LineReader in(*fs, path, 64 * 1024);
    std::size_t n = 0;
    std::string_view line;
    while (in.next(line) != tavrin::LineRead::None) n += line.size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleBytes()));
}

void BM_BaselineMemchrLines(benchmark::State& state) {
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    std::FILE* in = std::fopen(sampleFile().c_str(), "rb");
    const int fd = ::fileno(in);
    std::size_t n = 0, have = 0;
    for (;;) {
      const ssize_t r = ::read(fd, buffer.data() + have, buffer.size() - have);
      if (r <= 0) break;
      have += static_cast<std::size_t>(r);
      const char* p = buffer.data();
      const char* end = p + have;
      while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        n += static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        p = static_cast<const char*>(lf) + 1;
      }
      have = static_cast<std::size_t>(end - p);
      std::memmove(buffer.data(), p, have);
    }
    std::fclose(in);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleBytes()));
}

void BM_BaselineOfstreamWrite(benchmark::State& state) {
  const std::string out = sampleFile() + ".out";
  const std::string line(60, 'x');
  const std::size_t lines = kFileBytes / 62;
  for (auto _ : state) {
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < lines; ++i) file << line << "\r\n";
  }
  std::remove(out.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines * 62));
}

// Writing through the default 512-byte buffer, as the filter writes its output.
void BM_WriteLine(benchmark::State& state) {
  const std::string out = sampleFile() + ".out";
  const std::string line(60, 'x');
  const std::size_t lines = kFileBytes / 62;
  for (auto _ : state) {
    auto fs = tavrin::makePosixFileSystem();
    tavrin::TextWriter file(*fs, out, tavrin::WriteMode::Replace);
    for (std::size_t i = 0; i < lines; ++i) file.writeLine(line);
  }
  std::remove(out.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines * 62));
}

}  // namespace

BENCHMARK(BM_BaselineGetline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMemchrLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLineView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOfstreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLine)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const int status = tavrin::bench::runWithRatios(argc, argv,
                                                  {{"BM_ReadLine/0", "BM_BaselineGetline"},
                                                   {"BM_ReadLine/1", "BM_ReadLine/0"},
                                                   {"BM_ReadLineView/0", "BM_BaselineMemchrLines"},
                                                   {"BM_ReadLineView/1", "BM_BaselineMemchrLines"},
                                                   {"BM_WriteLine", "BM_BaselineOfstreamWrite"}});
  std::remove(sampleFileLf().c_str());
  std::remove(sampleFile().c_str());
  return status;
}

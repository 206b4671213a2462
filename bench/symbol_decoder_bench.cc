// The extractor's two inner loops on the script of the largest file, 24000 bytes: the data
// lines expanded into the symbol string, and the symbols decoded into bytes with the
// checksum. Each runs against a baseline that only copies the lines, or only looks every
// symbol up in a table: the least any reader of the script costs.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/shared_tables.h"
#include "encode/symbol_encoder.h"
#include "extract/script_lines.h"
#include "extract/symbol_decoder.h"
#include "ratio_report.h"

namespace {

// The data lines of a 24000-byte file, a quarter of its bytes zero (so that the lines hold
// zero-run codes), as the encoder writes them.
const std::vector<std::string>& dataLines() {
  static const std::vector<std::string> lines = [] {
    std::mt19937 random(7);
    std::vector<std::string> made;
    tavrin::SymbolEncoder encoder;
    encoder.putLine = [&made](std::string_view line) { made.emplace_back(line); };
    for (int i = 0; i < 24000; ++i) {
      tavrin::addByte(encoder, random() % 4 == 0 ? 0 : static_cast<int>(random() % 256));
    }
    tavrin::finish(encoder);
    return made;
  }();
  return lines;
}

std::size_t lineBytes() {
  std::size_t n = 0;
  for (const auto& line : dataLines()) n += line.size();
  return n;
}

const std::string& symbolString() {
  static const std::string symbols = [] {
    std::string s;
    for (const auto& line : dataLines()) tavrin::appendDataLine(s, line);
    return s;
  }();
  return symbols;
}

void BM_BaselineCopyLines(benchmark::State& state) {
  for (auto _ : state) {
    std::string joined;
    for (const auto& line : dataLines()) joined.append(line, 2);
    benchmark::DoNotOptimize(joined.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lineBytes()));
}

void BM_AppendDataLines(benchmark::State& state) {
  for (auto _ : state) {
    std::string symbols;
    for (const auto& line : dataLines()) tavrin::appendDataLine(symbols, line);
    benchmark::DoNotOptimize(symbols.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lineBytes()));
}

void BM_BaselineLookupSymbols(benchmark::State& state) {
  std::array<int8_t, 256> values{};
  for (std::size_t v = 0; v < tavrin::kSymbolAlphabet.size(); ++v) {
    values[static_cast<unsigned char>(tavrin::kSymbolAlphabet[v])] = static_cast<int8_t>(v);
  }
  const std::string& symbols = symbolString();
  for (auto _ : state) {
    int sum = 0;
    for (char c : symbols) sum += values[static_cast<unsigned char>(c)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * symbols.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * symbols.size()));
}

// Symbols per second: four symbols make three bytes.
void BM_DecodeSymbols(benchmark::State& state) {
  const std::string& symbols = symbolString();
  const int bytes = static_cast<int>(symbols.size() / 4 * 3);
  for (auto _ : state) {
    tavrin::SymbolDecoder decoder;
    decoder.symbols = symbols;
    int sum = 0;
    for (int a = 0; a < bytes; ++a) {
      bool fresh = false;
      sum += tavrin::decodeByte(decoder, fresh);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(decoder.checksum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * symbols.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * symbols.size()));
}

}  // namespace

BENCHMARK(BM_BaselineCopyLines);
BENCHMARK(BM_AppendDataLines);
BENCHMARK(BM_BaselineLookupSymbols);
BENCHMARK(BM_DecodeSymbols);

int main(int argc, char** argv) {
  return tavrin::bench::runWithRatios(argc, argv,
                                      {{"BM_AppendDataLines", "BM_BaselineCopyLines"},
                                       {"BM_DecodeSymbols", "BM_BaselineLookupSymbols"}});
}

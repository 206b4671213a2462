// The encoder's hot loop on the largest input a script takes, against a baseline that
// only maps every byte to one alphabet character (the least work any text form costs).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "common/shared_tables.h"
#include "encode/symbol_encoder.h"
#include "ratio_report.h"

namespace {

std::vector<unsigned char> sampleInput(bool sparse) {
  std::mt19937 rng(7);
  std::vector<unsigned char> bytes(24000);
  for (auto& b : bytes) b = static_cast<unsigned char>(sparse && rng() % 4 ? 0 : rng());
  return bytes;
}

void BM_BaselineMapBytes(benchmark::State& state) {
  const auto bytes = sampleInput(false);
  for (auto _ : state) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) out.push_back(tavrin::kSymbolAlphabet[b & 63]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void encodeAll(benchmark::State& state, const std::vector<unsigned char>& bytes) {
  for (auto _ : state) {
    tavrin::SymbolEncoder encoder;
    std::size_t chars = 0;
    encoder.putLine = [&chars](std::string_view line) { chars += line.size(); };
    for (unsigned char b : bytes) tavrin::addByte(encoder, b);
    tavrin::finish(encoder);
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_EncodeRandomBytes(benchmark::State& state) { encodeAll(state, sampleInput(false)); }
// Mostly zero bytes: the zero-run path.
void BM_EncodeSparseBytes(benchmark::State& state) { encodeAll(state, sampleInput(true)); }

}  // namespace

BENCHMARK(BM_BaselineMapBytes);
BENCHMARK(BM_EncodeRandomBytes);
BENCHMARK(BM_EncodeSparseBytes);

int main(int argc, char** argv) {
  return tavrin::bench::runWithRatios(argc, argv,
                                      {{"BM_EncodeRandomBytes", "BM_BaselineMapBytes"},
                                       {"BM_EncodeSparseBytes", "BM_BaselineMapBytes"}});
}

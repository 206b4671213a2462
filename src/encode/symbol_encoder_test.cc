#include "encode/symbol_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/shared_tables.h"

namespace tavrin {
namespace {

struct Captured {
  SymbolEncoder encoder;
  std::vector<std::string> lines;
  Captured() {
    encoder.putLine = [this](std::string_view line) { lines.emplace_back(line); };
  }
};

std::string dataLine(std::string_view content) { return "G\"" + std::string(content); }
std::string lastLine(std::string_view content) { return dataLine(content) + "\""; }

std::vector<std::string> encodeBytes(Captured& c, const std::vector<int>& bytes) {
  for (int b : bytes) addByte(c.encoder, b);
  finish(c.encoder);
  return c.lines;
}

std::vector<int> repeated(int count, int value) { return std::vector<int>(count, value); }
std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SymbolEncoder, BytesBecomeDataLines) {
  const std::string dollars62(62, '$');
  struct Case {
    const char* name;
    std::vector<int> bytes;
    std::vector<std::string> lines;
    int symbolCount;
    int checksum;
  };
  const std::vector<Case> cases = {
      {"abc", {97, 98, 99}, {lastLine("Hj2y")}, 4, 99},
      {"zeros then 255", {0, 0, 0, 255}, {lastLine("*$d")}, 6, 3},
      {"twelve zeros", repeated(12, 0), {lastLine("/-")}, 16, 0},
      {"one zero byte ends in a flush a", {0}, {lastLine("aa")}, 2, 0},
      {"seven zeros, 255", join(repeated(7, 0), {255}), {lastLine("/8p")}, 11, 15},
      {"eight zeros, 255", join(repeated(8, 0), {255}), {lastLine("/aW$")}, 12, 63},
      // 63 content characters: the line cut hands over the only line, with no quote.
      {"47 x 255", repeated(47, 255), {dataLine(dollars62 + "p")}, 63, -1},
      // The flush symbol 0 fills the line to 65; finish writes nothing more.
      {"46 x 255, 0",
       join(repeated(46, 255), {0}),
       {dataLine(std::string(61, '$') + "da")},
       63,
       -1},
      // Two held-back zeros written by finish reach 65, the closing quote makes 66.
      {"46 x 255, 15, 0", join(repeated(46, 255), {15, 0}), {lastLine(dollars62 + "(")}, 64, -1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Captured c;
    EXPECT_EQ(encodeBytes(c, tc.bytes), tc.lines);
    EXPECT_EQ(c.encoder.symbolCount, tc.symbolCount);
    if (tc.checksum >= 0) {
      EXPECT_EQ(c.encoder.checksum, tc.checksum);
    }
  }
}

TEST(SymbolEncoder, ChecksumAfterEachSymbol) {
  Captured c;
  std::vector<int> after;
  for (int s : {33, 9, 54, 24}) {
    emitSymbol(c.encoder, s);
    after.push_back(c.encoder.checksum);
  }
  EXPECT_EQ(after, (std::vector<int>{66, 150, 153, 99}));
}

// Zero runs and line cuts, fed symbol by symbol.
TEST(SymbolEncoder, ZeroRunsAndLineCuts) {
  const std::string dollars62(62, '$');
  auto symbols = [](int zeros, std::vector<int> tail, std::vector<int> head = {}) {
    head.insert(head.end(), static_cast<std::size_t>(zeros), 0);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* name;
    std::vector<int> symbols;
    std::vector<std::string> lines;
  };
  const std::vector<int> fill62(62, 63);
  const std::vector<Case> cases = {
      {"nine zeros, x", symbols(9, {5}), {lastLine("/f")}},
      {"ten zeros, x", symbols(10, {5}), {lastLine("/af")}},
      {"eighteen zeros, x", symbols(18, {5}), {lastLine("//f")}},
      {"nineteen zeros, x", symbols(19, {5}), {lastLine("//af")}},
      {"seven zeros held to the end", symbols(7, {}), {lastLine("-")}},
      {"one zero held to the end", symbols(1, {7}, {7}), {lastLine("hah")}},
      {"trailing single zero", symbols(1, {}, {7}), {lastLine("ha")}},
      // "a" and the symbol after it reach 66: the symbol starts the next line.
      {"66th character carried",
       symbols(1, {5}, fill62),
       {dataLine(dollars62 + "a"), lastLine("f")}},
      // A code at the end of a line, the symbol it precedes on the next.
      {"code ends a line", symbols(10, {5}, fill62), {dataLine(dollars62 + "/"), lastLine("af")}},
      // A line that ends exactly full is the last: finish adds nothing.
      {"exactly full", symbols(0, {1}, fill62), {dataLine(dollars62 + "b")}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Captured c;
    for (int s : tc.symbols) emitSymbol(c.encoder, s);
    finish(c.encoder);
    EXPECT_EQ(c.lines, tc.lines);
    EXPECT_EQ(c.encoder.symbolCount, static_cast<int>(tc.symbols.size()));
  }
}

// Undoes the line format: drops leads and a closing quote, expands run codes.
std::string expandedSymbols(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view content = std::string_view(lines[i]).substr(2);
    if (i + 1 == lines.size() && !content.empty() && content.back() == '"')
      content.remove_suffix(1);
    for (char ch : content) {
      auto code = kZeroRunCodes.find(ch);
      if (code == std::string_view::npos) {
        out.push_back(ch);
      } else {
        out.append(code + 2, 'a');
      }
    }
  }
  return out;
}

// Rebuilds bytes from symbols: symbol i holds stream bits 6i to 6i + 5.
std::vector<int> decodeSymbols(const std::string& symbols, std::size_t byteCount) {
  std::vector<int> bytes(byteCount, 0);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    int value = symbolValue(static_cast<unsigned char>(symbols[i]));
    for (int bit = 0; bit < 6; ++bit) {
      std::size_t streamBit = 6 * i + static_cast<std::size_t>(bit);
      if ((value >> bit & 1) && streamBit / 8 < byteCount)
        bytes[streamBit / 8] |= 1 << (streamBit % 8);
    }
  }
  return bytes;
}

TEST(SymbolEncoder, RandomInputsDecodeBackAndKeepTheLineShape) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    std::size_t n = 1 + rng() % 400;
    std::vector<int> bytes(n);
    // Many zero bytes, so that runs of every length and codes at line ends occur.
    for (int& b : bytes) b = rng() % 3 == 0 ? static_cast<int>(rng() % 256) : 0;
    Captured c;
    encodeBytes(c, bytes);
    SCOPED_TRACE("length " + std::to_string(n));
    ASSERT_FALSE(c.lines.empty());
    for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) {
      EXPECT_EQ(c.lines[i].size(), kDataLineLength);
      EXPECT_EQ(c.lines[i].find('"', 2), std::string::npos);
    }
    const std::string& last = c.lines.back();
    EXPECT_TRUE(last.size() == kDataLineLength || (last.size() >= 4 && last.back() == '"'));
    std::string symbols = expandedSymbols(c.lines);
    EXPECT_EQ(symbols.size(), (8 * n + 5) / 6);
    EXPECT_EQ(c.encoder.symbolCount, static_cast<int>(symbols.size()));
    EXPECT_EQ(decodeSymbols(symbols, n), bytes);
    EXPECT_GE(c.encoder.checksum, 0);
    EXPECT_LE(c.encoder.checksum, 255);
  }
}

// The block path keeps its state in registers and its line in a buffer of its own: blocks
// of any size, cut anywhere (inside a zero run, at a line cut), give what byte by byte gives.
TEST(SymbolEncoder, BlocksEncodeAsTheirBytesDo) {
  std::mt19937 rng(20261225);
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const int stretches = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < stretches; ++k) {
      const std::size_t n = rng() % 200;
      const int kind = static_cast<int>(rng() % 3);
      for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<char>(kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256));
      }
    }
    Captured bytewise;
    for (char b : bytes) addByte(bytewise.encoder, static_cast<unsigned char>(b));
    finish(bytewise.encoder);
    Captured blocks;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, rng() % 70);
      addBytes(blocks.encoder, std::string_view(bytes).substr(at, n));
      at += n;
    }
    finish(blocks.encoder);
    EXPECT_EQ(blocks.lines, bytewise.lines) << round;
    EXPECT_EQ(blocks.encoder.symbolCount, bytewise.encoder.symbolCount) << round;
    EXPECT_EQ(blocks.encoder.checksum, bytewise.encoder.checksum) << round;
  }
}

}  // namespace
}  // namespace tavrin

/*
 * Turns quoted-printable lines and base64 text into bytes appended to the caller's string. Invalid
 * input does not stop either decoder: it is flagged, and decoding goes on with what follows. A
 * quoted-printable line stands by itself, while Base64Decoder carries unfinished symbols from one
 * take to the next, so finish must follow the last piece.
 */
#include "mail/transfer_decoding.h"

#include <array>

namespace tavrin {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of each base64 symbol; -1 for a character outside the alphabet.
constexpr std::array<int8_t, 256> kSymbolValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    // The index goes through unsigned char because a plain char may be negative.
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  }
  return values;
}();

}  // namespace

QuotedPrintableLine decodeQuotedPrintableLine(std::string_view line, std::string& out) {
  QuotedPrintableLine result;
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  // Measured after the blanks are dropped, so blanks added at the end cannot make a line too long.
  if (line.size() > kMaxQuotedPrintableLine) result.valid = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) {
      out.append(line.substr(i));
      break;
    }
    out.append(line.substr(i, eq - i));
    if (eq + 1 == line.size()) {
      result.softBreak = true;
      break;
    }
    const bool twoFollow = eq + 2 < line.size();
    const int high = twoFollow ? hexValue(line[eq + 1]) : -1;
    const int low = twoFollow ? hexValue(line[eq + 2]) : -1;
    if (high >= 0 && low >= 0) {
      // "=C3" gives 12 * 16 + 3 = 195.
      out.push_back(static_cast<char>(high * 16 + low));
      i = eq + 3;
    } else {
      out.push_back('=');
      result.valid = false;
      // Only the "=" is passed, so what follows is scanned afresh: "==41" becomes "=A".
      i = eq + 1;
    }
  }
  return result;
}

void Base64Decoder::take(std::string_view text, std::string& out) {
  for (char c : text) {
    if (ended_) return;
    const int value = kSymbolValues[static_cast<unsigned char>(c)];
    if (value < 0) {
      if (c == '=') {
        finish(out);
        ended_ = true;
      } else if (c != '\r' && c != '\n' && !isBlank(c)) {
        valid_ = false;
      }
      continue;
    }
    bits_ = (bits_ << 6) | static_cast<uint32_t>(value);
    // Four symbols of 6 bits make three bytes: "TWFu" has the values 19, 22, 5 and 46 and gives
    // "Man". Each cast keeps the low eight bits of the shifted value.
    if (++symbols_ == 4) {
      out.push_back(static_cast<char>(bits_ >> 16));
      out.push_back(static_cast<char>(bits_ >> 8));
      out.push_back(static_cast<char>(bits_));
      bits_ = 0;
      symbols_ = 0;
    }
  }
}

void Base64Decoder::finish(std::string& out) {
  // Two symbols hold one byte, three hold two; one alone holds none.
  if (symbols_ == 2) out.push_back(static_cast<char>(bits_ >> 4));
  if (symbols_ == 3) {
    // Three symbols hold 18 bits, of which the lowest 2 are filler: the bytes start at bits 10 and
    // 2.
    out.push_back(static_cast<char>(bits_ >> 10));
    out.push_back(static_cast<char>(bits_ >> 2));
  }
  // Cleared so that a caller's finish after a padded body, which take has already finished, adds
  // nothing.
  bits_ = 0;
  symbols_ = 0;
}

}  // namespace tavrin

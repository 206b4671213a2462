#include "textio/number_forms.h"

#include <string_view>

namespace tavrin {
namespace {

// Digits of the magnitude of n; safe for the most negative value.
std::string magnitudeDigits(int64_t n) {
  uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return std::to_string(m);
}

// n right-aligned in 3 columns; a wider number takes the room it needs.
std::string threeColumns(int64_t n) {
  std::string digits;
  if (n < 0) digits += '-';
  digits += magnitudeDigits(n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits;
}

}  // namespace

std::string stringForm(int64_t n) {
  std::string out(1, n < 0 ? '-' : ' ');
  out += magnitudeDigits(n);
  return out;
}

std::string printForm(int64_t n) { return stringForm(n) + " "; }

std::string bareDigits(int64_t n) { return stringForm(n).substr(1); }

std::string formatMarkPercent(std::string_view text, int64_t n) {
  // An empty text leaves a blank in the first column, so the field keeps its width.
  char mark = text.empty() ? ' ' : text.front();
  std::string out(1, mark);
  out += ' ';
  out += threeColumns(n);
  out += '%';
  return out;
}

std::string formatPercent(int64_t n) {
  std::string out(1, ' ');
  out += threeColumns(n);
  out += '%';
  return out;
}

}  // namespace tavrin

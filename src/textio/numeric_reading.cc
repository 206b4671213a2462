#include "textio/numeric_reading.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/tavrin_error.h"

namespace tavrin {
namespace {

constexpr double kInt16Min = -32768, kInt16Max = 32767;
constexpr double kInt32Min = -2147483648.0, kInt32Max = 2147483647.0;
// Exponents are counted up to here; beyond it the value is out of any range anyway.
constexpr int64_t kExponentCap = 1000000000;

// Checks a type character c that stands right after a number of value v; digitsOnly
// when the number had no decimal point and no exponent.
void checkTypeCharacter(char c, double v, bool digitsOnly) {
  switch (c) {
    case '%':
      if (!digitsOnly || v < kInt16Min || v > kInt16Max) throw TavrinError(kTypeMismatch);
      break;
    case '&':
      if (!digitsOnly || v < kInt32Min || v > kInt32Max) throw TavrinError(kTypeMismatch);
      break;
    default:  // "#" and "!" fit any number; anything else is not a type character
      break;
  }
}

int digitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// "&H1F", "&O17", "&17": i is just past the "&".
double readRadix(std::string_view text, std::size_t i) {
  int base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  double value = 0;
  bool anyDigit = false;
  for (int d; i < text.size() && (d = digitValue(text[i], base)) >= 0; ++i) {
    value = value * base + d;
    anyDigit = true;
  }
  if (!std::isfinite(value)) throw TavrinError(kOverflow);
  if (anyDigit && i < text.size()) checkTypeCharacter(text[i], value, true);
  return value;
}

bool ignoredInside(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

double readDecimal(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  auto skipInside = [&] {
    while (i < text.size() && ignoredInside(text[i])) ++i;
  };

  // What is ignored inside the number is not skipped before it starts: "\r7" is no number.
  bool started = false;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    started = true;
    ++i;
  }
  std::string mantissa;  // the digits, without the point
  std::size_t pointAt = std::string::npos;
  for (;; started = true) {
    if (started) skipInside();
    char c = at(i);
    if (isDigit(c)) {
      mantissa += c;
    } else if (c == '.' && pointAt == std::string::npos) {
      pointAt = mantissa.size();
    } else {
      break;
    }
    ++i;
  }
  if (mantissa.empty()) return 0;

  bool hasExponent = false;
  int64_t exponent = 0;
  char c = at(i);
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    hasExponent = true;
    ++i;
    skipInside();
    bool expNegative = false;
    if (at(i) == '+' || at(i) == '-') {
      expNegative = at(i) == '-';
      ++i;
    }
    for (;;) {
      skipInside();
      if (!isDigit(at(i))) break;
      exponent = std::min(exponent * 10 + (at(i) - '0'), kExponentCap);
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }

  std::size_t integerDigits = pointAt == std::string::npos ? mantissa.size() : pointAt;
  std::string plain = mantissa.substr(0, integerDigits) + "." + mantissa.substr(integerDigits) +
                      "e" + std::to_string(exponent);
  double value = 0;
  auto [end, err] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (err == std::errc::result_out_of_range) {
    // Too large or too small for a double: the decimal order of magnitude tells which.
    std::size_t firstNonZero = mantissa.find_first_not_of('0');
    int64_t order = static_cast<int64_t>(integerDigits) - static_cast<int64_t>(firstNonZero);
    if (order + exponent > 0) throw TavrinError(kOverflow);
    value = 0;
  } else if (err != std::errc() || end != plain.data() + plain.size()) {
    throw TavrinError(kOverflow);  // cannot happen for the text built above
  }
  if (negative && value != 0) value = -value;

  skipInside();
  checkTypeCharacter(at(i), value, pointAt == std::string::npos && !hasExponent);
  return value;
}

}  // namespace

double numericReading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '&') return readRadix(text, i + 1);
  return readDecimal(text, i);
}

int16_t toInteger(double x) {
  if (!(x > kInt16Min - 1 && x < kInt16Max + 1)) throw TavrinError(kOverflow);
  double floor = std::floor(x);
  double rest = x - floor;
  double rounded = rest > 0.5                 ? floor + 1
                   : rest < 0.5               ? floor
                   : std::fmod(floor, 2) == 0 ? floor
                                              : floor + 1;
  if (rounded < kInt16Min || rounded > kInt16Max) throw TavrinError(kOverflow);
  return static_cast<int16_t>(rounded);
}

}  // namespace tavrin

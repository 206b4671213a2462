// Numeric reading of arbitrary text and the conversion to a 16-bit integer. Besides not
// failing in any other way than "Type mismatch" and "Overflow", the reading must ignore
// leading blanks, tabs and line feeds and whatever follows the number, and must agree
// with a plain decimal reading for texts that are digits alone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/tavrin_error.h"
#include "fuzz_support.h"
#include "textio/numeric_reading.h"

namespace {

using tavrin::fuzz::check;

// The value, or the failure's message.
struct Reading {
  double value = 0;
  std::string failure;
  bool operator==(const Reading& o) const {
    return failure == o.failure &&
           (failure.empty() ? value == o.value || (std::isnan(value) && std::isnan(o.value))
                            : true);
  }
};

Reading read(const std::string& text) {
  Reading r;
  try {
    r.value = tavrin::numericReading(text);
  } catch (const tavrin::TavrinError& e) {
    r.failure = e.message();
  }
  return r;
}

bool allDigits(const std::string& text) {
  if (text.empty() || text.size() > 15) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Reading r = read(text);
  // A number beyond the floating range is "Overflow", as a number too large is anywhere.
  check(r.failure.empty() || r.failure == tavrin::kTypeMismatch || r.failure == tavrin::kOverflow,
        "numeric reading failed with: " + r.failure);

  // Blanks, tabs and line feeds in front change nothing; a colon after the text ends
  // the number where it would have ended anyway (it is no type character).
  check(read(" \t\n" + text) == r, "leading blanks changed the reading");
  check(read(text + ":") == r, "a colon after the number changed the reading");

  if (allDigits(text)) check(r.value == std::stod(text), "digits read wrongly");

  if (r.failure.empty() && !std::isnan(r.value)) {
    try {
      int16_t n = tavrin::toInteger(r.value);
      check(std::fabs(n - r.value) <= 0.5, "conversion is off by more than a half");
      if (std::fabs(n - r.value) == 0.5) check(n % 2 == 0, "a half went to the odd side");
    } catch (const tavrin::TavrinError& e) {
      check(e.message() == std::string(tavrin::kOverflow),
            "conversion failed with: " + e.message());
      check(!(r.value > -32768.5 && r.value < 32767.5), "Overflow for a value in range");
    }
  }
  return 0;
}

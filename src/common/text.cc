/*
 * Trims, upper-cases, searches and cuts byte strings. The trimming and cutting functions return
 * views into the caller's bytes, so that storage must outlive the result; upperCase returns a copy
 * of its own.
 */
#include "common/text.h"

#include "common/tavrin_error.h"

namespace tavrin {

std::string_view rightTrim(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

std::string_view leftTrim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

std::string_view trimBlanks(std::string_view text) { return leftTrim(rightTrim(text)); }

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::size_t findText(std::string_view text, std::string_view part, std::size_t start) {
  if (start < 1) throw TavrinError(kIllegalFunctionCall);
  // Needed for an empty part: find would accept offset 3 of "abc" and the result would be 4.
  if (start > text.size()) return 0;
  // "bc" in "abcabc" from 3 is searched from offset 2, found at offset 4 and returned as 5.
  std::size_t at = text.find(part, start - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view takeChars(std::string_view text, std::size_t start, std::size_t count) {
  if (start < 1) throw TavrinError(kIllegalFunctionCall);
  if (start > text.size()) return {};
  return text.substr(start - 1, count);
}

void checkTextLength(std::size_t length) {
  if (length > kMaxTextLength) throw TavrinError(kIllegalFunctionCall);
}

}  // namespace tavrin

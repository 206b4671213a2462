/*
 * Decodes UTF-8 one character at a time. The counting and cutting functions walk a text from its
 * start through decodeCharacter and step by the length it reports, which is at least 1 even for an
 * invalid byte, so each walk ends and they agree on where characters begin. The locale query
 * stands apart and puts back the locale it changes.
 */
#include "common/utf8.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

namespace tavrin {
namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

char32_t decodeCharacter(std::string_view text, std::size_t at, std::size_t& length) {
  // The early returns leave this at 1, so after a bad sequence decoding resumes at the very next
  // byte.
  length = 1;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t value;
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kInvalidCharacter;
  }
  // With "ab" and then E2 82, at is 2 and need is 2: two bytes remain where three are needed.
  if (text.size() - at <= need) return kInvalidCharacter;  // cut short by the end
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(text[at + i]);
    if (i == 1 ? (b < low || b > high) : !isContinuation(b)) return kInvalidCharacter;
    // E2 94 82 gives 2, then 0x94, then 0x2502.
    value = (value << 6) | (b & 0x3F);
  }
  length = need + 1;
  return value;
}

// Judges by the lead alone; the bytes that follow may still make the sequence invalid.
std::size_t sequenceLength(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

std::size_t countCharacters(std::string_view text, bool utf8) {
  if (!utf8) return text.size();
  std::size_t count = 0;
  for (std::size_t at = 0, length = 0; at < text.size(); at += length, ++count) {
    decodeCharacter(text, at, length);
  }
  return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t count, bool utf8) {
  if (!utf8) return text.substr(0, count);
  std::size_t at = 0;
  for (std::size_t taken = 0, length = 0; at < text.size() && taken < count; at += length) {
    decodeCharacter(text, at, length);
    ++taken;
  }
  return text.substr(0, at);
}

std::size_t lastCharacterStart(std::string_view text, bool utf8) {
  // The text must not be empty: size() - 1 would wrap round.
  if (!utf8) return text.size() - 1;
  std::size_t last = 0;
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    last = at;
    decodeCharacter(text, at, length);
  }
  return last;
}

bool localeIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since the next setlocale call may overwrite the string that current points to.
  const std::string previous = current ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 =
      codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, previous.c_str());  // the rest of the program keeps the C rules
  return utf8;
}

}  // namespace tavrin

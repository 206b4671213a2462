/*
 * Turns the record of a run into one line of JSON, and its outcome into a single word. The object
 * grows from front to back in one string, and appendKey looks at the last character written to
 * decide on a comma, so keys and values must be added strictly in turn. Names and error text pass
 * through appendString for escaping, while numbers are appended as they are. The top-level keys
 * are the same for every record, with null where there is nothing to tell.
 */
#include "frontend/run_record.h"

#include <algorithm>
#include <cstdio>

#include "common/utf8.h"

namespace tavrin {

namespace {

// A character as JSON's \u escape.
void appendEscape(std::string& out, unsigned code) {
  // The mask keeps the code to four hex digits, so six characters and the terminator always fit.
  char escaped[16];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code & 0xFFFFu);
  out += escaped;
}

void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    const char32_t c = decodeCharacter(text, at, length);
    if (c == kInvalidCharacter) {
      // A byte that is no part of UTF-8: the character of the same number.
      appendEscape(out, static_cast<unsigned char>(text[at]));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      appendEscape(out, static_cast<unsigned>(c));
    } else {
      out.append(text.substr(at, length));
    }
  }
  out += '"';
}

// The first key of an object follows its '{' and gets no comma; a later one follows a finished
// value and does. Needs a non-empty out, since back() reads its last character.
void appendKey(std::string& out, std::string_view key) {
  if (out.back() != '{') out += ',';
  appendString(out, key);
  out += ':';
}

void appendNumberOrNull(std::string& out, int64_t n) {
  out += n == 0 ? std::string("null") : std::to_string(n);
}

void appendSpans(std::string& out, const std::vector<PageSpan>& spans) {
  out += '[';
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"first\":" + std::to_string(spans[i].first) +
           ",\"last\":" + std::to_string(spans[i].last) + "}";
  }
  out += ']';
}

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::ExtractScript:
      return "extract";
    case Mode::FilterMessage:
      return "filter";
    case Mode::EncodeBinary:
      return "encode";
    case Mode::WrapMessage:
      break;
  }
  return "wrap";
}

}  // namespace

std::string resultWord(const RunRecord& record) {
  // Tested before the mode, so a run that failed inside a mode is not given that mode's word.
  if (record.failed) return "failed";
  if (!record.mode) return "refused";
  switch (*record.mode) {
    case Mode::ExtractScript:
      return "extracted";
    case Mode::FilterMessage:
      return "filtered";
    case Mode::EncodeBinary:
      return "encoded";
    case Mode::WrapMessage:
      break;
  }
  return "wrapped";
}

std::string jsonObject(const RunRecord& record) {
  std::string out = "{";
  appendKey(out, "mode");
  out += record.mode ? "\"" + std::string(modeName(*record.mode)) + "\"" : "null";
  appendKey(out, "inputs");
  out += '[';
  for (std::size_t i = 0; i < record.inputs.size(); ++i) {
    if (i > 0) out += ',';
    appendString(out, record.inputs[i]);
  }
  out += ']';
  appendKey(out, "files");
  out += '[';
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"name\":";
    appendString(out, record.files[i].name);
    out += ",\"size\":" + std::to_string(record.files[i].size) + "}";
  }
  out += ']';
  appendKey(out, "result");
  appendString(out, resultWord(record));
  appendKey(out, "error");
  if (record.failed) {
    appendString(out, record.error);
  } else {
    out += "null";
  }
  appendKey(out, "pages");
  std::optional<CaptureReport> pages;
  // The page report of a reading counts only when its cut is set; otherwise "pages" stays null
  // unless page 1 is missing.
  if (record.read && record.read->cut) pages = record.read->pages;
  // With no report to show, a missing page 1 still gets one, whose missing list is the single span
  // 1 to 1.
  if (!pages && record.withoutPage1) pages.emplace().missing = {{1, 1}};
  if (pages) {
    out += '{';
    appendKey(out, "found");
    out += std::to_string(pages->found);
    appendKey(out, "missing");
    appendSpans(out, pages->missing);
    appendKey(out, "given_twice");
    std::vector<PageSpan> twice = pages->givenTwice;
    twice.insert(twice.end(), pages->givenTwiceWhole.begin(), pages->givenTwiceWhole.end());
    // The two lists are joined and ordered by first page: {5,5} and {2,3} come out as {2,3},
    // {5,5}. Overlapping spans are not merged.
    std::sort(twice.begin(), twice.end(),
              [](const PageSpan& a, const PageSpan& b) { return a.first < b.first; });
    appendSpans(out, twice);
    appendKey(out, "cut_short");
    appendSpans(out, pages->cutShort);
    appendKey(out, "without_page_1");
    out += record.withoutPage1 ? "true" : "false";
    appendKey(out, "out_of_order");
    out += pages->outOfOrder ? "true" : "false";
    appendKey(out, "ends_after");
    appendNumberOrNull(out, pages->endsAfter);
    appendKey(out, "ends_inside");
    appendNumberOrNull(out, pages->endsInside);
    out += '}';
  } else {
    out += "null";
  }
  appendKey(out, "mail");
  if (record.mail) {
    const MailCounts& m = *record.mail;
    out += "{\"messages\":" + std::to_string(m.messages) +
           ",\"quoted_printable\":" + std::to_string(m.quotedPrintable) +
           ",\"base64\":" + std::to_string(m.base64) + ",\"flowed\":" + std::to_string(m.flowed) +
           ",\"unquoted\":" + std::to_string(m.unquoted) +
           ",\"not_decoded\":" + std::to_string(m.notDecoded) + "}";
  } else {
    out += "null";
  }
  appendKey(out, "status");
  out += std::to_string(record.status);
  out += "}\n";
  return out;
}

}  // namespace tavrin

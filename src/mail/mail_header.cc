/*
 * Recognizes mail by its first bytes and splits header lines into their parts. looksLikeMail asks
 * isMboxFromLine about the first line, and fieldNameLength and isMailField about the lines that
 * could begin a field. ContentType::of cuts a field's value at its semicolons and lowers what it
 * stores, except the boundary. No state is kept between calls, and only ASCII letters are folded,
 * whatever the locale.
 */
#include "mail/mail_header.h"

#include <algorithm>
#include <array>

namespace tavrin {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWeekday(std::string_view w) {
  for (std::string_view d : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}) {
    if (w == d) return true;
  }
  return false;
}

bool isMonth(std::string_view m) {
  for (std::string_view n :
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}) {
    if (m == n) return true;
  }
  return false;
}

}  // namespace

// The sizes are compared first because std::equal reads as many bytes from b as a has.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::string_view trimSpaceAndTab(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t fieldNameLength(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':') ++i;
  // "Subject : x" gives 0, as the blank stops the scan before the colon, and so does ": x" with
  // its empty name. A byte above 127 stops it too, whether char is signed or not.
  return i > 0 && i < line.size() && line[i] == ':' ? i : 0;
}

bool isMailField(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kFields = {
      "from",         "to",           "cc",           "subject",    "date",
      "sender",       "reply-to",     "message-id",   "received",   "return-path",
      "delivered-to", "mime-version", "content-type", "in-reply-to"};
  return std::any_of(kFields.begin(), kFields.end(),
                     [&](std::string_view f) { return equalsIgnoringCase(f, name); });
}

ContentType ContentType::of(std::string_view field) {
  ContentType ct;
  std::size_t semicolon = field.find(';');
  ct.type = lowered(trimSpaceAndTab(field.substr(0, semicolon)));
  // Each round needs semicolon to be an index into field. In "text/plain; format=flowed" it is 10,
  // which leaves " format=flowed" and the name "format"; finding no further semicolon ends the
  // loop.
  while (semicolon != std::string_view::npos) {
    field.remove_prefix(semicolon + 1);
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos) break;
    const std::string name = lowered(trimSpaceAndTab(field.substr(0, eq)));
    std::string_view rest = field.substr(eq + 1);
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    std::string value;
    if (rest.starts_with('"')) {
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        // The backslash is dropped and the byte after it kept, so an escaped quote does not end
        // the value.
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        value.push_back(rest[i]);
      }
      // Without a closing quote i stops at rest.size(), and i + 1 would pass the end.
      rest.remove_prefix(std::min(rest.size(), i + 1));
      semicolon = rest.find(';');
    } else {
      semicolon = rest.find(';');
      value = trimSpaceAndTab(rest.substr(0, semicolon));
    }
    field = rest;
    // The boundary keeps its case because the reader matches delimiters byte for byte. A repeated
    // parameter replaces the earlier value.
    if (name == "boundary") ct.boundary = value;
    if (name == "format") ct.format = lowered(value);
    if (name == "delsp") ct.delSp = lowered(value);
  }
  return ct;
}

bool isMboxFromLine(std::string_view line) {
  if (!line.starts_with("From ")) return false;
  std::string_view rest = line.substr(5);
  const std::size_t wordEnd = rest.find_first_of(" \t");
  if (wordEnd == 0 || wordEnd == std::string_view::npos) return false;
  rest.remove_prefix(wordEnd);
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  // "Thu Dec 24 12:00:00 2026": a weekday, a month, the day and the time.
  if (rest.size() < 15 || !isWeekday(rest.substr(0, 3)) || rest[3] != ' ' ||
      !isMonth(rest.substr(4, 3)) || rest[7] != ' ') {
    return false;
  }
  rest.remove_prefix(8);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::size_t day = 0;
  while (day < rest.size() && isDigit(rest[day])) ++day;
  // For "24 12:00:00 2026" day is 2 and time becomes "12:00". Requiring day + 6 bytes (the digits,
  // a blank, five for the time) keeps time[4] in range; seconds and year are not checked.
  if (day == 0 || day > 2 || day + 6 > rest.size() || rest[day] != ' ') return false;
  const std::string_view time = rest.substr(day + 1, 5);
  return isDigit(time[0]) && isDigit(time[1]) && time[2] == ':' && isDigit(time[3]) &&
         isDigit(time[4]);
}

bool looksLikeMail(std::string_view bytes) {
  bytes = bytes.substr(0, kMailProbe);
  bool sawMailField = false;
  bool first = true;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) return false;  // no empty line ends the block here
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + (bytes.substr(end).starts_with("\r\n") ? 2 : 1));
    if (first && isMboxFromLine(line)) return true;
    if (line.empty()) return !first && sawMailField;
    // A folded line continues the field before it, so it cannot come first.
    if (isBlank(line.front())) {
      if (first) return false;
    } else {
      const std::size_t name = fieldNameLength(line);
      if (name == 0) return false;
      sawMailField = sawMailField || isMailField(line.substr(0, name));
    }
    first = false;
  }
  return false;
}

}  // namespace tavrin

// The header lines of mail as the mail reader reads them: field names, the fields that tell
// mail from a text that begins like it, the Content-Type field taken apart, and the From
// line that begins each message of an mbox.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// How much of an input's start looksLikeMail needs to see.
inline constexpr std::size_t kMailProbe = 64 * 1024;

// True when bytes, an input's first bytes (kMailProbe suffice), begin as mail does: an mbox
// From line ("From ", a word, a date as asctime writes it), or a header block of mail
// fields, folded lines included, that an empty line ends.
bool looksLikeMail(std::string_view bytes);

// True for an mbox From line (without its line end).
bool isMboxFromLine(std::string_view line);

// The length of the field name that begins line ("Subject" of "Subject: x"), 0 when the
// line is no header field: a name of printable characters other than ":" and blanks.
std::size_t fieldNameLength(std::string_view line);

// A field that mail has and a text that begins like a header block seldom has.
bool isMailField(std::string_view name);

bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string lowered(std::string_view text);
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
// text without the blanks and tabs at its two ends.
std::string_view trimSpaceAndTab(std::string_view text);

// "multipart/mixed; boundary="x"" taken apart: the type in lower case and the parameters.
struct ContentType {
  std::string type;  // "text/plain"; empty when the field was missing or had none
  std::string boundary;
  std::string format;  // lower case
  std::string delSp;   // lower case

  static ContentType of(std::string_view field);
};

}  // namespace tavrin

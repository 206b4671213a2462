// Mail read as the readers of captures need it: an input that is mail (an mbox, or messages
// that begin with a header block) is read once, message by message and part by part, and
// its leaf parts' bodies are handed on decoded, one after another, with no header among
// them. Where no part needed any change the parts are ranges of the input itself; else they
// stand in an unnamed temporary file. Memory stays bounded whatever the input's size.
//
// Use: MailText mail = readMail(fs, input); if (mail.isMail) read mail.text(input) through
// mail.parts in order. Every failure to read or write propagates as FileSystemError;
// broken mail never fails, it is read as far as it goes and counted.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "mail/mail_header.h"
#include "textio/file_system.h"

namespace tavrin {

// One leaf part's body: bytes [begin, end), 0-based, of MailText::text().
struct MailPart {
  int64_t begin = 0;
  int64_t end = 0;
  // 32 bits each (the largest value stands for any larger), so that a part takes 24 bytes:
  // a mailbox of 100 MB can have tens of thousands of parts.
  int32_t inputLine = 0;  // the 1-based input line at which the body begins
  int32_t message = 0;    // the 1-based number of the message it belongs to
  bool operator==(const MailPart&) const = default;
};

// What reading the mail met, for the line that tells it.
struct MailCounts {
  int64_t messages = 0;         // messages, those inside a digest or a message/rfc822 too
  int64_t quotedPrintable = 0;  // parts decoded from quoted-printable
  int64_t base64 = 0;           // parts decoded from base64
  int64_t flowed = 0;           // parts made fixed from format=flowed
  int64_t unquoted = 0;         // parts in which a ">From " line of an mbox lost its ">"
  int64_t notDecoded = 0;       // parts not valid for their encoding (read as they stand), parts
                                // nested too deep (passed over), multiparts never closed
  bool operator==(const MailCounts&) const = default;
};

struct MailText {
  bool isMail = false;            // false: the input is no mail, and nothing below is set
  std::unique_ptr<File> decoded;  // the decoded bodies; null when the parts lie in the input
  // In the order of the input; none overlap. A deque: it grows without moving what it holds.
  std::deque<MailPart> parts;
  MailCounts counts;

  // The file the parts are ranges of.
  File& text(File& input) { return decoded ? *decoded : input; }
  // True when some body was decoded, made fixed or unquoted.
  bool changed() const {
    return counts.quotedPrintable + counts.base64 + counts.flowed + counts.unquoted > 0;
  }
};

// Reads input from its first byte to its end when it looks like mail; makes the temporary
// file through fs only when some part needs it.
MailText readMail(FileSystem& fs, File& input);

}  // namespace tavrin

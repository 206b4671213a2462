// The mail reader on arbitrary input and on mail built around real pages. Whatever the
// bytes, reading never fails and hands back parts that lie inside the text in order. Mail
// that the fuzz bytes build (an mbox or joined message files, multiparts nested, an
// alternative with an HTML copy, a digest, message/rfc822 parts) around the pages of the
// program's own splitter, each page sent plain, quoted-printable, base64 or format=flowed
// with or without DelSp, gives the same decoded lines as the same mail with every page sent
// plain, and nothing counted as not decoded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "console/key_source.h"
#include "fuzz_support.h"
#include "mail/mail_reader.h"
#include "split/message_splitter.h"
#include "support/memory_file_system.h"
#include "textio/file_system.h"

namespace {

using tavrin::fuzz::check;

// A text with what mail changes: "=" signs, long lines, "From " and blanks at line starts.
constexpr std::string_view kText =
    "From the chair: A=B+C, x==y; the rest as it was.\n"
    " An indented line\n"
    "A long line that a mail program breaks: lorem ipsum dolor lorem ipsum dolor lorem ipsum "
    "dolor lorem ipsum dolor lorem ipsum dolor\n"
    "Caf\xc3\xa9 cr\xc3\xa8me, \xe2\x82\xac 3.50\n"
    "From here on, the rooms=yes\n"
    "Room 1\nRoom 2\nRoom 3\nRoom 4\nRoom 5\nRoom 6\nRoom 7\nRoom 8\nRoom 9\n";

// The pages the program's splitter writes for kText, 10 lines a page.
const std::vector<std::string>& pages() {
  static const std::vector<std::string> made = [] {
    auto& dir = tavrin::fuzz::ScratchDir::get();
    tavrin::fuzz::writeFile("TEXT.TXT", std::string(kText));
    tavrin::RunSettings wrap;
    wrap.inputName = wrap.baseName = "TEXT.TXT";
    wrap.prefix = "MF";
    wrap.tabWidth = 8;
    wrap.pageLength = 10;
    wrap.reservedLines = 0;
    {
      tavrin::ScriptedKeys keys;
      tavrin::Console console(25, nullptr, &keys);
      auto fs = tavrin::makePosixFileSystem();
      tavrin::splitMessage(console, *fs, wrap);
    }
    std::vector<std::string> out;
    for (int n = 1; std::filesystem::exists("MF" + std::to_string(n) + ".TV"); ++n) {
      out.push_back(tavrin::fuzz::readFile("MF" + std::to_string(n) + ".TV"));
    }
    dir.clean();
    check(out.size() >= 2, "the splitter wrote fewer than two pages");
    return out;
  }();
  return made;
}

// The fuzz bytes, one choice at a time; 0 once they run out.
struct Choices {
  std::string_view bytes;
  unsigned next(unsigned range) {
    if (bytes.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    return c % range;
  }
  // A few words that no mail structure reads: letters and blanks, lines that begin "x".
  std::string junk() {
    std::string text = "x";
    for (unsigned n = next(40); n > 0; --n) {
      const unsigned c = next(28);
      text += c == 26 ? ' ' : c == 27 ? '\n' : static_cast<char>('a' + c);
      if (text.back() == '\n') text += 'x';
    }
    return text + "\n";
  }
};

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return lines;
}

std::string quotedPrintable(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const std::string& line : linesOf(text)) {
    std::string encoded;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      if (c == '=' || c >= 127 || c < 32 || ((c == ' ' || c == '\t') && last)) {
        piece = {'=', kHex[c >> 4], kHex[c & 15]};
      } else {
        piece = std::string(1, static_cast<char>(c));
      }
      if (column + piece.size() > 75) {
        encoded += "=\n";
        column = 0;
      }
      encoded += piece;
      column += piece.size();
    }
    out += encoded + "\n";
  }
  return out;
}

std::string base64(std::string_view bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    if ((column += 4) == 76) {
      out += "\n";
      column = 0;
    }
  }
  return out + "\n";
}

// format=flowed: lines over 40 characters broken at soft breaks, lines stuffed.
std::string flowed(std::string_view text, bool delSp) {
  std::string out;
  for (std::string line : linesOf(text)) {
    std::vector<std::string> pieces;
    while (line.size() > 40) {
      std::size_t cut = delSp ? 30 : line.rfind(' ', 39);
      if (cut == std::string::npos || cut < 10) break;
      if (!delSp) ++cut;
      pieces.push_back(line.substr(0, cut) + (delSp ? " " : ""));
      line = line.substr(cut);
    }
    pieces.push_back(line);
    for (std::string& p : pieces) {
      if (p.starts_with(' ') || p.starts_with('>') || p.starts_with("From ")) p = " " + p;
      out += p + "\n";
    }
  }
  return out;
}

struct Built {
  std::string encoded;  // the pages in the encodings chosen
  std::string plain;    // the same mail with every page sent as it is
};

// A leaf part: its header fields (after the Content-Type's value) and its body.
void leaf(Built& b, Choices& c, const std::string& page) {
  const std::string type = "Content-Type: text/plain; charset=utf-8";
  b.plain += type + "\n\n" + page;
  switch (c.next(5)) {
    case 0:
      b.encoded += type + "\n\n" + page;
      break;
    case 1:
      b.encoded +=
          type + "\nContent-Transfer-Encoding: quoted-printable\n\n" + quotedPrintable(page);
      break;
    case 2:
      b.encoded += type + "\nContent-Transfer-Encoding: base64\n\n" + base64(page);
      break;
    default: {
      const bool delSp = c.next(2) == 1;
      b.encoded +=
          type + "; format=flowed" + (delSp ? "; delsp=yes" : "") + "\n\n" + flowed(page, delSp);
    }
  }
}

// An entity around page: a leaf, or a multipart or message/rfc822 holding one.
void entity(Built& b, Choices& c, const std::string& page, int depth) {
  const unsigned kind = depth < 4 ? c.next(5) : 0;
  auto both = [&](const std::string& text) {
    b.encoded += text;
    b.plain += text;
  };
  const std::string boundary = "=_b" + std::to_string(depth) + "_" + std::to_string(c.next(100));
  if (kind == 1 || kind == 2) {
    const bool alternative = kind == 2;
    both(std::string("Content-Type: multipart/") + (alternative ? "alternative" : "mixed") +
         "; boundary=\"" + boundary + "\"\n\n" + c.junk());
    if (alternative && c.next(2) == 1)
      both("--" + boundary + "\nContent-Type: text/html\n\n<p>html</p>\n");
    both("--" + boundary + "\n");
    entity(b, c, page, depth + 1);
    if (alternative) both("--" + boundary + "\nContent-Type: text/html\n\n<p>html</p>\n");
    if (!alternative && c.next(2) == 1) both("--" + boundary + "\n\n" + c.junk());
    both("--" + boundary + "--\n" + c.junk());
  } else if (kind == 3) {
    both("Content-Type: message/rfc822\n\nSubject: inner\n");
    entity(b, c, page, depth + 1);
  } else if (kind == 4) {
    both("Content-Type: multipart/digest; boundary=\"" + boundary + "\"\n\n--" + boundary +
         "\n\nSubject: member\n");
    entity(b, c, page, depth + 1);
    both("--" + boundary + "--\n");
  } else {
    leaf(b, c, page);
  }
}

// mboxrd quoting of a message's lines.
std::string fromQuoted(const std::string& message) {
  std::string out;
  for (const std::string& line : linesOf(message)) {
    const std::size_t marks = line.find_first_not_of('>');
    out += (marks != std::string::npos && line.substr(marks).starts_with("From ") ? ">" : "") +
           line + "\n";
  }
  return out;
}

Built build(Choices& c) {
  const bool mbox = c.next(2) == 1;
  Built b;
  int n = 0;
  for (const std::string& page : pages()) {
    Built m;
    const std::string head = std::string(mbox ? "" : "Return-Path: <p@example.org>\n") +
                             "From: p@example.org\nSubject: page " + std::to_string(++n) +
                             "\nMIME-Version: 1.0\n";
    m.encoded = m.plain = head;
    entity(m, c, page, 0);
    const std::string from = mbox ? "From p@example.org Thu Dec 24 12:00:00 2026\n" : "";
    b.encoded += from + (mbox ? fromQuoted(m.encoded) : m.encoded) + (mbox ? "\n" : "");
    b.plain += from + (mbox ? fromQuoted(m.plain) : m.plain) + (mbox ? "\n" : "");
  }
  return b;
}

struct Decoded {
  tavrin::MailText mail;
  std::vector<std::string> lines;
};

Decoded decode(const std::string& bytes) {
  tavrin::testing::MemoryFileSystem fs;
  fs.writeFile("in", bytes);
  std::unique_ptr<tavrin::File> input = fs.openRead("in");
  Decoded d;
  d.mail = tavrin::readMail(fs, *input);
  tavrin::File& text = d.mail.text(*input);
  const int64_t length = text.length();
  int64_t last = 0;
  std::string joined;
  for (const tavrin::MailPart& p : d.mail.parts) {
    check(p.begin >= last && p.begin < p.end && p.end <= length, "a part lies outside the text");
    last = p.end;
    std::string part(static_cast<std::size_t>(p.end - p.begin), '\0');
    text.readAt(part.data(), part.size(), p.begin);
    joined += part;
  }
  d.lines = linesOf(joined);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Any bytes, as they are and as the body of a message.
  decode(bytes);
  decode("From x Thu Dec 24 12:00:00 2026\nContent-Type: multipart/mixed; boundary=b\n\n" + bytes);

  Choices choices{bytes};
  const Built built = build(choices);
  const Decoded encoded = decode(built.encoded);
  const Decoded plain = decode(built.plain);
  check(encoded.mail.isMail && plain.mail.isMail, "built mail was not told as mail");
  check(encoded.mail.counts.notDecoded == 0, "a part of built mail was not decoded");
  if (encoded.lines != plain.lines) {
    for (std::size_t i = 0; i < std::max(encoded.lines.size(), plain.lines.size()); ++i) {
      const std::string e = i < encoded.lines.size() ? encoded.lines[i] : "<none>";
      const std::string p = i < plain.lines.size() ? plain.lines[i] : "<none>";
      if (e != p)
        std::fprintf(stderr, "line %zu:\n  encoded [%s]\n  plain   [%s]\n", i, e.c_str(),
                     p.c_str());
    }
    if (std::getenv("MAIL_FUZZ_DUMP")) std::fprintf(stderr, "%s\n", built.encoded.c_str());
  }
  check(encoded.lines == plain.lines, "encoded pages read otherwise than plain pages");
  check(encoded.mail.counts.messages == plain.mail.counts.messages, "messages counted otherwise");
  // The plain pages, line by line, in order.
  std::size_t at = 0;
  for (const std::string& page : pages()) {
    for (const std::string& line : linesOf(page)) {
      while (at < plain.lines.size() && plain.lines[at] != line) ++at;
      check(at < plain.lines.size(), "a page line is missing: " + line);
      ++at;
    }
  }
  return 0;
}

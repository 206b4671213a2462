/*
 * Runs readMail over mail held in a memory file system and compares the bytes of the leaf parts,
 * their places and the counts with what each input should give. Tests of whole mails go through
 * readOf, which writes the input, reads it as mail and copies the parts out while the file is
 * open. The others drive MailLines directly, because passing over lines in bulk must keep the
 * offsets and line numbers that reading line by line gives. Random inputs come from fixed seeds,
 * so a failure repeats.
 */
#include "mail/mail_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mail/mail_lines.h"
#include "mail/transfer_decoding.h"
#include "support/memory_file_system.h"

namespace tavrin {
namespace {

using testing::MemoryFileSystem;

// Outlives the input file, which closes when readOf returns. Tests must therefore compare the
// copied bytes here and not call mail.text() again for parts that lie in the input.
struct Read {
  MailText mail;
  std::vector<std::string> parts;  // each part's bytes
  // True when no temporary file was made, which is also so for an input that is no mail.
  bool inPlace = false;
};

Read readOf(const std::string& input) {
  MemoryFileSystem fs;
  fs.writeFile("in", input);
  std::unique_ptr<File> file = fs.openRead("in");
  Read r;
  r.mail = readMail(fs, *file);
  r.inPlace = r.mail.decoded == nullptr;
  // Parts are ranges of the decoded file if there is one, else of the input. Reading them from the
  // wrong one would give bytes at unrelated offsets.
  File& text = r.mail.text(*file);
  for (const MailPart& p : r.mail.parts) {
    std::string bytes(static_cast<std::size_t>(p.end - p.begin), '\0');
    text.readAt(bytes.data(), bytes.size(), p.begin);
    r.parts.push_back(bytes);
  }
  return r;
}

// Ends in LF even where a test's other lines end in CR LF, so those mailboxes mix line ends. It is
// 49 bytes long, which counts in expected offsets.
const std::string kFrom = "From sender@example.org Thu Dec 24 12:00:00 2026\n";

// The inputs refused each miss one thing: a date on the From line, a header closed by an empty
// line, a first line that is no fold, field names without blanks. "Note: this" has the form of a
// field and its empty line, yet is not enough.
TEST(MailReader, TellsMailFromOtherInputs) {
  struct Case {
    std::string name;
    std::string bytes;
    bool mail;
  };
  const std::vector<Case> cases = {
      {"an mbox", kFrom + "Subject: a\n\nbody\n", true},
      {"Mozilla's mbox", "From - Thu Dec 24 12:00:00 2026\nSubject: a\n\nbody\n", true},
      {"a saved message", "Received: by host;\n\tThu, 24 Dec 2026\nSubject: a\n\nbody\n", true},
      {"CR LF", "From: a@b\r\nTo: c@d\r\n\r\nbody\r\n", true},
      {"a page", "'>>> Start of page 1.\r\ntext\r\n", false},
      {"From with no date", "From here on\nSubject: a\n\nbody\n", false},
      {"a text that begins like a field", "Note: this\n\nbody\n", false},
      {"a header never ended", "Subject: a\nFrom: b\n", false},
      {"a fold first", " Subject: a\n\nbody\n", false},
      {"a field name with a blank", "Subject: a\nnot a field: b\n\nbody\n", false},
  };
  for (const Case& c : cases) {
    // The test on the bytes alone and the reading of the file must agree, so both are asked about
    // the same input.
    EXPECT_EQ(looksLikeMail(c.bytes), c.mail) << c.name;
    EXPECT_EQ(readOf(c.bytes).mail.isMail, c.mail) << c.name;
  }
}

// A From line needs both an empty line before it and a date: "From the body, after a line" has
// only the first and stays text. Unquoting takes one ">" off, so ">>From twice" becomes ">From
// twice", while "> From not" keeps its own because a blank follows.
TEST(MailReader, SplitsAnMboxAtFromLinesAfterAnEmptyLineAndUnquotesThem) {
  const std::string mbox = kFrom + "Subject: one\n\nfirst\n\nFrom the body, after a line\n\n" +
                           kFrom + "Subject: two\n\n>From quoted\n>>From twice\n> From not\n\n" +
                           kFrom + "Subject: three\n\nthird\n";
  const Read r = readOf(mbox);
  ASSERT_TRUE(r.mail.isMail);
  // The empty line before a From line parts the messages; it belongs to neither.
  EXPECT_EQ(r.parts,
            (std::vector<std::string>{"first\n\nFrom the body, after a line\n",
                                      "From quoted\n>From twice\n> From not\n", "third\n"}));
  // Two lines of the second message lose a ">", but unquoted counts parts, so it is 1.
  EXPECT_EQ(r.mail.counts, (MailCounts{3, 0, 0, 0, 1, 0}));
  EXPECT_EQ(r.mail.parts[1].message, 2);
  EXPECT_EQ(r.mail.parts[2].inputLine, 18);
}

TEST(MailReader, AMailboxThatNeedsNoChangeIsReadInPlace) {
  const std::string mbox = kFrom + "Subject: one\r\n\r\nfirst\r\n\r\n" + kFrom +
                           "Content-Type: text/plain; charset=utf-8\r\n\r\nsecond\r\n";
  const Read r = readOf(mbox);
  EXPECT_TRUE(r.inPlace);
  EXPECT_FALSE(r.mail.changed());
  EXPECT_EQ(r.parts, (std::vector<std::string>{"first\r\n", "second\r\n"}));
  // The header after the From line is "Subject: one" with CR LF, 14 bytes, and the empty line, 2
  // more. The body thus begins at 49 + 16 = 65 in the input.
  EXPECT_EQ(r.mail.parts[0].begin, static_cast<int64_t>(kFrom.size() + 16));
}

// With no From lines, a delivery field starts the next message. Received needs an empty line
// before it, but Return-Path splits even straight after "Subject: not a new message". A Received
// inside a header already begun by Delivered-To starts nothing new. Unlike in an mbox, the empty
// line before the split stays in the earlier part.
TEST(MailReader, JoinedMessagesBeginAtTheirDeliveryFields) {
  const std::string joined =
      "Return-Path: <a@b>\nSubject: one\n\nfirst\nReceived: stays, no empty line before\n\n"
      "Delivered-To: c@d\nReceived: by host;\n  Thu, 24 Dec 2026\nSubject: two\n\nsecond\n\n"
      "Subject: not a new message\nReturn-Path: <e@f>\nSubject: three\n\nthird\n\n"
      "Received: by host\n\nfourth\n";
  const Read r = readOf(joined);
  EXPECT_EQ(r.parts, (std::vector<std::string>{"first\nReceived: stays, no empty line before\n\n",
                                               "second\n\nSubject: not a new message\n",
                                               "third\n\n", "fourth\n"}));
  EXPECT_EQ(r.mail.counts.messages, 4);
}

// A message of the given Content-Type and body.
std::string message(const std::string& contentType, const std::string& body,
                    const std::string& more = "") {
  // The text in more stands inside the header, so each field given there must bring its own line
  // end; the "\n" after it closes the header.
  return kFrom + "Subject: s\nMIME-Version: 1.0\nContent-Type: " + contentType + "\n" + more +
         "\n" + body;
}

TEST(MailReader, ReadsEveryLeafOfTheMimeStructureDecoded) {
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> parts;
    MailCounts counts;  // messages, quoted-printable, base64, flowed, unquoted, not decoded
  };
  const std::string qp = "Content-Transfer-Encoding: quoted-printable\n";
  const std::string b64 = "Content-Transfer-Encoding: base64\n";
  // Decoding comes before unflowing: "one =", an empty line and "two=20" first become "one " and
  // "two ", whose trailing blanks then join them to "three". With DelSp that blank goes too,
  // giving "onetwo", and the stuffed blank of " From" is removed. A digest's members are messages
  // by default, so two members and the digest itself count 3. An 80-character line is too long for
  // quoted-printable, so the whole part is given raw, including "good=3D" before it.
  const std::vector<Case> cases = {
      {"quoted-printable",
       message("text/plain", "a=3Db=20\nsoft=\nly\n", qp),
       {"a=b \nsoftly\n"},
       {1, 1, 0, 0, 0, 0}},
      {"base64", message("text/plain", "YT1i\nIAo=\n", b64), {"a=b \n"}, {1, 0, 1, 0, 0, 0}},
      {"flowed with DelSp",
       message("text/plain; format=flowed;\n delsp=yes", "one \ntwo\n From\n"),
       {"onetwo\nFrom\n"},
       {1, 0, 0, 1, 0, 0}},
      {"quoted-printable and flowed",
       message("text/plain; format=\"flowed\"", "one =\n\ntwo=20\nthree\n", qp),
       {"one two three\n"},
       {1, 1, 0, 1, 0, 0}},
      {"nested multipart, preamble and epilogue not read",
       message("multipart/mixed; boundary=\"outer\"",
               "preamble\n--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
               "inner preamble\n--inner\nContent-Type: text/plain\n" +
                   qp +
                   "\nplain=3D\n"
                   "--inner\nContent-Type: text/html\n\n<p>html</p>\n--inner--\ninner epilogue\n"
                   "--outer\nContent-Type: application/octet-stream; name=PAGE2.TV\n" +
                   b64 + "\nJz4+PiBTdGFydCBvZiBwYWdlIDIuCg==\n--outer--\nepilogue\n"),
       {"plain=\n", "'>>> Start of page 2.\n"},
       {1, 1, 1, 0, 0, 0}},
      {"alternative: the html before the plain text is dropped",
       message("multipart/alternative; boundary=b",
               "--b\nContent-Type: text/html\n\n<p>html</p>\n--b\n\nplain\n--b--\n"),
       {"plain\n"},
       {1, 0, 0, 0, 0, 0}},
      {"alternative without plain text keeps the html",
       message("multipart/alternative; boundary=b",
               "--b\nContent-Type: text/html\n\nhtml\n--b--\n"),
       {"html\n"},
       {1, 0, 0, 0, 0, 0}},
      {"a boundary that never appears leaves the rest as the part",
       message("multipart/mixed; boundary=never", "all\nof it\n"),
       {"all\nof it\n"},
       {1, 0, 0, 0, 0, 1}},
      {"a boundary that never closes",
       message("multipart/mixed; boundary=b", "--b\n\nlast part\n"),
       {"last part\n"},
       {1, 0, 0, 0, 0, 1}},
      {"a multipart never closed ends with its message",
       message("multipart/mixed; boundary=b", "--b\n\nfirst\n\n") + kFrom + "\nsecond\n",
       {"first\n", "second\n"},
       {2, 0, 0, 0, 0, 1}},
      {"message/rfc822",
       message("multipart/mixed; boundary=b",
               "--b\n\nouter\n--b\nContent-Type: message/rfc822\n\nSubject: inner\n" + qp +
                   "\ninner=3D\n--b--\n"),
       {"outer\n", "inner=\n"},
       {2, 1, 0, 0, 0, 0}},
      {"a digest's members are messages",
       message("multipart/digest; boundary=d",
               "--d\n\nSubject: one\n\nfirst\n--d\n\nSubject: two\n\nsecond\n--d--\n"),
       {"first\n", "second\n"},
       {3, 0, 0, 0, 0, 0}},
      {"quoted-printable saved decoded is read as it stands",
       message("text/plain", "good=3D\n" + std::string(80, 'x') + "\nafter=3D\n", qp),
       {"good=3D\n" + std::string(80, 'x') + "\nafter=3D\n"},
       {1, 0, 0, 0, 0, 1}},
      {"base64 saved decoded is read as it stands",
       message("text/plain", "'>>> Start of page 1.\ntext\n", b64),
       {"'>>> Start of page 1.\ntext\n"},
       {1, 0, 0, 0, 0, 1}},
      {"a header ended without its empty line",
       kFrom + "Subject: s\nbody at once\n",
       {"body at once\n"},
       {1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Read r = readOf(c.input);
    EXPECT_EQ(r.parts, c.parts) << c.name;
    EXPECT_EQ(r.mail.counts, c.counts) << c.name;
  }
}

// Builds 23 multiparts, b0 to b22, one inside another. The reader must pass over the deep ones yet
// still know b0's boundary, or "shallow" would be lost with them.
TEST(MailReader, PartsNestedTooDeepArePassedOverAndCounted) {
  std::string body;
  std::string closing;
  for (int depth = 1; depth <= 22; ++depth) {
    const std::string b = "b" + std::to_string(depth);
    // Each round opens a part of the multipart one level up and declares the next boundary: round
    // 2 writes "--b1" and a header naming b2.
    body += "--" + (depth == 1 ? std::string("b0") : "b" + std::to_string(depth - 1)) +
            "\nContent-Type: multipart/mixed; boundary=" + b + "\n\n";
    // Put in front, so that the innermost multipart closes first: after round 2 the text is
    // "--b2--" and then "--b1--".
    closing = "--" + b + "--\n" + closing;
  }
  body += "--b22\n\ntoo deep\n" + closing + "--b0\n\nshallow\n--b0--\n";
  const Read r = readOf(message("multipart/mixed; boundary=b0", body));
  EXPECT_EQ(r.parts, (std::vector<std::string>{"shallow\n"}));
  // The subtree passed over counts once, not once for each level in it.
  EXPECT_EQ(r.mail.counts.notDecoded, 1);
}

// The first line has 71 characters before its CR LF against a buffer of 16, so it cannot come
// whole; the last has no line end.
TEST(MailReader, LinesLongerThanTheBufferComeInPiecesAndKeepEveryByte) {
  std::string input = "a line longer than the buffer: " + std::string(40, 'x') + "\r\nend";
  MemoryFileSystem fs;
  fs.writeFile("in", input);
  std::unique_ptr<File> file = fs.openRead("in");
  MailLines lines(*file, 16);
  LinePiece piece;
  std::string joined;
  std::vector<int64_t> lineNumbers;
  while (lines.next(piece)) {
    // A piece must begin where the bytes joined so far end, which rules out gaps and overlaps.
    EXPECT_EQ(piece.offset, static_cast<int64_t>(joined.size()));
    joined += std::string(piece.text) + std::string(piece.end);
    if (piece.lineStart) lineNumbers.push_back(piece.line);
  }
  EXPECT_EQ(joined, input);
  EXPECT_EQ(lineNumbers, (std::vector<int64_t>{1, 2}));
}

TEST(MailReader, PassingOverLinesMeetsTheLinesThatReadingEveryLineMeets) {
  // Lines of random first bytes and line ends, passed over by two rules: the lines passed
  // over are exactly those that begin with none of the marked bytes and are no empty line
  // before a line that begins with a byte marked to stop after one, and the lines given
  // after them are where reading every line finds them, with the same numbers.
  uint32_t seed = 7;
  // Takes the high 16 bits, since the low bits of such a generator repeat after short periods. The
  // unsigned arithmetic wraps, which is defined.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::string input;
  struct Line {
    int64_t offset;
    int64_t number;
  };
  std::vector<Line> starts;
  // Four of the nine bytes are line ends, so about four lines in nine are empty. Such a byte is
  // not written itself; it only leaves the line without text.
  const std::string firstBytes = "F>-xa\r\n\r\n";
  for (int n = 1; input.size() < 20000; ++n) {
    starts.push_back({static_cast<int64_t>(input.size()), n});
    const char first = firstBytes[next() % firstBytes.size()];
    if (first != '\r' && first != '\n')
      input += std::string(1, first) + std::string(next() % 90, 'y');
    // One value in eight gives a lone CR, three give LF and four CR LF. An empty line after a lone
    // CR takes CR LF in place of LF, so the line numbers in starts stay true.
    const unsigned end = next() % 8;
    // An empty line that ends in LF after a CR alone would make the two one CR LF.
    const bool afterCr =
        input.ends_with('\r') && starts.back().offset == static_cast<int64_t>(input.size());
    input += end == 0 ? "\r" : end < 4 && !afterCr ? "\n" : "\r\n";
  }
  starts.push_back({static_cast<int64_t>(input.size()), 0});  // the end, for the last line
  const auto isEmpty = [&](std::size_t i) {
    const char c = input[static_cast<std::size_t>(starts[i].offset)];
    return c == '\r' || c == '\n';
  };
  // The first argument marks bytes that stop the skip at a line beginning with them; the second
  // marks bytes that stop it at an empty line before such a line. The two rules cover F in each
  // role.
  for (const SkipRule& rule : {SkipRule(">-", "F"), SkipRule("F>-", "")}) {
    MemoryFileSystem fs;
    fs.writeFile("in", input);
    std::unique_ptr<File> file = fs.openRead("in");
    // The input of some 20000 bytes needs several fillings of this buffer, while a line has at
    // most 92 bytes (1 + 89 + 2), so next gives each one whole.
    MailLines lines(*file, 4096);
    LinePiece piece;
    std::size_t at = 0;  // the next entry of starts
    for (;;) {
      // May return nothing; next then takes the line at hand, so the loop still moves on.
      const std::string_view passed = lines.skipLines(rule);
      // Walks the lines that lie before the new offset, which are those just passed. The first
      // condition keeps the closing entry out, as it has no first byte.
      while (at + 1 < starts.size() && starts[at].offset < lines.offset()) {
        EXPECT_FALSE(rule.stopsAt(input[static_cast<std::size_t>(starts[at].offset)]))
            << "line " << starts[at].number << " was passed over";
        // The bound at + 2 makes sure that a real line follows the empty one, not the closing
        // entry.
        EXPECT_FALSE(isEmpty(at) && at + 2 < starts.size() &&
                     rule.stopsAfterEmpty(input[static_cast<std::size_t>(starts[at + 1].offset)]))
            << "empty line " << starts[at].number << " was passed over";
        ++at;
      }
      // The bytes returned must end exactly at the current offset: at offset 500, 120 bytes passed
      // are those from 380 to 499.
      EXPECT_EQ(passed,
                std::string_view(input).substr(lines.offset() - passed.size(), passed.size()));
      if (!lines.next(piece)) break;
      ASSERT_LT(at + 1, starts.size());
      EXPECT_EQ(piece.offset, starts[at].offset);
      EXPECT_EQ(piece.line, starts[at].number);
      ++at;
    }
    // Only the closing entry is left, so no line was missed at the end of the input.
    EXPECT_EQ(at + 1, starts.size());
  }
}

// Passing over many bytes at a time ends short of the buffer's end, inside a line: the lines
// passed end at a line start all the same, so that a marked byte inside that line ("-" here)
// never begins a line of its own.
TEST(MailReader, AQuotedPrintableBodyDecodesAsItsLinesDoOneByOne) {
  // Lines that decode to themselves, which are passed over many at a time, among lines to
  // decode ("=3D", soft breaks, blanks a transport added, an "=" at a line's start) and
  // empty lines, with CR LF and LF ends, over several buffers: the body decodes as its
  // lines do one by one.
  uint32_t seed = 11;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const std::vector<std::string> kinds = {
      "plain words",        "a=3Db",        "soft break=", "blanks  ", "=41t the start", "",
      std::string(78, 'x'), "From the top", "- a dash"};
  std::string body;
  std::string expected;
  while (body.size() < 200000) {
    // With up to 19 letters in front, "From the top", "- a dash" and "=41t the start" begin a line
    // only when the number drawn is 0; otherwise the same text stands inside a line.
    const std::string line = std::string(next() % 20, 'y') + kinds[next() % kinds.size()];
    const std::string end = next() % 3 == 0 ? "\n" : "\r\n";
    // Only the kind of 78 characters can go over, and it stays only with no letter before it.
    if (line.size() > 78) continue;  // over the length the encoding allows
    body += line + end;
    std::string decoded;
    const QuotedPrintableLine qp = decodeQuotedPrintableLine(line, decoded);
    // A soft break swallows its line end, so "soft break=" runs on into whatever the next line
    // decodes to.
    expected += decoded + (qp.softBreak ? "" : end);
  }
  const Read r = readOf(kFrom +
                        "Content-Type: text/plain\nContent-Transfer-Encoding: "
                        "quoted-printable\n\n" +
                        body);
  // Also shows that "From the top" after an empty line did not split the mailbox, as it has no
  // date.
  ASSERT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.parts[0], expected);
  EXPECT_EQ(r.mail.counts.quotedPrintable, 1);
  // Were one line found invalid, the whole body would be given undecoded and counted here.
  EXPECT_EQ(r.mail.counts.notDecoded, 0);
}

// The skip starts at offset 2, after "x" and its LF, and the "-" lies 96 bytes further on, a
// multiple of 16 and 32. A skip that halted there would take "-b" for a line and stop at its
// marked byte.
TEST(MailLines, PassingOverEndsAtALineStart) {
  const std::string second = std::string(96, 'a') + "-b\n";
  MemoryFileSystem fs;
  fs.writeFile("in", "x\n" + second + "c");
  std::unique_ptr<File> file = fs.openRead("in");
  MailLines lines(*file, 4096);
  LinePiece piece;
  ASSERT_TRUE(lines.next(piece));
  EXPECT_EQ(lines.skipLines(SkipRule("F>-", "F")), second);
  ASSERT_TRUE(lines.next(piece));
  // The last line is not passed over although no rule marks "c": it has no line end. Its number 3
  // shows that the line passed over was counted.
  EXPECT_EQ(piece.text, "c");
  EXPECT_EQ(piece.line, 3);
}

}  // namespace
}  // namespace tavrin

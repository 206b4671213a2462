// The fixtures that Python's email and mailbox packages made from real pages
// (tests/fixtures/mail/make_mail_fixtures.py): whatever the encoding and the way they were
// saved, the decoded parts hold every page, in order, line by line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mail/mail_reader.h"
#include "support/memory_file_system.h"
#include "support/process_runner.h"

namespace tavrin {
namespace {

using testing::MemoryFileSystem;

std::string fixture(const std::string& name) {
  std::ifstream in(testing::sourceDir() + "/tests/fixtures/mail/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bytes with every CR LF made LF: the readers of pages take any line end.
std::string withLf(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

TEST(MailFixtures, EveryEncodingAndEveryWayOfSavingGivesThePagesBack) {
  const std::vector<std::string> field = {"FIELD1.TV", "FIELD2.TV", "FIELD3.TV", "FIELD4.TV"};
  const std::vector<std::string> tiny = {"TINY1.BAS", "TINY2.BAS"};
  for (const std::string label : {"field", "tiny"}) {
    for (const std::string form :
         {"-as-sent.mbox", "-quoted-printable.mbox", "-base64.mbox", "-flowed.mbox",
          "-flowed-delsp.mbox", "-maildir-joined.txt", "-attached.eml"}) {
      const std::string name = label + form;
      MemoryFileSystem fs;
      fs.writeFile("in", fixture(name));
      std::unique_ptr<File> input = fs.openRead("in");
      MailText mail = readMail(fs, *input);
      ASSERT_TRUE(mail.isMail) << name;
      EXPECT_EQ(mail.counts.notDecoded, 0) << name;
      std::string text;
      for (const MailPart& p : mail.parts) {
        std::string bytes(static_cast<std::size_t>(p.end - p.begin), '\0');
        mail.text(*input).readAt(bytes.data(), bytes.size(), p.begin);
        text += withLf(bytes);
      }
      std::size_t at = 0;
      for (const std::string& page : label == std::string("field") ? field : tiny) {
        const std::string lines = withLf(fixture("pages/" + page));
        const std::size_t found = text.find(lines, at);
        EXPECT_NE(found, std::string::npos) << name << ": " << page;
        if (found != std::string::npos) at = found + lines.size();
      }
      const bool attached = form == std::string("-attached.eml");
      EXPECT_EQ(mail.counts.messages, attached ? 1 : label == std::string("field") ? 4 : 2) << name;
    }
  }
}

}  // namespace
}  // namespace tavrin

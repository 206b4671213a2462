/*
 * Runs whole texts through FlowedText, one line at a time, and compares all that it appended to
 * the output with the text expected. The cases stand in one table, so a new one is a new row.
 */
#include "mail/flowed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// The lines of text (each ends in LF) through a FlowedText.
std::string unflow(const std::string& text, bool delSp) {
  FlowedText flow(delSp);
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    // A last line without an LF is handed over with an empty line end, so "one \ntwo " comes out
    // as "one two " with no LF added.
    if (lf == std::string::npos) {
      flow.take(std::string_view(text).substr(start), "", out);
      break;
    }
    flow.take(std::string_view(text).substr(start, lf - start), "\n", out);
    start = lf + 1;
  }
  // Without this call a last line that ends in a blank would stay pending in flow and be missing
  // from out.
  flow.finish(out);
  return out;
}

TEST(FlowedText, UndoesStuffingAndSoftBreaks) {
  struct Case {
    std::string name;
    std::string sent;
    bool delSp;
    std::string fixed;
  };
  const std::vector<Case> cases = {
      {"stuffed lines", "  indented\n From here\nplain\n", false, " indented\nFrom here\nplain\n"},
      {"soft breaks joined", "one \ntwo \nthree\nfour\n", false, "one two three\nfour\n"},
      {"DelSp takes the blank before the break", "one \ntwo \nthree\n", true, "onetwothree\n"},
      {"a stuffed continuation", "one \n two\n", false, "one two\n"},
      {"quote depths are not joined", "> one \n>> two \n>> three\nfour\n", false,
       "> one \n>> two three\nfour\n"},
      {"quoted lines joined at the same depth", "> one \n> two\n", false, "> one two\n"},
      {"the signature separator is fixed", "text \n-- \nname\n", false, "text \n-- \nname\n"},
      {"a continuation line ends a page",
       "last text line\n'>>> Continued on page 2 \n\nFrom: next\n", false,
       "last text line\n'>>> Continued on page 2 \n\nFrom: next\n"},
      {"a continuation line is never joined to the line before",
       "blank mark \n'>>> Continued on page 2 \nmore\n", false,
       "blank mark \n'>>> Continued on page 2 \nmore\n"},
      {"the text ends at a soft break", "one \ntwo ", false, "one two "},
  };
  // The name tells which row failed, since every row is checked by this one statement.
  for (const Case& c : cases) EXPECT_EQ(unflow(c.sent, c.delSp), c.fixed) << c.name;
}

}  // namespace
}  // namespace tavrin

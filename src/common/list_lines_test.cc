#include "common/list_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// The items of the lines, read back as a script would: each line's lead taken off, and the
// comma or the tail at its end.
std::vector<std::string> itemsOf(const std::vector<std::string>& lines, std::string_view lead,
                                 std::string_view tail) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    line.remove_prefix(lead.size());
    line.remove_suffix(i + 1 < lines.size() ? 1 : tail.size());
    for (std::size_t at = 0;;) {
      const std::size_t comma = line.find(", ", at);
      items.emplace_back(line.substr(at, comma - at));
      if (comma == std::string_view::npos) break;
      at = comma + 2;
    }
  }
  return items;
}

TEST(ListLines, ListsOfEveryLengthAroundARowStayWholeAndUnderEightyColumns) {
  struct Case {
    std::string lead, tail;
    std::size_t itemLength;
  };
  const std::vector<Case> cases = {
      {"Missing: pages ", ".", 1},
      {"Missing: pages ", ".", 3},
      {"Given twice: pages ", "; the first copies were used.", 2},
      {"Given twice: pages ", "; the first copies were used.", 11},  // "123 to 4567"
  };
  for (const Case& c : cases) {
    for (std::size_t count = 1; count <= 60; ++count) {
      SCOPED_TRACE(c.lead + std::to_string(c.itemLength) + " x " + std::to_string(count));
      std::vector<std::string> items;
      for (std::size_t i = 0; i < count; ++i) {
        items.push_back(std::string(c.itemLength - 1, '1') + std::to_string(i % 10));
      }
      const std::vector<std::string> lines = listLines(c.lead, items, c.tail);
      std::size_t oneLine = c.lead.size() + count * c.itemLength + (count - 1) * 2 + c.tail.size();
      // One line exactly when the whole list fits in 80 columns.
      EXPECT_EQ(lines.size() == 1, oneLine <= kReportColumns);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kReportColumns) << lines[i];
        EXPECT_EQ(lines[i].rfind(c.lead, 0), 0u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(i + 1 < lines.size() ? std::string(",") : c.tail));
        // A line is no shorter than it must be: the next line's first item did not fit.
        if (i + 1 < lines.size()) {
          const std::size_t next = lines[i + 1].find_first_of(",.;", c.lead.size());
          const std::size_t firstOfNext = next - c.lead.size();
          const bool lastOfAll =
              i + 2 == lines.size() && lines[i + 1].find(", ") == std::string::npos;
          const std::size_t after = lastOfAll ? c.tail.size() : 1;
          EXPECT_GT(lines[i].size() - 1 + 2 + firstOfNext + after, kReportColumns) << lines[i];
        }
      }
      EXPECT_EQ(itemsOf(lines, c.lead, c.tail), items);
    }
  }
}

TEST(ListLines, AnItemLongerThanARowStandsAlone) {
  const std::string longName(90, 'x');
  EXPECT_EQ(
      listLines("Left out: ", {"a", longName, "b"}, "."),
      (std::vector<std::string>{"Left out: a,", "Left out: " + longName + ",", "Left out: b."}));
}

}  // namespace
}  // namespace tavrin

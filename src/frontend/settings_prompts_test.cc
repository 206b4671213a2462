/*
 * Runs the settings dialogue on a virtual screen with scripted keys, then compares the returned
 * mode, the stored settings and the screen itself. The Dialogue constructor plays the whole
 * exchange, so a test only inspects what is left afterwards. Row numbers follow the order of the
 * prompts: recommendation on 1, format on 2, prefix on 3, an empty row 4, and the numeric prompts
 * from row 5, where the tab width comes first if the wrapper was chosen.
 */
#include "frontend/settings_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

// One run of the dialogue with the answers typed in order, each ended by Enter.
struct Dialogue {
  // All keys are queued and the default prefix is set before askRunSettings is called, because the
  // call reads both and returns only when the dialogue is over.
  Dialogue(Mode recommended, int64_t length, const std::vector<std::string>& answers,
           std::string defaultPrefix = "ARCHIV")
      : console(25, nullptr, &keys) {
    for (const std::string& answer : answers) keys.type(answer + "\r");
    settings.defaultPrefix = std::move(defaultPrefix);
    mode = askRunSettings(console, recommended, length, settings);
  }
  std::string row(int r) const { return console.screen().rowText(r); }
  // Declared before console, which holds a pointer to it: members are built in this order and
  // destroyed in reverse, so the keys outlive the console.
  ScriptedKeys keys;
  Console console;
  RunSettings settings;
  std::optional<Mode> mode;
};

TEST(SettingsPrompts, ScriptDefaultsAsAPersonSeesThem) {
  Dialogue d(Mode::EncodeBinary, 10000, {"", "", "", ""});
  ASSERT_EQ(d.mode, Mode::EncodeBinary);
  EXPECT_EQ(d.row(1), "I recommend using the binary script (Y) on this file.");
  EXPECT_EQ(d.row(2), "Which format [Y]? Y");
  EXPECT_EQ(d.row(3), "What is the destination prefix (max. 6 chars.) [ARCHIV]? ARCHIV");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.row(5), "Page length [85]? 85");
  EXPECT_EQ(d.row(6), "Lines to reserve on first message [5]? 5");
  EXPECT_TRUE(d.console.screen().rowIsBlank(7));
  EXPECT_EQ(d.settings.prefix, "ARCHIV");
  EXPECT_EQ(d.settings.pageLength, 85);
  EXPECT_EQ(d.settings.reservedLines, 5);
  // The script branch is the one that stores the input's length; the wrapper leaves it alone.
  EXPECT_EQ(d.settings.inputLength, 10000);
  EXPECT_FALSE(d.console.screen().cursorVisible);
  // Writing the last default over its answer ends with a new line, which puts the cursor on the
  // row below the final prompt.
  EXPECT_EQ(d.console.cursorRow(), 7);

  const ScreenModel& s = d.console.screen();
  EXPECT_EQ(s.at(1, 1).fg, 15);   // "I recommend..."
  EXPECT_EQ(s.at(1, 23).fg, 13);  // "binary script (Y)"
  EXPECT_EQ(s.at(1, 39).fg, 13);
  EXPECT_EQ(s.at(1, 40).fg, 15);  // " on this file."
  EXPECT_EQ(s.at(2, 1).fg, 14);
  // The first column of each answer, and the second digit of 85 as well. For the prefix, the
  // column is 52 plus the length of the default: 52 + 6 = 58.
  for (auto [row, column] : {std::pair{2, 19}, {3, 58}, {5, 19}, {5, 20}, {6, 40}}) {
    EXPECT_EQ(s.at(row, column).fg, 7) << row << "," << column;
  }
}

TEST(SettingsPrompts, WrapperAsksTheTabWidthAfterTheEmptyRow) {
  // 30000 bytes is above the script limit, but the limit is tested only once a script has been
  // chosen.
  Dialogue d(Mode::WrapMessage, 30000, {"", "ab", "", "", ""});
  ASSERT_EQ(d.mode, Mode::WrapMessage);
  EXPECT_EQ(d.row(1), "I recommend using the message wrapper (N) on this file.");
  EXPECT_EQ(d.row(2), "Which format [N]? N");
  // A typed prefix is taken in upper case but stays on the screen as typed.
  EXPECT_EQ(d.row(3), "What is the destination prefix (max. 6 chars.) [ARCHIV]? ab");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.row(5), "Expand tabs to how many spaces [4]? 4");
  // The default is written from column 36 as a blank, the digit and a blank, so the 4 lands on
  // column 37, where a typed digit would stand.
  EXPECT_EQ(d.console.screen().at(5, 37).ch, '4');
  EXPECT_EQ(d.row(6), "Page length [85]? 85");
  EXPECT_EQ(d.row(7), "Lines to reserve on first message [5]? 5");
  EXPECT_EQ(d.settings.prefix, "AB");
  EXPECT_EQ(d.settings.tabWidth, 4);
  EXPECT_EQ(d.settings.inputLength, 0);
}

TEST(SettingsPrompts, FormatAnswerIsTakenOrReplacedAndAlwaysReshown) {
  struct Case {
    Mode recommended;
    std::string typed;
    std::string shown;
    Mode mode;
  };
  // An answer other than y or n falls back to the recommendation, so "x" gives Y or N depending on
  // the input's class.
  for (const Case& c : std::vector<Case>{
           {Mode::EncodeBinary, "", "Y", Mode::EncodeBinary},
           {Mode::WrapMessage, "y", "Y", Mode::EncodeBinary},
           {Mode::EncodeBinary, "n", "N", Mode::WrapMessage},
           {Mode::EncodeBinary, "x", "Y", Mode::EncodeBinary},
           {Mode::WrapMessage, "x", "N", Mode::WrapMessage},
           {Mode::WrapMessage, "", "N", Mode::WrapMessage},
       }) {
    // Only the format prompt has a typed answer; the checks look no further than the mode and row
    // 2.
    Dialogue d(c.recommended, 100, {c.typed});
    EXPECT_EQ(d.mode, c.mode) << c.typed;
    const std::string letter = c.recommended == Mode::EncodeBinary ? "Y" : "N";
    EXPECT_EQ(d.row(2), "Which format [" + letter + "]? " + c.shown) << c.typed;
  }
}

TEST(SettingsPrompts, ScriptsAbove24000BytesAreRefusedBeforeThePrefix) {
  struct Case {
    Mode recommended;
    int64_t length;
    std::string answer;
    std::optional<Mode> mode;
  };
  // The limit is inclusive: 24000 bytes pass and 24001 are refused. It also holds when the user
  // picks the script against the recommendation.
  for (const Case& c : std::vector<Case>{
           {Mode::EncodeBinary, 24000, "", Mode::EncodeBinary},
           {Mode::EncodeBinary, 24001, "", std::nullopt},
           {Mode::WrapMessage, 30000, "y", std::nullopt},
           {Mode::WrapMessage, 30000, "n", Mode::WrapMessage},
       }) {
    Dialogue d(c.recommended, c.length, {c.answer});
    EXPECT_EQ(d.mode, c.mode) << c.length << " " << c.answer;
    // An accepted input goes on to the prefix prompt, so the rows checked below exist in this form
    // only after a refusal.
    if (c.mode) continue;
    // An empty line is written before the refusal, which therefore stands on row 4.
    EXPECT_EQ(d.row(3), "");
    EXPECT_EQ(d.row(4), "Sorry -- Tavrin! doesn't support huge scripts yet.");
    EXPECT_EQ(d.console.screen().at(4, 1).fg, 7);
    EXPECT_TRUE(d.console.screen().rowIsBlank(5));
    // The format answer and its Enter were the only keys, and both have been read.
    EXPECT_EQ(d.keys.pending(), 0u);
  }
}

TEST(SettingsPrompts, EmptyPrefixTakesTheDefaultEvenWhenEmpty) {
  // The default is itself empty, so replacing the empty answer changes nothing and the prompt
  // shows empty brackets.
  Dialogue d(Mode::EncodeBinary, 10, {"", ""}, "");
  EXPECT_EQ(d.settings.prefix, "");
  EXPECT_EQ(d.row(3), "What is the destination prefix (max. 6 chars.) []?");
  EXPECT_EQ(d.row(4), "");
  EXPECT_EQ(d.row(5), "Page length [85]? 85");

  Dialogue r(Mode::EncodeBinary, 10, {"", ""}, "READ");
  EXPECT_EQ(r.settings.prefix, "READ");
  EXPECT_EQ(r.row(3), "What is the destination prefix (max. 6 chars.) [READ]? READ");
  // The first letter of READ, at 52 + 4 = 56: the answer column moves with the length of the
  // default shown in the brackets.
  EXPECT_EQ(r.console.screen().at(3, 56).fg, 7);
}

// Each numeric answer, its value, and its row as left on the screen.
TEST(SettingsPrompts, NumericFieldsHaveTheirOwnThresholds) {
  // The order matters: the values 0, 1 and 2 are added to 5 to find the prompt's row.
  enum Field { Tab, Page, Reserved };
  struct Case {
    Field field;
    std::string typed;
    int value;
    std::string row;
  };
  const std::string tab = "Expand tabs to how many spaces [4]? ";
  const std::string page = "Page length [85]? ";
  const std::string reserved = "Lines to reserve on first message [5]? ";
  // Below 1 for the tab width, below 5 for the page length and below 0 for the reserved lines, the
  // default applies. So text that reads as 0 is replaced for tabs ("x" gives 4) but kept for
  // reserved lines ("ab" gives 0). A replaced page length is overwritten with "85" and a blank,
  // which also clears the third character of "-99".
  for (const Case& c : std::vector<Case>{
           {Tab, "0", 0, tab + "0"},  // the answer 0 itself keeps tabs
           {Tab, "", 4, tab + "4"},
           {Tab, "x", 4, tab + "4"},
           {Tab, "-", 4, tab + "4"},
           {Tab, "9", 9, tab + "9"},
           {Tab, "1", 1, tab + "1"},
           {Page, "", 85, page + "85"},
           {Page, "4", 85, page + "85"},
           {Page, "-99", 85, page + "85"},
           {Page, "4.5", 85, page + "85"},  // rounds to 4, half to even
           {Page, "5", 5, page + "5"},
           {Page, "999", 999, page + "999"},
           {Page, "1E2", 100, page + "1E2"},
           // Readings that fail take the default like a value below the threshold.
           {Page, "4e4", 85, page + "85"},  // past 16 bits
           {Page, "1e9", 85, page + "85"},
           {Page, "1.%", 85, page + "85"},  // a type character that does not fit
           {Reserved, "", 5, reserved + "5"},
           {Reserved, "-1", 5, reserved + "5"},
           {Reserved, "0", 0, reserved + "0"},
           {Reserved, "ab", 0, reserved + "ab"},
           {Reserved, "99", 99, reserved + "99"},
       }) {
    // "n" selects the wrapper, the only mode that asks for the tab width, and the empty prefix
    // takes its default. Of the three numeric answers, only the one under test is typed.
    std::vector<std::string> answers = {"n", "", c.field == Tab ? c.typed : "",
                                        c.field == Page ? c.typed : "",
                                        c.field == Reserved ? c.typed : ""};
    Dialogue d(Mode::WrapMessage, 100, answers);
    const int value = c.field == Tab    ? d.settings.tabWidth
                      : c.field == Page ? d.settings.pageLength
                                        : d.settings.reservedLines;
    EXPECT_EQ(value, c.value) << c.typed;
    // An accepted answer stays as typed, so "1E2" remains on the screen while the setting holds
    // 100.
    EXPECT_EQ(d.row(5 + c.field), c.row) << c.typed;
  }
}

}  // namespace
}  // namespace tavrin

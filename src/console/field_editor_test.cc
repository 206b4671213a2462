/*
 * Drives the field editor with scripted keys and checks both the answer it returns and the screen
 * model it leaves behind. Queued keys pass through a wrapper that copies the screen at each wait,
 * so a test can look at the state between two keys as well as the final one. Keys have to be
 * queued before the edit starts, because a script that has run out answers Enter and ends it. The
 * tables of cases build a fresh console for each case, so no text, colour or cursor position
 * carries over.
 */
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

// The prompt is 30 characters long, trailing blank included; the widths and columns expected below
// are worked out from that.
constexpr std::string_view kNamePrompt = "Input filename (text/binary)? ";
// The explicit length 2 is needed because each literal starts with a zero byte, at which a plain
// C-string constructor would stop and give an empty key. The second byte is the scan code: 'H' is
// 72, kScanUp.
const std::string kUp("\0H", 2), kLeft("\0K", 2), kF1("\0;", 2), kDelete("\0S", 2);

// Scripted keys that keep a copy of the screen as it stands at every wait.
struct WatchedKeys : KeySource {
  std::string poll() override { return script.poll(); }
  // The copy is taken before the key is handed out, so seen[i] shows the effect of the first i
  // keys and not yet of key i, counting from 0.
  std::string wait() override {
    seen.push_back(console->screen());
    return script.wait();
  }
  void discard() override { script.discard(); }
  bool isTerminal() const override { return false; }
  ScriptedKeys script;
  // Not owned; it has to be set before the first wait, which dereferences it.
  const Console* console = nullptr;
  std::vector<ScreenModel> seen;
};

// Ties a console to its watched keys. The two point at each other, so watched is declared first to
// exist when the console's constructor gets its address, and the pointer back is filled in only in
// the body.
struct Edit {
  explicit Edit(std::initializer_list<std::string> keys) : console(25, nullptr, &watched) {
    watched.console = &console;
    for (const std::string& key : keys) watched.script.press(key);
  }
  // Leaves the capacity at its default 0, which editField raises to the width, so answers through
  // here cannot outgrow the field.
  std::string run(std::string_view prompt, int width) { return editField(console, prompt, width); }
  WatchedKeys watched;
  Console console;
};

// Splits by bytes, not characters: a three-byte UTF-8 character becomes three keys, which is how
// piped text reaches the editor.
std::vector<std::string> eachChar(std::string_view text) {
  std::vector<std::string> keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> eachCharThenEnter(std::string_view text) {
  std::vector<std::string> keys = eachChar(text);
  keys.emplace_back("\r");
  return keys;
}

std::pair<int, int> cursorOf(const Console& console) {
  return {console.cursorRow(), console.cursorColumn()};
}

bool sameScreen(const ScreenModel& a, const ScreenModel& b) {
  return a.cells == b.cells && a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.cursorVisible == b.cursorVisible;
}

// From column 1 the automatic width is 80 - 1 - 30 = 49, so the answer fills columns 31 to 79 and
// the 50th key is refused.
TEST(FieldEditor, AutomaticWidthStopsTheNamePromptAtColumn79) {
  Edit edit{};
  for (int i = 0; i < 50; ++i) edit.watched.script.press(std::string(1, 'a' + i % 26));
  // No Enter is queued: after the 50 letters the empty script answers it, which makes 51 waits in
  // all.
  const std::string answer = edit.run(kNamePrompt, 0);

  ASSERT_EQ(answer.size(), 49u);
  // The last letter kept has index 48, and 48 % 26 = 22 gives 'w'.
  EXPECT_EQ(answer.back(), 'a' + 48 % 26);
  const ScreenModel& screen = edit.console.screen();
  EXPECT_EQ(screen.rowText(1), std::string(kNamePrompt) + answer);
  EXPECT_EQ(screen.at(1, 79).ch, answer.back());
  EXPECT_EQ(screen.at(1, 1).fg, kPromptColor);
  EXPECT_EQ(screen.at(1, 30).fg, kPromptColor);
  EXPECT_EQ(screen.at(1, 31).fg, kAnswerColor);
  EXPECT_EQ(screen.at(1, 79).fg, kAnswerColor);

  // The waits before the 50th key and before the closing Enter see the same screen, with
  // the cursor in column 80.
  ASSERT_EQ(edit.watched.seen.size(), 51u);
  const ScreenModel& before = edit.watched.seen[49];
  EXPECT_EQ(before.cursorColumn, 80);
  EXPECT_TRUE(before.cursorVisible);
  EXPECT_TRUE(sameScreen(before, edit.watched.seen[50]));
}

// Starting in column 11 leaves 80 - 11 - 30 = 39 characters, so six of the 45 keys are refused.
// The width of -1 asks for the automatic one just as 0 does.
TEST(FieldEditor, AutomaticWidthCountsFromThePromptsColumn) {
  Edit edit{};
  for (int i = 0; i < 45; ++i) edit.watched.script.press("x");
  edit.console.locate(4, 11);
  EXPECT_EQ(edit.run(kNamePrompt, -1), std::string(39, 'x'));
}

TEST(FieldEditor, KeysAndTheAnswersTheyGive) {
  const std::string bs = "\b", esc = "\x1b", del = "\x7f";
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int width;
    std::string answer;
    std::string field;  // what the row shows after the prompt, trailing blanks trimmed
  };
  // In the two cases where Esc ends the edit, the "z" queued after it would show up in the answer
  // if the loop went on. The blanks case tells the two results apart: the returned answer is
  // trimmed, while the row keeps the leading blanks as typed.
  const std::vector<Case> cases = {
      {"Enter on an empty field", {"\r"}, 6, "", ""},
      {"backspace removes the last character", {"a", "b", "c", bs, bs, "x", "\r"}, 6, "ax", "ax"},
      {"backspace on an empty field", {bs, bs, "q", "\r"}, 6, "q", "q"},
      {"blanks are trimmed at both ends only", eachChar("  a b  \r"), 10, "a b", "  a b"},
      {"tab and other control codes insert nothing", eachChar("a\tb\x01\x07\n\r"), 6, "ab", "ab"},
      {"keys without a character code are ignored",
       {"a", kUp, kLeft, kF1, kDelete, "b", "\r"},
       6,
       "ab",
       "ab"},
      {"127 and codes from 128 are characters",
       {del, "\xC8", "\xFF", "\r"},
       6,
       "\x7f\xC8\xFF",
       "\x7f\xC8\xFF"},
      {"a full field ignores more characters", eachChar("1234567\r"), 6, "123456", "123456"},
      {"width 1 ignores a second character", {"a", "b", "\r"}, 1, "a", "a"},
      {"width 1: backspace then a new character replaces", {"a", bs, "b", "\r"}, 1, "b", "b"},
      {"Esc empties the field and typing goes on", {"a", "b", "c", esc, "d", "\r"}, 6, "d", "d"},
      {"Esc on an emptied field ends it", {"a", "b", esc, esc, "z", "\r"}, 6, "", ""},
      {"Esc with nothing typed ends it", {esc, "z", "\r"}, 6, "", ""},
  };
  for (const Case& c : cases) {
    Edit edit{};
    for (const std::string& key : c.keys) edit.watched.script.press(key);
    edit.console.locate(3, 1);
    EXPECT_EQ(edit.run("Name? ", c.width), c.answer) << c.what;
    const std::string row = edit.console.screen().rowText(3);
    // The row text comes without trailing blanks, so an empty field also loses the blank that ends
    // the prompt; it is put back only when something follows.
    EXPECT_EQ(row, "Name?" + (c.field.empty() ? "" : " " + c.field)) << c.what;
    EXPECT_EQ(cursorOf(edit.console), (std::pair{4, 1})) << c.what;
    EXPECT_TRUE(edit.console.screen().cursorVisible) << c.what;
    EXPECT_EQ(edit.console.foreground(), kAnswerColor) << c.what;
  }
}

// In a UTF-8 locale the answer is the typed UTF-8 text, its width counts characters, and
// the field shows each character as its code-page-437 glyph or "?".
TEST(FieldEditor, Utf8AnswersCountCharacters) {
  const std::string bs = "\b";
  const std::string ae = "\xC3\xA4", oe = "\xC3\xB6", sz = "\xC3\x9F", euro = "\xE2\x82\xAC";
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int width;
    std::string answer;
    std::string cells;  // the field's cells
  };
  // Literals such as "a\xE2\x82" "b" are split because a hex escape takes in every hex digit after
  // it, and 'a' and 'b' are hex digits. In the unfinished case the two bytes of the cut character
  // count as one character each, so with "a" and "b" they exactly fill the width of 4.
  const std::vector<Case> cases = {
      {"a full field of two-byte characters",
       {ae, oe, ae, oe, ae, oe, sz, "\r"},
       6,
       ae + oe + ae + oe + ae + oe,
       "\x84\x94\x84\x94\x84\x94"},
      {"backspace takes a whole character", {"x", euro, bs, sz, "\r"}, 6, "x" + sz, "x\xE1"},
      {"a character code page 437 lacks is shown as ?",
       {euro, "\xF0\x9F\x98\x80", "\r"},
       2,
       euro + "\xF0\x9F\x98\x80",
       "??"},
      // Piped text arrives byte by byte: a byte that completes a character takes no room.
      {"bytes one at a time",
       {"c", "a", "f", "\xC3", "\xA9", "s", "\r"},
       4,
       "caf\xC3\xA9",
       "caf\x82"},
      {"a character that does not fit, byte by byte, is refused whole",
       eachCharThenEnter(euro + euro + euro + euro + euro + euro + euro), 6,
       euro + euro + euro + euro + euro + euro, "??????"},
      {"a character left unfinished is its bytes",
       {"a", "\xE2", "\x82", "b", "\r"},
       4,
       "a\xE2\x82"
       "b",
       "a\xE2\x82"
       "b"},
      {"an invalid byte is a character shown as its glyph",
       {"\xFF", "a", "\r"},
       2,
       "\xFF"
       "a",
       "\xFF"
       "a"},
  };
  for (const Case& c : cases) {
    Edit edit{};
    // Has to come before the run, since editField reads the mode once at its start.
    edit.console.setUtf8Text(true);
    for (const std::string& key : c.keys) edit.watched.script.press(key);
    edit.console.locate(3, 1);
    EXPECT_EQ(edit.run("N\xC3\xA4me? ", c.width), c.answer) << c.what;
    EXPECT_EQ(edit.console.screen().rowText(3), "N\x84me? " + c.cells) << c.what;
  }
}

// The field starts in column 7 and "abc" ends in column 9. Esc writes one blank more than the
// characters shown, four in all, so it reaches column 10 and must leave the marks from column 11
// on alone.
TEST(FieldEditor, EscBlanksTheFieldAndNothingBeyond) {
  Edit edit{"a", "b", "c", "\x1b", "\r"};
  edit.console.locate(2, 1);
  edit.console.write("Name? ");
  edit.console.locate(2, 11);
  edit.console.write("####");  // just past the field's cells
  edit.console.locate(2, 1);
  EXPECT_EQ(edit.run("Name? ", 6), "");
  ASSERT_EQ(edit.watched.seen.size(), 5u);
  // The fifth wait, after Esc was handled and before Enter is read.
  const ScreenModel& afterEsc = edit.watched.seen[4];
  EXPECT_EQ(afterEsc.rowText(2), "Name?" + std::string(5, ' ') + "####");
  EXPECT_EQ(afterEsc.cursorColumn, 7);
  EXPECT_TRUE(afterEsc.cursorVisible);
}

// A field with room for more than it shows: the answer grows to its capacity, the row
// shows its last characters, and backspace and Esc work on the whole answer.
TEST(FieldEditor, AnswerLongerThanTheFieldShowsItsEnd) {
  std::vector<std::string> keys;
  for (int i = 0; i < 120; ++i) keys.emplace_back(1, static_cast<char>('a' + i % 26));
  Edit edit{};
  for (const std::string& key : keys) edit.watched.script.press(key);
  for (const std::string key : {"\b", "\r"}) edit.watched.script.press(key);
  const std::string typed = [&] {
    std::string t;
    for (const std::string& k : keys) t += k;
    return t;
  }();
  EXPECT_EQ(edit.console.cursorRow(), 1);
  EXPECT_EQ(edit.console.cursorColumn(), 1);
  // Width 49, capacity 100: the last 20 of the 120 letters are refused and backspace leaves 99.
  // The field shows the final 49 of them, from index 99 - 49 = 50.
  EXPECT_EQ(editField(edit.console, kNamePrompt, 0, 100), typed.substr(0, 99));
  // Characters past the capacity were dropped, then backspace took the 100th.
  EXPECT_EQ(edit.console.screen().rowText(1), std::string(kNamePrompt) + typed.substr(50, 49));
  EXPECT_TRUE(edit.console.screen().rowIsBlank(2));
  EXPECT_EQ(edit.console.cursorRow(), 2);

  Edit cleared{};
  for (const std::string& key : keys) cleared.watched.script.press(key);
  for (const std::string key : {"\x1b", "z", "\r"}) cleared.watched.script.press(key);
  // Here all 120 letters fit, and one Esc drops them all, including those scrolled out of view. It
  // blanks only the 49 shown cells and one more, up to column 80, so row 2 has to stay blank.
  EXPECT_EQ(editField(cleared.console, kNamePrompt, 0, 4095), "z");
  EXPECT_EQ(cleared.console.screen().rowText(1), std::string(kNamePrompt) + "z");
  EXPECT_TRUE(cleared.console.screen().rowIsBlank(2));
}

// An answer given in advance is shown as typing would have left it; no key is read.
TEST(FieldEditor, GivenAnswersAreShownAsTypedWithoutReadingKeys) {
  struct Case {
    std::optional<std::string> given;
    bool takeDefault;
    std::string answer;
    std::string row;
  };
  // The second case shows that a given answer wins over takeDefault. In the fourth the prompt
  // leaves the cursor in column 7, so 80 - 7 = 73 characters are shown, yet all 100 are returned:
  // the width of 6 passed below limits typing only.
  for (const Case& c : std::vector<Case>{
           {std::string("abc"), false, "abc", "Name? abc"},
           {std::string(" ab "), true, "ab", "Name?  ab"},
           {std::nullopt, true, "", "Name?"},
           {std::string(100, 'q'), false, std::string(100, 'q'), "Name? " + std::string(73, 'q')},
           {std::nullopt, false, "typed", "Name? typed"},
       }) {
    Edit edit{};
    for (const std::string key : {"t", "y", "p", "e", "d", "\r"}) edit.watched.script.press(key);
    EXPECT_EQ(askField(edit.console, "Name? ", 6, c.given, c.takeDefault), c.answer) << c.row;
    EXPECT_EQ(edit.console.screen().rowText(1), c.row);
    EXPECT_TRUE(edit.console.screen().rowIsBlank(2)) << c.row;
    EXPECT_EQ(cursorOf(edit.console), (std::pair{2, 1})) << c.row;
    EXPECT_EQ(edit.console.screen().at(1, 1).fg, kPromptColor);
    EXPECT_EQ(edit.console.foreground(), kAnswerColor);
    // All six queued keys must remain when the answer was settled in advance, and none when it was
    // typed.
    EXPECT_EQ(edit.watched.script.pending(), c.given || c.takeDefault ? 6u : 0u) << c.row;
  }
}

}  // namespace
}  // namespace tavrin

#include "console/field_editor.h"

#include <algorithm>

#include "common/text.h"
#include "common/utf8.h"

namespace tavrin {
namespace {

std::string withoutOuterBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The last characters of text that fit in a field of width columns.
std::string_view shownPart(std::string_view text, std::size_t width, bool utf8) {
  const std::size_t count = countCharacters(text, utf8);
  if (count <= width) return text;
  return text.substr(firstCharacters(text, count - width, utf8).size());
}

}  // namespace

std::string editField(Console& console, std::string_view prompt, int maxLength,
                      std::size_t capacity, std::string* asTyped) {
  const bool utf8 = console.utf8Text();
  const std::string shownPrompt = console.shownText(prompt);
  if (maxLength < 1) {
    maxLength = kScreenColumns - console.cursorColumn() - static_cast<int>(shownPrompt.size());
  }
  const auto width = static_cast<std::size_t>(std::max(maxLength, 0));
  capacity = std::max(capacity, width);
  console.setColor(kPromptColor);
  console.write(shownPrompt);
  const int row = console.cursorRow();
  const int start = console.cursorColumn();
  console.setColor(kAnswerColor);

  // The text as typed (UTF-8 in a UTF-8 locale); one cell a character.
  std::string text;
  // Piped text comes byte by byte: the bytes of a character begun but not yet whole wait
  // here, so that the character is taken or refused whole.
  std::string partial;
  bool redrawPending = false;
  const auto takeCharacter = [&](const std::string& character) {
    if (countCharacters(text + character, utf8) <= capacity) {
      text += character;
      redrawPending = true;
    }
  };
  for (;;) {
    const std::string shown = console.shownText(shownPart(text, width, utf8));
    if (redrawPending) {
      // The trailing blank wipes a character just removed.
      console.setCursorVisible(false);
      console.locate(row, start);
      console.write(shown);
      console.write(" ");
      redrawPending = false;
    }
    console.locate(row, start + static_cast<int>(shown.size()));
    console.setCursorVisible(true);

    const std::string key = console.waitKey();
    if (key.empty() || key[0] == '\0') continue;  // keys without a character code do nothing
    const auto code = static_cast<unsigned char>(key[0]);
    if (utf8 && key.size() == 1) {
      if (!partial.empty()) {
        if ((code & 0xC0) == 0x80) {
          partial += key;
          if (partial.size() < sequenceLength(partial[0])) continue;
          takeCharacter(partial);
          partial.clear();
          continue;
        }
        takeCharacter(partial);  // a character left unfinished is taken as the bytes it has
        partial.clear();
      }
      if (sequenceLength(key[0]) > 1) {
        partial = key;
        continue;
      }
    }
    if (code >= 32) {
      takeCharacter(key);
    } else if (code == 8) {
      if (!text.empty()) {
        text.erase(lastCharacterStart(text, utf8));
        redrawPending = true;
      }
    } else if (code == 13) {
      break;
    } else if (code == 27) {
      if (text.empty()) break;
      console.setCursorVisible(false);
      console.locate(row, start);
      console.write(std::string(countCharacters(shownPart(text, width, utf8), utf8) + 1, ' '));
      text.clear();
    }
  }
  console.setCursorVisible(true);
  console.writeLine();
  if (asTyped != nullptr) *asTyped = text;
  return withoutOuterBlanks(text);
}

std::string answerField(Console& console, std::string_view prompt, std::string_view answer) {
  console.setColor(kPromptColor);
  console.write(console.shownText(prompt));
  console.setColor(kAnswerColor);
  const int room = kScreenColumns - console.cursorColumn();
  console.write(console.shownText(
      shownPart(answer, static_cast<std::size_t>(std::max(room, 0)), console.utf8Text())));
  console.setCursorVisible(true);
  console.writeLine();
  return withoutOuterBlanks(std::string(answer));
}

std::string askField(Console& console, std::string_view prompt, int maxLength,
                     const std::optional<std::string>& given, bool takeDefault,
                     std::size_t capacity, std::string* asTyped) {
  if (given || takeDefault) {
    const std::string answer = given ? *given : std::string();
    if (asTyped != nullptr) *asTyped = answer;
    return answerField(console, prompt, answer);
  }
  return editField(console, prompt, maxLength, capacity, asTyped);
}

bool askYesNo(Console& console, std::string_view prompt, const std::optional<bool>& given,
              bool takeDefault, bool defaultYes) {
  std::optional<std::string> givenLetter;
  if (given) givenLetter = *given ? "Y" : "N";
  const std::string typed = upperCase(askField(console, prompt, 1, givenLetter, takeDefault));
  const bool yes = defaultYes ? typed != "N" : typed == "Y";
  // Over the answer field, on the row where the prompt ended: a prompt longer than a row
  // went on on the next one.
  const auto promptColumns = static_cast<int>(console.shownText(prompt).size());
  console.locate(console.cursorRow() - 1, promptColumns % kScreenColumns + 1);
  console.writeLine(yes ? "Y" : "N");
  return yes;
}

}  // namespace tavrin

#include "console/field_editor.h"

#include <algorithm>

namespace tavrin {
namespace {

std::string withoutOuterBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The last characters of text that fit in a field of width columns.
std::string_view shownPart(std::string_view text, std::size_t width) {
  return text.size() > width ? text.substr(text.size() - width) : text;
}

}  // namespace

std::string editField(Console& console, std::string_view prompt, int maxLength,
                      std::size_t capacity) {
  if (maxLength < 1) {
    maxLength = kScreenColumns - console.cursorColumn() - static_cast<int>(prompt.size());
  }
  const auto width = static_cast<std::size_t>(std::max(maxLength, 0));
  capacity = std::max(capacity, width);
  console.setColor(kPromptColor);
  console.write(prompt);
  const int row = console.cursorRow();
  const int start = console.cursorColumn();
  console.setColor(kAnswerColor);

  std::string text;
  bool redrawPending = false;
  for (;;) {
    const std::string_view shown = shownPart(text, width);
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
    if (key.size() != 1) continue;  // keys without a character code do nothing
    const auto code = static_cast<unsigned char>(key[0]);
    if (code >= 32) {
      if (text.size() < capacity) {
        text += static_cast<char>(code);
        redrawPending = true;
      }
    } else if (code == 8) {
      if (!text.empty()) {
        text.pop_back();
        redrawPending = true;
      }
    } else if (code == 13) {
      break;
    } else if (code == 27) {
      if (text.empty()) break;
      console.setCursorVisible(false);
      console.locate(row, start);
      console.write(std::string(shownPart(text, width).size() + 1, ' '));
      text.clear();
    }
  }
  console.setCursorVisible(true);
  console.writeLine();
  return withoutOuterBlanks(text);
}

std::string answerField(Console& console, std::string_view prompt, std::string_view answer) {
  console.setColor(kPromptColor);
  console.write(prompt);
  console.setColor(kAnswerColor);
  const int room = kScreenColumns - console.cursorColumn();
  console.write(shownPart(answer, static_cast<std::size_t>(std::max(room, 0))));
  console.setCursorVisible(true);
  console.writeLine();
  return withoutOuterBlanks(std::string(answer));
}

std::string askField(Console& console, std::string_view prompt, int maxLength,
                     const std::optional<std::string>& given, bool takeDefault,
                     std::size_t capacity) {
  if (given) return answerField(console, prompt, *given);
  if (takeDefault) return answerField(console, prompt, {});
  return editField(console, prompt, maxLength, capacity);
}

}  // namespace tavrin

#include "console/field_editor.h"

namespace tavrin {
namespace {

std::string withoutOuterBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string editField(Console& console, std::string_view prompt, int maxLength) {
  if (maxLength < 1) {
    maxLength = kScreenColumns - console.cursorColumn() - static_cast<int>(prompt.size());
  }
  console.setColor(kPromptColor);
  console.write(prompt);
  const int row = console.cursorRow();
  const int start = console.cursorColumn();
  console.setColor(kAnswerColor);

  std::string text;
  bool redrawPending = false;
  for (;;) {
    if (redrawPending) {
      // The trailing blank wipes a character just removed.
      console.setCursorVisible(false);
      console.locate(row, start);
      console.write(text);
      console.write(" ");
      redrawPending = false;
    }
    console.locate(row, start + static_cast<int>(text.size()));
    console.setCursorVisible(true);

    const std::string key = console.waitKey();
    if (key.size() != 1) continue;  // keys without a character code do nothing
    const auto code = static_cast<unsigned char>(key[0]);
    if (code >= 32) {
      if (static_cast<int>(text.size()) < maxLength) {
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
      console.write(std::string(text.size() + 1, ' '));
      text.clear();
    }
  }
  console.setCursorVisible(true);
  console.writeLine();
  return withoutOuterBlanks(text);
}

}  // namespace tavrin

// The one-line field editor: shows a prompt in yellow and lets the user type an answer of
// bounded length with Backspace, Esc and Enter; the insertion point is always at the end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tavrin {

inline constexpr int kPromptColor = 14;
inline constexpr int kAnswerColor = 7;

// Returns the answer with blanks removed at both ends, as typed (UTF-8 when the console
// holds UTF-8 text: the width and the capacity then count characters, and the prompt and
// the answer are shown decoded). maxLength below 1 asks for the automatic width (80 -
// cursor column - prompt length). A capacity above the width lets the answer grow to that
// many characters, of which the field shows the last ones. Leaves the cursor shown, at
// column 1 of the row below the answer, with colour 7 in force.
// asTyped, when given, gets the answer with its blanks.
std::string editField(Console& console, std::string_view prompt, int maxLength,
                      std::size_t capacity = 0, std::string* asTyped = nullptr);

// A field answered in advance (by an option of the command line): the prompt and the answer
// are shown as typing would have left them, its last characters when it is longer than the
// rest of the row, and no key is read. Returns the answer with blanks removed at both ends
// and leaves the screen as editField does.
std::string answerField(Console& console, std::string_view prompt, std::string_view answer);

// The field as a run's answers settle it: answered by given when there is one, left empty
// (its default) without reading a key when takeDefault, asked with editField otherwise.
std::string askField(Console& console, std::string_view prompt, int maxLength,
                     const std::optional<std::string>& given, bool takeDefault,
                     std::size_t capacity = 0, std::string* asTyped = nullptr);

// A one-character Y/N question settled as askField settles it (given answers it in advance):
// the answer is the other letter when that letter was typed, defaultYes's letter otherwise,
// and it is shown where it was typed, at the end of the prompt's row. Returns whether it is Y.
bool askYesNo(Console& console, std::string_view prompt, const std::optional<bool>& given,
              bool takeDefault, bool defaultYes);

}  // namespace tavrin

// The one-line field editor: shows a prompt in yellow and lets the user type an answer of
// bounded length with Backspace, Esc and Enter; the insertion point is always at the end.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace tavrin {

inline constexpr int kPromptColor = 14;
inline constexpr int kAnswerColor = 7;

// Returns the answer with blanks removed at both ends. maxLength below 1 asks for the
// automatic width (80 - cursor column - prompt length). Leaves the cursor shown, at column
// 1 of the row below the answer, with colour 7 in force.
std::string editField(Console& console, std::string_view prompt, int maxLength);

}  // namespace tavrin

#include "frontend/settings_prompts.h"

#include <string>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "console/field_editor.h"
#include "split/line_wrapper.h"
#include "textio/numeric_reading.h"

namespace tavrin {

namespace {

constexpr int kEmphasisColor = 15;
constexpr int kChoiceColor = 13;
constexpr int kMessageColor = 7;

constexpr std::string_view kRecommendStart = "I recommend using the ";
constexpr std::string_view kRecommendScript = "binary script (Y)";
constexpr std::string_view kRecommendWrapper = "message wrapper (N)";
constexpr std::string_view kRecommendEnd = " on this file.";

constexpr std::string_view kFormatPromptStart = "Which format [";
constexpr std::string_view kPrefixPromptStart = "What is the destination prefix (max. 6 chars.) [";
constexpr std::string_view kPromptEnd = "]? ";
constexpr std::string_view kTabPrompt = "Expand tabs to how many spaces [4]? ";
constexpr std::string_view kPageLengthPrompt = "Page length [85]? ";
constexpr std::string_view kReservedPrompt = "Lines to reserve on first message [5]? ";

constexpr int kPrefixWidth = 6;
constexpr int kTabWidthWidth = 1;
constexpr int kPageLengthWidth = 3;
constexpr int kReservedWidth = 2;

constexpr int kDefaultTabWidth = 4;
constexpr std::string_view kKeepTabsAnswer = "0";
constexpr int kDefaultPageLength = 85;
constexpr int kMinPageLength = 5;
constexpr int kDefaultReservedLines = 5;

// The defaults as they are written over a replaced answer. The tab width is written with
// its sign blank, one column left of the answer, so that its digit lands where it was typed.
constexpr std::string_view kTabReshown = " 4 ";
constexpr std::string_view kPageLengthReshown = "85 ";
constexpr std::string_view kReservedReshown = "5 ";

// Answer columns: each prompt's length plus one.
constexpr int kPrefixColumnBase = 52;
constexpr int kTabColumn = 36;
constexpr int kPageLengthColumn = 19;
constexpr int kReservedColumn = 40;

// Writes text over the answer just given, on the row above the cursor.
void reshow(Console& console, int column, std::string_view text) {
  console.locate(console.cursorRow() - 1, column);
  console.writeLine(text);
}

// The answer's numeric value; nothing when its reading fails (a number outside 16 bits,
// a type character that does not fit), which the prompt treats like a value below its
// threshold.
std::optional<int> numericValue(std::string_view answer) {
  try {
    return toInteger(numericReading(answer));
  } catch (const TavrinError&) {
    return std::nullopt;
  }
}

std::optional<std::string> given(const std::optional<int>& number) {
  if (!number) return std::nullopt;
  return std::to_string(*number);
}

}  // namespace

std::optional<Mode> askRunSettings(Console& console, Mode recommended, int64_t inputLength,
                                   RunSettings& settings) {
  const bool script = recommended == Mode::EncodeBinary;
  console.setColor(kEmphasisColor);
  console.write(kRecommendStart);
  console.setColor(kChoiceColor);
  console.write(script ? kRecommendScript : kRecommendWrapper);
  console.setColor(kEmphasisColor);
  console.writeLine(kRecommendEnd);

  const CommandAnswers& answers = settings.answers;
  const bool yes = answers.yes;
  const bool scriptChosen = askYesNo(
      console, std::string(kFormatPromptStart) + (script ? "Y" : "N") + std::string(kPromptEnd),
      answers.script, yes, script);

  Mode mode = Mode::WrapMessage;
  if (scriptChosen) {
    if (inputLength > kMaxScriptInput) {
      console.setColor(kMessageColor);
      console.writeLine();
      console.writeResult(kHugeScriptRefusal);
      return std::nullopt;
    }
    mode = Mode::EncodeBinary;
    settings.inputLength = inputLength;
  }

  std::string prefixPrompt(kPrefixPromptStart);
  prefixPrompt += settings.defaultPrefix;
  prefixPrompt += kPromptEnd;
  settings.prefix = upperCase(askField(console, prefixPrompt, kPrefixWidth, answers.prefix, yes));
  if (settings.prefix.empty()) {
    settings.prefix = settings.defaultPrefix;
    const std::string shownPrefix = console.shownText(settings.defaultPrefix);
    reshow(console, kPrefixColumnBase + static_cast<int>(shownPrefix.size()), shownPrefix);
  }
  console.writeLine();

  if (mode == Mode::WrapMessage) {
    const std::string answer =
        askField(console, kTabPrompt, kTabWidthWidth, given(answers.tabWidth), yes);
    // The answer 0 itself keeps tabs; anything else that reads as 0 takes the default.
    const bool keepTabs = trimBlanks(answer) == kKeepTabsAnswer;
    settings.tabWidth = keepTabs ? kKeepTabs : numericValue(answer).value_or(0);
    if (settings.tabWidth <= 0 && !keepTabs) {
      settings.tabWidth = kDefaultTabWidth;
      reshow(console, kTabColumn, kTabReshown);
    }
  }

  std::optional<int> pageLength = numericValue(
      askField(console, kPageLengthPrompt, kPageLengthWidth, given(answers.pageLength), yes));
  settings.pageLength = pageLength.value_or(0);
  if (settings.pageLength < kMinPageLength) {
    settings.pageLength = kDefaultPageLength;
    reshow(console, kPageLengthColumn, kPageLengthReshown);
  }

  std::string reserved =
      askField(console, kReservedPrompt, kReservedWidth, given(answers.reservedLines), yes);
  std::optional<int> reservedLines = numericValue(reserved);
  settings.reservedLines = reservedLines.value_or(-1);
  if (reserved.empty() || settings.reservedLines < 0) {
    settings.reservedLines = kDefaultReservedLines;
    reshow(console, kReservedColumn, kReservedReshown);
  }

  console.setCursorVisible(false);
  return mode;
}

}  // namespace tavrin

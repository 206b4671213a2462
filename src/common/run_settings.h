// The settings of one run, filled by input selection and the settings prompts and
// read-only once a mode starts; and the four modes the program can run.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace tavrin {

// Modes, numbered like the classes that classification gives.
enum class Mode {
  ExtractScript = 1,  // a binary script was found
  FilterMessage = 2,  // a split message was found
  EncodeBinary = 3,   // binary content: write a binary script
  WrapMessage = 4,    // text content: write a split message
};

// Answers given as options on the command line. Each one set answers its prompt, which is
// then not read from the keyboard; an unset one is asked as usual.
struct CommandAnswers {
  std::optional<bool> script;         // -s/--script true (binary script), -w/--wrap false
  std::optional<std::string> prefix;  // -p/--prefix: the destination prefix
  std::optional<std::string> output;  // -o/--output: the filter's output file name
  std::optional<int> tabWidth;        // -t/--tabs, 0 (tabs kept) to 9
  std::optional<int> pageLength;      // -l/--page-length, 5 to 999
  std::optional<int> reservedLines;   // -r/--reserve, 0 to 99
  bool replace = false;               // -f/--replace: Y to "NAME exists. Replace it (Y/N) [N]? "
  bool recovery = false;  // -R/--recovery: a recovery page after the pages of a script or message
  bool yes = false;       // -y/--yes: every other prompt takes its default, no key is read
};

// The name that stands for a standard stream: standard output as the -o answer.
inline constexpr std::string_view kStandardStreamName = "-";

struct RunSettings {
  std::string inputName;       // as typed or given, upper case (a to z only)
  std::string inputSpelling;   // as typed or given: the spelling looked up first
  std::string baseName;        // inputName without drive or directory
  std::string defaultPrefix;   // up to 6 characters of baseName before its first "."
  int64_t markerPosition = 0;  // 1-based byte position of the marker (extract, filter)
  std::string prefix;          // destination prefix, upper case
  int tabWidth = 4;            // WrapMessage only; 0 keeps tabs
  int pageLength = 85;
  int reservedLines = 5;
  int64_t inputLength = 0;  // EncodeBinary only
  CommandAnswers answers;   // what the command line answered before any prompt
  // Several inputs read as one: the base name of each input by its index; empty for one.
  std::function<std::string(std::size_t input)> nameOfInput;
  // Names and answers are UTF-8 text (a UTF-8 locale): cuts to a number of characters
  // (prefixes, page file names) never fall inside a character. Otherwise bytes count.
  bool utf8Names = false;
  // An input read as mail (the readers read the text of its parts): the 1-based positions
  // in that text just after each part, where a page that began in the part ends at the
  // latest; and the line that tells what reading it as mail changed ("" for nothing).
  std::vector<int64_t> partEnds;
  std::string mailLine;
};

}  // namespace tavrin

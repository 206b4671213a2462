// The command line as this platform's tools read one: options that answer prompts in
// advance, --help and --version, and the words that name the input file. A command line
// that, taken whole, names an existing file is that file, whatever it looks like.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_settings.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

inline constexpr int kUsageExitStatus = 2;
inline constexpr std::string_view kVersionLine = "tavrin 6.1\n";

enum class CommandAction {
  Run,      // run with these words and answers
  Help,     // print the usage text, exit 0
  Version,  // print the version line, exit 0
  Refuse,   // a bad option: print problem on standard error, exit kUsageExitStatus
};

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::vector<std::string> words;  // the words that are not options, in their order
  CommandAnswers answers;
  bool quiet = false;   // -q/--quiet: only the result, the report lines and failures shown
  bool json = false;    // --json: the run's result as one JSON object on standard output
  std::string problem;  // Refuse only: one line naming the option and what is wrong
};

// The screen goes to standard error: standard output carries the filtered text or the
// JSON object, or the run is quiet.
bool screenOnStandardError(const CommandLine& line);

// Reads options and words. Short options take their value as the next word or attached
// ("-l60"), flags may be grouped ("-sy"); long options take "--opt value" or "--opt=value";
// "--" ends the options; a lone "-" is a word. With utf8 a prefix's length counts UTF-8
// characters, as the field does in a UTF-8 locale; otherwise bytes.
CommandLine parseCommandLine(const std::vector<std::string>& args, bool utf8 = false);

// parseCommandLine, except that a command line that, taken whole as the command tail,
// names an existing file is that file's name and answers nothing; and a tail of exactly
// --help, -h or --version, in any case, asks for help or the version.
CommandLine readCommandLine(FileSystem& fs, const std::vector<std::string>& args,
                            bool utf8 = false);

// The text --help prints.
std::string usageText();

// The exit status of a command line that is not a run: 0 for --help and --version,
// kUsageExitStatus for a refused one.
int commandLineStatus(CommandAction action);

// For a command line that is not a run, prints the usage text or the version line on
// standard output, or the problem on standard error, and gives the exit status; nothing for
// a run. Touches neither the console nor the terminal.
std::optional<int> answerWithoutConsole(const CommandLine& line);

}  // namespace tavrin

// Chooses the file a run works on: the name from the command line, or asked for until an
// existing, non-empty file is named; and the names derived from it (the name without its
// directory, and the default prefix for the files written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

inline constexpr std::string_view kInputPrompt = "Input filename (text/binary)? ";
inline constexpr std::string_view kFileNotFoundLine = "   File not found.";
inline constexpr std::size_t kMaxPrefixLength = 6;
// The default prefix of a name that gives none (only dots before its first ".").
inline constexpr std::string_view kFallbackPrefix = "TAVRIN";
// The longest name the file-name field takes, typed or piped; it shows the last characters.
inline constexpr std::size_t kMaxInputNameLength = 4095;
// The name standard input ("-") gives the names derived from it.
inline constexpr std::string_view kStandardInputBaseName = "STDIN";

// The program's arguments as one file name: joined by single blanks, cut at a carriage
// return and trimmed of blanks, spelled as given.
std::string commandTail(const std::vector<std::string>& args);
// The arguments joined by single blanks, every byte kept: the name looked up first.
std::string commandTailAsGiven(const std::vector<std::string>& args);

// The name reads standard input: "-", or a name of the system for it (/dev/stdin).
bool namesStandardInput(std::string_view name);

// The length of the named file, opened read-only; 0 when there is no such file or it is
// empty (nothing is created or deleted). Other failures (no such directory, a directory, no
// read access) are thrown. "-" is standard input; an input that can be read in order only
// (a pipe, standard input, a named pipe) is read into a temporary file that then stands
// for it.
int64_t probeInputFile(FileSystem& fs, const FileName& name);

struct InputSelection {
  int64_t length = 0;  // the file's length; 0 when the run ends at the prompt
  // The run ended at the prompt because no answer can come: the piped answers have ended,
  // or --yes answers every prompt with its default. An empty answer typed (or piped as an
  // empty line) is the user's own choice to stop, and leaves this false.
  bool answersEnded = false;
};

// Sets settings.inputName (upper case) and settings.inputSpelling (as given) to an
// existing, non-empty file and gives its length. tail, the command-line
// name, is tried once and then emptied; tailAsGiven, its bytes before the cut and the
// trimming, is looked up before it. An answer is looked up trimmed, then with its blanks
// when the trimmed name is no file. An empty name ends the run at the prompt.
InputSelection selectInputFile(Console& console, FileSystem& fs, std::string& tail,
                               RunSettings& settings, const std::string& tailAsGiven = {});

// baseName (the name the script carries) and defaultPrefix from settings.inputName.
void deriveNames(RunSettings& settings);

}  // namespace tavrin

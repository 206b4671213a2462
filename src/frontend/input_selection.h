// Chooses the file a run works on: the name from the command line, or asked for until an
// existing, non-empty file is named; and the names derived from it (the name without its
// directory, and the default prefix for the files written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_settings.h"
#include "console/console.h"
#include "textio/text_files.h"

namespace tavrin {

inline constexpr std::string_view kInputPrompt = "Input filename (text/binary)? ";
inline constexpr std::string_view kFileNotFoundLine = "   File not found.";
inline constexpr std::size_t kMaxPrefixLength = 6;

// The program's arguments as one file name: joined by single blanks, cut at a carriage
// return, upper-cased (a to z) and trimmed of blanks.
std::string commandTail(const std::vector<std::string>& args);

// The length of the named file, opened on channel 1 in binary mode and left at its first
// byte; 0 when there is no such file or it is empty (then nothing stays open, and nothing is
// created or deleted). Other failures (no such directory, a directory, no read access)
// are thrown.
int64_t probeInputFile(TextFiles& files, const std::string& name);

// Sets settings.inputName to an existing, non-empty file, open on channel 1, and returns
// its length. tail, the command-line name, is tried once and then emptied. Returns 0 when
// the user gives an empty name: the run ends there.
int64_t selectInputFile(Console& console, TextFiles& files, std::string& tail,
                        RunSettings& settings);

// baseName and defaultPrefix from settings.inputName.
void deriveNames(RunSettings& settings);

}  // namespace tavrin

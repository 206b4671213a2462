#include "frontend/input_selection.h"

#include <algorithm>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "common/utf8.h"
#include "console/field_editor.h"
#include "textio/byte_reader.h"
#include "textio/file_errors.h"

namespace tavrin {

namespace {

constexpr int kAutomaticWidth = 0;
constexpr int kMessageColor = 7;

}  // namespace

std::string commandTailAsGiven(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  return tail;
}

std::string commandTail(const std::vector<std::string>& args) {
  const std::string tail = commandTailAsGiven(args);
  return std::string(trimBlanks(tail.substr(0, tail.find('\r'))));
}

bool namesStandardInput(std::string_view name) {
  return name == kStandardInputName || name == "/dev/stdin" || name == "/dev/fd/0" ||
         name == "/proc/self/fd/0";
}

int64_t probeInputFile(FileSystem& fs, const FileName& name) {
  // Inputs are opened read-only: a missing file is told apart from every other failure
  // without creating anything. A pipe has no length and is read once: it is read as it
  // comes into a temporary file, which is then the input.
  try {
    return openInputForRun(fs, name);
  } catch (const FileError& error) {
    if (error.kind() == FileFailure::NotFound) return 0;
    throw;
  }
}

namespace {

// The length of the file spelled so, with settings.inputName and settings.inputSpelling set
// to it; 0 when there is none or it is empty. A spelling with its blanks kept is an extra
// try: a failure to open it is no more than no such file.
int64_t probeSpelling(FileSystem& fs, const std::string& spelling, RunSettings& settings,
                      bool extraTry) {
  if (spelling.empty()) return 0;
  settings.inputSpelling = spelling;
  settings.inputName = upperCase(spelling);
  try {
    return probeInputFile(fs, {settings.inputName, settings.inputSpelling});
  } catch (const FileError&) {
    if (!extraTry) throw;
    return 0;
  }
}

}  // namespace

InputSelection selectInputFile(Console& console, FileSystem& fs, std::string& tail,
                               RunSettings& settings, const std::string& tailAsGiven) {
  for (;;) {
    // A command-line name is looked up with every byte it has before it is trimmed; an
    // answer is looked up trimmed, then as typed.
    std::string trimmed, untrimmed;
    bool untrimmedFirst = false;
    if (!tail.empty()) {
      trimmed = tail;
      if (tailAsGiven != tail) untrimmed = tailAsGiven;
      untrimmedFirst = true;
      tail.clear();
    } else {
      const bool yes = settings.answers.yes;
      trimmed = askField(console, kInputPrompt, kAutomaticWidth, std::nullopt, yes,
                         kMaxInputNameLength, &untrimmed);
      if (trimmed.empty()) {
        settings.inputName.clear();
        settings.inputSpelling.clear();
        return {0, yes || console.keysEnded()};
      }
      if (untrimmed == trimmed) untrimmed.clear();
    }
    if (untrimmedFirst) {
      if (int64_t length = probeSpelling(fs, untrimmed, settings, true)) return {length, false};
    }
    // Standard input that carries the data answers no prompt: each takes its option or
    // its default.
    if (namesStandardInput(trimmed)) settings.answers.yes = true;
    if (int64_t length = probeSpelling(fs, trimmed, settings, false)) return {length, false};
    if (!untrimmedFirst) {
      if (int64_t length = probeSpelling(fs, untrimmed, settings, true)) return {length, false};
    }
    console.setColor(kMessageColor);
    console.writeResult(kFileNotFoundLine);
  }
}

void deriveNames(RunSettings& settings) {
  // Standard input has the name the system gives it, /dev/stdin.
  const std::string name = settings.inputName == kStandardInputName
                               ? std::string(kStandardInputBaseName)
                               : settings.inputName;
  // A backslash or a colon ends a drive or directory in the names the scripts' own system
  // uses; "/" is this platform's separator. Dropping all three keeps every file the run
  // writes in the current directory.
  std::size_t cut = name.find_last_of("\\:/");
  settings.baseName = cut == std::string::npos ? name : name.substr(cut + 1);
  // A name that ends in a separator ("BACKUP:") would leave the script nothing to carry:
  // it carries the whole last "/"-component instead, with each "\" and ":" written as "_".
  if (settings.baseName.empty() || settings.baseName == "." || settings.baseName == "..") {
    settings.baseName = name.substr(name.find_last_of('/') + 1);
    for (char& c : settings.baseName) {
      if (c == '\\' || c == ':') c = '_';
    }
  }
  // The prefix skips leading dots (".HIDDEN" gives "HIDDEN") and is never empty.
  std::string_view stem = settings.baseName;
  stem.remove_prefix(std::min(stem.find_first_not_of('.'), stem.size()));
  stem = stem.substr(0, stem.find('.'));
  // A name with blanks at its ends (" notes.txt") gives the prefix an answer would: without.
  stem = trimBlanks(stem);
  settings.defaultPrefix = upperCase(firstCharacters(stem, kMaxPrefixLength, settings.utf8Names));
  if (settings.defaultPrefix.empty()) settings.defaultPrefix = kFallbackPrefix;
}

}  // namespace tavrin

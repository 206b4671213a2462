/*
 * Turns the program's arguments into input words, prompt answers and an action, and prints the
 * reply when the action is not a run. Arguments are read from left to right: each option is looked
 * up in one table, given its value, checked and stored, and the first bad one ends the reading
 * with a one-line problem. Before options count at all, the whole command line is tried as the
 * name of an existing file. The caller first gets a CommandLine and then asks for an exit status,
 * which is absent when the run should go ahead.
 */
#include "frontend/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/tavrin_error.h"
#include "common/text.h"
#include "common/utf8.h"
#include "console/output_channel.h"
#include "frontend/input_selection.h"
#include "textio/byte_reader.h"
#include "textio/error_report.h"

namespace tavrin {

namespace {

// The limits quoted here are plain text, so a change to a range or length in kOptions has to be
// made here too.
constexpr std::string_view kUsage =
    "Usage: tavrin [OPTION]... [FILE]...\n"
    "Moves files through plain-text message systems. The first bytes of FILE choose\n"
    "what is done with it:\n"
    "  a binary file      becomes a binary script, pages NAME1.BAS, NAME2.BAS, ...\n"
    "  a text file        becomes a split message, pages NAME1.TV, NAME2.TV, ...\n"
    "  a captured script  is extracted: the file it carries is rebuilt\n"
    "  a captured message is filtered back into one text, NAME.OUT\n"
    "Without FILE, or when it is not found, the file name is asked for. A FILE of -\n"
    "is standard input; a pipe is read into a temporary file first. Several FILEs,\n"
    "or a directory (a Maildir: cur/ and new/), are read as one capture.\n"
    "Lines may end in CR LF, CR or LF alone; every file written ends its lines in\n"
    "CR LF, except the filtered text, which takes the line ends of the capture.\n"
    "\n"
    "Options answer prompts in advance; a prompt that the run does not show ignores\n"
    "its option. Answers can also be piped in, one a line.\n"
    "  -s, --script          encode as a binary script (Y to \"Which format\")\n"
    "  -w, --wrap            wrap as a split message (N to \"Which format\")\n"
    "  -p, --prefix NAME     destination prefix, at most 6 characters\n"
    "  -o, --output NAME     name of the filtered text; - for standard output (the\n"
    "                        screen then goes to standard error)\n"
    "  -t, --tabs N          expand tabs to N spaces, 1 to 9; 0 keeps tabs\n"
    "  -l, --page-length N   lines a page, 5 to 999\n"
    "  -r, --reserve N       lines kept free on the first page, 0 to 99\n"
    "  -R, --recovery        write a recovery page too, NAMER.BAS or NAMER.TV, that\n"
    "                        rebuilds any one page lost or damaged on the way\n"
    "  -f, --replace         a rebuilt file may replace a file of the same name\n"
    "  -y, --yes             every other prompt takes its default, no key is read\n"
    "  -q, --quiet           show only the result, the report lines and failures,\n"
    "                        on standard error; never wait for a key\n"
    "      --json            write the result as one JSON object on standard output\n"
    "  -h, --help            show this text\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 done, or stopped by an empty file name; 1 nothing done (the\n"
    "answers ended at the file-name prompt, a script refused as too large) or a\n"
    "failure reported; 2 a bad option; 128+n ended by signal n.\n"
    "\n"
    "Run man tavrin for the rest.\n";

constexpr std::string_view kSeeHelp = " (see tavrin --help)";

// The kind decides whether an option uses up a value and which check that value gets.
enum class OptionKind { Flag, Number, Name };

struct OptionSpec {
  char shortName;  // 0 when the option has only a long name
  std::string_view longName;
  OptionKind kind;
  int low = 0, high = 0;      // Number: the range the field accepts
  std::size_t maxLength = 0;  // Name: 0 for no limit
  std::string_view what;      // Number and Name: what the value is, for the messages
};

// A new row also needs its own branch in take(), which picks the field by short name: an unhandled
// flag would end up as Version, and an unhandled Name option would be stored as the output name. A
// Number's upper limit cannot usefully exceed 999, because numberValue reads at most three digits.
constexpr OptionSpec kOptions[] = {
    {'s', "script", OptionKind::Flag, 0, 0, 0, ""},
    {'w', "wrap", OptionKind::Flag, 0, 0, 0, ""},
    {'p', "prefix", OptionKind::Name, 0, 0, 6, "prefix"},
    {'o', "output", OptionKind::Name, 0, 0, 0, "file name"},
    {'t', "tabs", OptionKind::Number, 0, 9, 0, "tab width"},
    {'l', "page-length", OptionKind::Number, 5, 999, 0, "page length"},
    {'r', "reserve", OptionKind::Number, 0, 99, 0, "number of reserved lines"},
    {'R', "recovery", OptionKind::Flag, 0, 0, 0, ""},
    {'f', "replace", OptionKind::Flag, 0, 0, 0, ""},
    {'y', "yes", OptionKind::Flag, 0, 0, 0, ""},
    {'q', "quiet", OptionKind::Flag, 0, 0, 0, ""},
    {0, "json", OptionKind::Flag, 0, 0, 0, ""},
    {'h', "help", OptionKind::Flag, 0, 0, 0, ""},
    {0, "version", OptionKind::Flag, 0, 0, 0, ""},
};

const OptionSpec* findShort(char name) {
  for (const OptionSpec& spec : kOptions) {
    // The test for 0 keeps a NUL character from matching the rows that have only a long name.
    if (spec.shortName != 0 && spec.shortName == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* findLong(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    // Only the full name in the same case matches, so "--pre" and "--HELP" are both unknown here.
    if (spec.longName == name) return &spec;
  }
  return nullptr;
}

// A value shown in a message: control bytes as "?", so that the message stays one line.
std::string shown(std::string_view value) {
  std::string out(value);
  // The cast matters where char is signed: without it the bytes of UTF-8 characters would be
  // negative and turn into "?" as well.
  std::replace_if(
      out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, '?');
  return out;
}

// The value of a Number option, or nothing when it is not decimal digits within range.
std::optional<int> numberValue(const OptionSpec& spec, std::string_view value) {
  // Three digits are enough for the largest limit and keep n from overflowing. Leading zeros count
  // towards them: "060" gives 60, but "0060" is refused.
  if (value.empty() || value.size() > 3) return std::nullopt;
  int n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < spec.low || n > spec.high) return std::nullopt;
  return n;
}

// Stores one option in line; returns false with line.problem set when it is refused.
bool take(CommandLine& line, const OptionSpec& spec, const std::string& given,
          std::string_view value, bool utf8) {
  CommandAnswers& a = line.answers;
  if (spec.kind == OptionKind::Number) {
    std::optional<int> n = numberValue(spec, value);
    if (!n) {
      line.problem = "option " + given + " takes a " + std::string(spec.what) + " from " +
                     std::to_string(spec.low) + " to " + std::to_string(spec.high) +
                     " in decimal digits, not \"" + shown(value) + "\"";
      return false;
    }
    if (spec.shortName == 't') a.tabWidth = *n;
    if (spec.shortName == 'l') a.pageLength = *n;
    if (spec.shortName == 'r') a.reservedLines = *n;
    return true;
  }
  if (spec.kind == OptionKind::Name) {
    // Checked before the length, and the message leaves the value out, so a line break in it
    // cannot split the line.
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
      line.problem =
          "option " + given + " takes no control characters in its " + std::string(spec.what);
      return false;
    }
    // Six umlauts are 12 bytes: they pass as 6 characters with utf8 and are refused as 12 without
    // it.
    if (spec.maxLength != 0 && countCharacters(value, utf8) > spec.maxLength) {
      line.problem = "option " + given + " takes a " + std::string(spec.what) + " of at most " +
                     std::to_string(spec.maxLength) + " characters, not \"" + shown(value) + "\"";
      return false;
    }
    (spec.shortName == 'p' ? a.prefix : a.output) = std::string(value);
    // An empty name is stored too, so "--prefix=" leaves a present but empty answer, unlike an
    // option that was not given.
    return true;
  }
  switch (spec.shortName) {
    // -s and -w write the same field, so the later one holds.
    case 's':
      a.script = true;
      break;
    case 'w':
      a.script = false;
      break;
    case 'R':
      a.recovery = true;
      break;
    case 'f':
      a.replace = true;
      break;
    case 'y':
      a.yes = true;
      break;
    case 'q':
      line.quiet = true;
      break;
    // Reading goes on after this, so a later --version replaces the action and a later bad option
    // still refuses the line.
    case 'h':
      line.action = CommandAction::Help;
      break;
    // The flags without a short name share the value 0 and are told apart by their long name.
    default:
      if (spec.longName == "json") {
        line.json = true;
      } else {
        line.action = CommandAction::Version;
      }
      break;
  }
  return true;
}

// Takes one option, spec null for an unknown one. attached is a value written into the same
// word ("--opt=value", "-lVALUE"); a value-taking option without one takes the next word.
// Returns false with line.problem set when the option is refused.
bool takeOption(CommandLine& line, const OptionSpec* spec, const std::string& given,
                const std::optional<std::string>& attached, const std::vector<std::string>& args,
                std::size_t& i, bool utf8) {
  if (spec == nullptr) {
    // Only here is the option raw input that may hold control bytes; in the other messages it has
    // matched a row of the table.
    line.problem = "unknown option " + shown(given);
    return false;
  }
  if (spec->kind == OptionKind::Flag) {
    // Even "--yes=" is refused, because an empty attached value is still a value.
    if (attached) {
      line.problem = "option " + given + " takes no value";
      return false;
    }
    return take(line, *spec, given, {}, utf8);
  }
  std::string value;
  if (attached) {
    value = *attached;
  } else if (i + 1 < args.size()) {
    // Advances the caller's index so that the value is not read again as a word. It is taken
    // whatever it looks like: "-p -x" gives the prefix "-x".
    value = args[++i];
  } else {
    line.problem = "option " + given + " needs a value";
    return false;
  }
  return take(line, *spec, given, value, utf8);
}

// The one place that adds the program name and the help hint, so problems are stored bare until
// here. The line break is left to answerWithoutConsole.
CommandLine refused(CommandLine line) {
  line.action = CommandAction::Refuse;
  line.problem = "tavrin: " + line.problem + std::string(kSeeHelp);
  return line;
}

// True when the name opens for reading: an existing file.
bool namesExistingFile(FileSystem& fs, const std::string& name) {
  if (name.empty()) return false;
  try {
    // Opened only to see whether that works; the reader goes out of scope at once. A file that
    // exists but cannot be opened therefore counts as not there.
    ByteReader opened(fs, name);
  } catch (const TavrinError&) {
    return false;
  }
  return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, bool utf8) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The size test lets a lone "-" and an empty argument through as words.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.words.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped; a second one is an ordinary word, since optionsEnded is
    // tested earlier.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      // For "--tabs=8" the sign is at index 6, so the name is the 4 characters from index 2. Only
      // the first "=" separates, so "--output=a=b" gives the value "a=b".
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      std::optional<std::string> attached;
      if (equals != std::string::npos) attached = arg.substr(equals + 1);
      if (!takeOption(line, findLong(name), "--" + name, attached, args, i, utf8)) {
        return refused(line);
      }
      continue;
    }
    // One or more short options; a value-taking one takes the rest of the word, if any.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionSpec* spec = findShort(arg[k]);
      const bool valued = spec != nullptr && spec->kind != OptionKind::Flag;
      std::optional<std::string> attached;
      // In "-sl60" the s is stored first, then l takes "60". No "=" is skipped in this form, so
      // "-p=" gives the prefix "=".
      if (valued && k + 1 < arg.size()) attached = arg.substr(k + 1);
      if (!takeOption(line, spec, std::string("-") + arg[k], attached, args, i, utf8)) {
        return refused(line);
      }
      // The rest of the word was the value, or the next word was; neither may be read as more
      // flags.
      if (valued) break;
    }
  }
  // Checked after the last argument so that the order of the two options does not matter, and only
  // for a run, so that --help still gets its answer.
  if (line.json && line.answers.output && *line.answers.output == kStandardStreamName &&
      line.action == CommandAction::Run) {
    line.problem = "options --json and -o - both take standard output";
    return refused(line);
  }
  return line;
}

bool screenOnStandardError(const CommandLine& line) {
  return line.json || line.quiet ||
         (line.answers.output && *line.answers.output == kStandardStreamName);
}

CommandLine readCommandLine(FileSystem& fs, const std::vector<std::string>& args, bool utf8) {
  const std::string tail = commandTail(args);
  const std::string upperTail = upperCase(tail);
  // The outcome when the arguments are a file name: a run with the arguments untouched as words
  // and no answers set.
  CommandLine plain;
  plain.words = args;
  CommandLine line = parseCommandLine(args, utf8);
  // Options and "--" do not end up in words, so equality means that none was read. The file system
  // is then not asked at all.
  const bool onlyWords = line.action == CommandAction::Run && line.words == args;
  // A file found here overrides even a refusal, so a file named "-z" can be given as it is. Both
  // spellings of the tail are tried.
  if (onlyWords || namesExistingFile(fs, commandTailAsGiven(args)) ||
      namesExistingFile(fs, tail)) {
    return plain;
  }
  // Comes after the file check, so a file called "--help" wins. It also replaces the refusal that
  // parseCommandLine gives "-H", which it does not know in upper case.
  if (upperTail == "--HELP" || upperTail == "-H") line.action = CommandAction::Help;
  if (upperTail == "--VERSION") line.action = CommandAction::Version;
  return line;
}

std::string usageText() { return std::string(kUsage); }

int commandLineStatus(CommandAction action) {
  return action == CommandAction::Refuse ? kUsageExitStatus : 0;
}

std::optional<int> answerWithoutConsole(const CommandLine& line) {
  switch (line.action) {
    case CommandAction::Run:
      return std::nullopt;
    case CommandAction::Help:
      std::fputs(usageText().c_str(), stdout);
      break;
    case CommandAction::Version:
      // The copy gives fputs the terminating NUL that a string_view does not promise.
      std::fputs(std::string(kVersionLine).c_str(), stdout);
      break;
    case CommandAction::Refuse:
      std::fputs((line.problem + "\n").c_str(), stderr);
      break;
  }
  // A text that did not reach standard output (a full disk, /dev/full, a reader gone) is a
  // failure the caller must be able to see.
  errno = 0;
  // The flush brings out errors still hidden by buffering, and ferror catches a write that had
  // failed earlier. In that second case errno may still be 0 from the reset above, so EIO stands
  // in for it.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs(writeFailureLine(errno != 0 ? errno : EIO).c_str(), stderr);
    return kErrorExitStatus;
  }
  return commandLineStatus(line.action);
}

}  // namespace tavrin

#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

// Every way of writing an option and its value, and what each gives.
TEST(CommandLine, OptionsFillTheAnswersAndTheRestAreWords) {
  const CommandLine a = parseCommandLine(
      {"-s", "my", "-p", "notes", "--page-length=60", "file.bin", "-r0", "--tabs", "8", "-fy"});
  EXPECT_EQ(a.action, CommandAction::Run);
  EXPECT_EQ(a.words, (std::vector<std::string>{"my", "file.bin"}));
  EXPECT_EQ(a.answers.script, true);
  EXPECT_EQ(a.answers.prefix, "notes");
  EXPECT_EQ(a.answers.pageLength, 60);
  EXPECT_EQ(a.answers.reservedLines, 0);
  EXPECT_EQ(a.answers.tabWidth, 8);
  EXPECT_TRUE(a.answers.replace);
  EXPECT_TRUE(a.answers.yes);
  EXPECT_EQ(a.answers.output, std::nullopt);

  // "--" ends the options; a lone "-" is a word; the later of -s and -w holds.
  const CommandLine b = parseCommandLine(
      {"--wrap", "-o", "a very long output name.txt", "-", "--", "-y", "--prefix=x"});
  EXPECT_EQ(b.words, (std::vector<std::string>{"-", "-y", "--prefix=x"}));
  EXPECT_EQ(b.answers.script, false);
  EXPECT_EQ(b.answers.output, "a very long output name.txt");
  EXPECT_FALSE(b.answers.yes);
  EXPECT_EQ(b.answers.prefix, std::nullopt);
  EXPECT_EQ(parseCommandLine({"-s", "-w"}).answers.script, false);
  EXPECT_EQ(parseCommandLine({"-w", "--script"}).answers.script, true);
  // -R (the recovery page) is not -r (reserved lines), and is off unless given.
  EXPECT_FALSE(a.answers.recovery);
  EXPECT_TRUE(parseCommandLine({"-Rs"}).answers.recovery);
  EXPECT_TRUE(parseCommandLine({"--recovery"}).answers.recovery);
  EXPECT_EQ(parseCommandLine({"-R5"}).action, CommandAction::Refuse);

  // Values at the edges of the fields' ranges, and a value that begins with "-".
  const CommandLine c = parseCommandLine({"-l", "999", "-t9", "--reserve", "99", "-p", "-x"});
  EXPECT_EQ(c.answers.pageLength, 999);
  EXPECT_EQ(c.answers.tabWidth, 9);
  EXPECT_EQ(c.answers.reservedLines, 99);
  EXPECT_EQ(c.answers.prefix, "-x");
  EXPECT_EQ(parseCommandLine({"-l5", "-t1"}).answers.pageLength, 5);
  EXPECT_EQ(parseCommandLine({"-t0"}).answers.tabWidth, 0);  // tabs kept
  EXPECT_EQ(parseCommandLine({"-p", "SIXSIX"}).answers.prefix, "SIXSIX");
  // Six characters as the field counts them: UTF-8 characters in a UTF-8 locale.
  const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC";
  EXPECT_EQ(parseCommandLine({"-p", umlauts}, true).answers.prefix, umlauts);
  EXPECT_EQ(parseCommandLine({"-p", umlauts}, false).action, CommandAction::Refuse);
  EXPECT_EQ(parseCommandLine({"-p="}).answers.prefix, "=");
  EXPECT_EQ(parseCommandLine({"--prefix="}).answers.prefix, "");

  EXPECT_EQ(parseCommandLine({"-h"}).action, CommandAction::Help);
  EXPECT_EQ(parseCommandLine({"-y", "--help"}).action, CommandAction::Help);
  EXPECT_EQ(parseCommandLine({"--version"}).action, CommandAction::Version);
  // -q and --json change what is shown, not the answers; --json with -o - is refused, as
  // both want standard output.
  const CommandLine quiet = parseCommandLine({"-qy", "--json", "-o", "-", "x"});
  EXPECT_EQ(quiet.action, CommandAction::Refuse);
  EXPECT_NE(quiet.problem.find("--json and -o -"), std::string::npos) << quiet.problem;
  const CommandLine json = parseCommandLine({"-qy", "--json", "-o", "out", "x"});
  EXPECT_TRUE(json.quiet && json.json && json.answers.yes);
  EXPECT_TRUE(screenOnStandardError(json));
  EXPECT_TRUE(screenOnStandardError(parseCommandLine({"-o", "-"})));
  EXPECT_FALSE(screenOnStandardError(parseCommandLine({"-o", "out", "x"})));
}

// Each refused command line names the option and what is wrong, in one line.
TEST(CommandLine, BadOptionsAreRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const std::string help = " (see tavrin --help)";
  for (const Case& c : std::vector<Case>{
           {{"-x"}, "unknown option -x"},
           {{"-sx"}, "unknown option -x"},
           {{"--pages=3"}, "unknown option --pages"},
           {{"--HELP", "x"}, "unknown option --HELP"},
           {{"-l"}, "option -l needs a value"},
           {{"file", "--prefix"}, "option --prefix needs a value"},
           {{"--yes=1"}, "option --yes takes no value"},
           {{"-l", "4"},
            "option -l takes a page length from 5 to 999 in decimal digits, not \"4\""},
           {{"-l1000"},
            "option -l takes a page length from 5 to 999 in decimal digits, not \"1000\""},
           {{"--page-length", "1e2"},
            "option --page-length takes a page length from 5 to 999 in decimal digits, not "
            "\"1e2\""},
           {{"-l", "+60"},
            "option -l takes a page length from 5 to 999 in decimal digits, not \"+60\""},
           {{"-t", "10"}, "option -t takes a tab width from 0 to 9 in decimal digits, not \"10\""},
           {{"-t", ""}, "option -t takes a tab width from 0 to 9 in decimal digits, not \"\""},
           {{"-r", "100"},
            "option -r takes a number of reserved lines from 0 to 99 in decimal digits, not "
            "\"100\""},
           {{"-r", "-1"},
            "option -r takes a number of reserved lines from 0 to 99 in decimal digits, not "
            "\"-1\""},
           {{"-p", "SEVENCH"}, "option -p takes a prefix of at most 6 characters, not \"SEVENCH\""},
           {{"-o", "a\nb"}, "option -o takes no control characters in its file name"},
       }) {
    const CommandLine line = parseCommandLine(c.args);
    EXPECT_EQ(line.action, CommandAction::Refuse) << c.args[0];
    EXPECT_EQ(line.problem, "tavrin: " + c.problem + help) << c.args[0];
  }
}

// A command line that names an existing file, taken whole, is that file as it always was;
// only otherwise are its words read as options.
TEST(CommandLine, AnExistingFileOfTheWholeTailWins) {
  TempDir dir;
  writeFile("-y notes", "x");
  writeFile("--help", "x");
  auto fs = makePosixFileSystem();
  const std::size_t open = testing::openDescriptorCount();
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    std::vector<std::string> words;
    bool yes;
  };
  for (const Case& c : std::vector<Case>{
           {{"-y", "notes"}, CommandAction::Run, {"-y", "notes"}, false},
           {{"--help"}, CommandAction::Run, {"--help"}, false},
           {{"--HELP"}, CommandAction::Run, {"--HELP"}, false},  // names are found in any case
           {{"-y", "other"}, CommandAction::Run, {"other"}, true},
           {{"-h"}, CommandAction::Help, {}, false},
           {{"-H"}, CommandAction::Help, {}, false},
           {{"--Version "}, CommandAction::Version, {}, false},
           {{"-z"}, CommandAction::Refuse, {}, false},
       }) {
    const CommandLine line = readCommandLine(*fs, c.args);
    EXPECT_EQ(line.action, c.action) << c.args[0];
    if (c.action != CommandAction::Run) continue;
    EXPECT_EQ(line.words, c.words) << c.args[0];
    EXPECT_EQ(line.answers.yes, c.yes) << c.args[0];
  }
  EXPECT_EQ(testing::openDescriptorCount(), open);  // the look left nothing open
}

}  // namespace
}  // namespace tavrin

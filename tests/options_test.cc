// The built program given its answers as options: --help and --version, each option against
// the piped answers that give the same run, --yes that never waits, the refusal of bad
// options, and the exit statuses a script can rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBannerHeading = "Tavrin! 6.1 can:";

// Every file in the directory with its bytes.
std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : filesIn(dir)) files[name] = readFile(dir + "/" + name);
  return files;
}

void copyExample(const std::string& name, const std::string& dir) {
  fs::copy(sourceDir() + "/examples/" + name, dir + "/" + name);
}

RunOptions runIn(const TempDir& dir, std::vector<std::string> args, std::string input = {}) {
  return runInDir(dir.path(), std::move(args), std::move(input));
}

TEST(Options, HelpAndVersionPrintAndEndWithoutTheBanner) {
  TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"-h"},
                                               {"--HELP"},
                                               {"-H"},
                                               {"--version"},
                                               {"--Version"}}) {
    RunResult r = runTavrin(runIn(dir, args));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << args[0];
    EXPECT_EQ(r.errors, "") << args[0];
    EXPECT_EQ(r.output.find(kBannerHeading), std::string::npos) << args[0];
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << args[0];
    if (args[0].find_first_of("vV") != std::string::npos) {
      EXPECT_EQ(r.output, "tavrin 6.1\n");
      continue;
    }
    EXPECT_EQ(r.output.rfind("Usage: tavrin [OPTION]... [FILE]...\n", 0), 0u) << r.output;
    for (const char* part :
         {"binary script", "split message", "extracted", "filtered", "piped", "Exit status",
          "-l, --page-length N", "-y, --yes", "man tavrin", "LF alone"}) {
      EXPECT_NE(r.output.find(part), std::string::npos) << part;
    }
    for (const std::string& line : transcriptLines(r.output)) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});

  // A file that really has such a name is the input, as it always was.
  writeFile("--help", "A text that happens to be named --help.\r\n");
  RunResult r = runTavrin(runIn(dir, {"--help"}, "\n"));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(transcriptHoldsLine(r.output, std::string(kBannerHeading))) << r.output;
  EXPECT_TRUE(
      transcriptHoldsLine(r.output, "I recommend using the message wrapper (N) on this file."))
      << r.output;
}

// Each run given as options leaves the same files, transcript and status as the run with
// those answers piped in; the options' answers appear after their prompts as if typed.
TEST(Options, EachOptionGivesTheRunOfItsPipedAnswer) {
  struct Case {
    std::string input;
    std::vector<std::string> options;
    std::string pipedWithOptions;  // answers still piped in the run with options
    std::string piped;             // every answer piped
    int status = 0;
    std::string existing;  // a file that stands in both directories before the run
  };
  const std::string name = "hello.bin", text = "notes.txt";
  for (const Case& c : std::vector<Case>{
           {name, {"-s", "-p", "hello", "-l", "8", "-r", "0"}, "", "y\nhello\n8\n0\n", 0, ""},
           {text,
            {"--wrap", "--prefix=notes", "--tabs", "8", "--page-length=14", "-r2"},
            "",
            "n\nnotes\n8\n14\n2\n",
            0,
            ""},
           {text, {"--script"}, "\n\n\n", "y\n\n\n\n", 0, ""},
           {name, {"-w", "-t", "1"}, "\n\n\n", "n\n\n1\n\n\n", 0, ""},
           {name, {"-l", "8"}, "y\nab\n0\n", "y\nab\n8\n0\n", 0, ""},
           {name, {"-y"}, "", "\n\n\n\n", 0, ""},
           {name, {"--yes", "--prefix", "zz", "--reserve=99"}, "", "\nzz\n\n99\n", 0, ""},
           {"capture-message.txt", {"-o", "msg.tx"}, "", "msg.tx\n", 0, ""},
           {"capture-message.txt", {"-y"}, "", "\n", 0, ""},
           // Options whose prompts the run does not show are ignored.
           {"capture-script.txt", {"-p", "xx", "-t", "3", "-l", "9", "-o", "x"}, "", "", 0, ""},
           {text, {"-s", "-t", "3"}, "\n\n\n", "y\n\n\n\n", 0, ""},
           // The question whether the rebuilt file may replace a file of its name.
           {"capture-script.txt", {"-f"}, "", "y\n", 0, "hello.bin"},
           {"capture-script.txt", {"--replace", "--yes"}, "", "y\n", 0, "hello.bin"},
           {"capture-script.txt", {"-y"}, "", "\n", 1, "hello.bin"},
       }) {
    std::string what = c.input;
    for (const std::string& o : c.options) what += " " + o;
    SCOPED_TRACE(what);
    TempDir withOptions;
    copyExample(c.input, withOptions.path());
    if (!c.existing.empty()) writeFile(withOptions.path() + "/" + c.existing, "older");
    std::vector<std::string> args = c.options;
    args.push_back(c.input);
    RunResult a = runTavrin(runIn(withOptions, args, c.pipedWithOptions));

    TempDir withAnswers;
    copyExample(c.input, withAnswers.path());
    if (!c.existing.empty()) writeFile(withAnswers.path() + "/" + c.existing, "older");
    RunResult b = runTavrin(runIn(withAnswers, {c.input}, c.piped));

    ASSERT_FALSE(a.timedOut || b.timedOut);
    EXPECT_EQ(a.exitStatus, c.status) << a.output;
    EXPECT_EQ(a.exitStatus, b.exitStatus);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.errors, "");
    EXPECT_GT(filesIn(withOptions.path()).size(), 1u) << a.output;
    EXPECT_EQ(contents(withOptions.path()), contents(withAnswers.path()));
  }

  // The filter's output name is taken whole; the field's six characters are no limit.
  TempDir dir;
  copyExample("capture-message.txt", dir.path());
  RunResult r = runTavrin(runIn(dir, {"--output=the filtered notes.txt", "capture-message.txt"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_TRUE(transcriptHoldsLine(r.output, "Output filename [CAPTUR.OUT]? the filtered notes.txt"))
      << r.output;
  EXPECT_TRUE(fileExists("THE FILTERED NOTES.TXT"));
}

// -w and -s write a file whose first bytes hold a page marker as told (a text about
// captures), with the format question answered as usual; without them it is filtered.
TEST(Options, WrapAndScriptDecideOverAMarkerInTheFirstBytes) {
  struct Case {
    std::vector<std::string> options;
    std::string answerShown;  // the format question's row; empty: no question
    std::string made;
  };
  for (const Case& c : std::vector<Case>{{{"-w", "-y"}, "Which format [N]? N", "CAPTUR1.TV"},
                                         {{"-s", "-y"}, "Which format [N]? Y", "CAPTUR1.BAS"},
                                         {{"-y"}, "", "CAPTUR.OUT"}}) {
    SCOPED_TRACE(c.made);
    TempDir dir;
    copyExample("capture-message.txt", dir.path());
    std::vector<std::string> args = c.options;
    args.push_back("capture-message.txt");
    const RunResult r = runTavrin(runIn(dir, args));
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(transcriptHoldsLine(r.output, "Which format [N]? N") ||
                  transcriptHoldsLine(r.output, "Which format [N]? Y"),
              !c.answerShown.empty())
        << r.output;
    if (!c.answerShown.empty()) {
      EXPECT_TRUE(transcriptHoldsLine(r.output, c.answerShown));
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{c.made, "capture-message.txt"}));
  }
}
// Bad options end the run before anything is shown or written: one line on standard error
// that names the option, status 2.
TEST(Options, BadOptionsEndWithStatus2AndWriteNothing) {
  TempDir dir;
  copyExample("hello.bin", dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"--frobnicate", "hello.bin"}, "unknown option --frobnicate"},
           {{"-sz", "hello.bin"}, "unknown option -z"},
           {{"hello.bin", "-l"}, "option -l needs a value"},
           {{"-l", "1000", "hello.bin"}, "option -l takes a page length from 5 to 999"},
           {{"--page-length=4e4", "hello.bin"}, "option --page-length takes a page length"},
           {{"-t10", "hello.bin"}, "option -t takes a tab width from 0 to 9"},
           {{"-r", "100", "hello.bin"}, "option -r takes a number of reserved lines"},
           {{"--prefix", "toolong", "hello.bin"}, "option --prefix takes a prefix of at most 6"},
           {{"--yes=no", "hello.bin"}, "option --yes takes no value"},
       }) {
    RunResult r = runTavrin(runIn(dir, c.args, "y\n\n\n\n"));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 2) << c.says;
    EXPECT_EQ(r.output, "") << c.says;
    EXPECT_EQ(r.errors.rfind("tavrin: " + c.says, 0), 0u) << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
    EXPECT_NE(r.errors.find("(see tavrin --help)"), std::string::npos) << r.errors;
  }
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"hello.bin"});
}

// Scripts can tell a run that did nothing (status 1) from one that did its work or that the
// user stopped with an empty answer (status 0).
TEST(Options, RunsThatDoNothingEndWithStatus1) {
  TempDir dir;
  // A path of exactly 200 bytes, longer than the field's 49 characters.
  const std::string folders = std::string(90, 'd') + "/" + std::string(90, 'e');
  fs::create_directories(folders);
  const std::string path = folders + "/long-path-name.txt";
  ASSERT_EQ(path.size(), 200u);
  writeFile(path, "A text at the end of a long path.\r\n");
  writeFile("big.bin", std::string(1, '\0') + std::string(24000, 'x'));

  struct Case {
    std::vector<std::string> args;
    std::string piped;
    std::vector<int> closed;
    int status;
    std::string lastLine;
  };
  for (const Case& c : std::vector<Case>{
           {{}, path + "\n\nlong\n\n\n\n", {}, 0, "Complete!"},
           {{}, "", {0}, 1, "Input filename (text/binary)?"},  // tavrin </dev/null
           {{}, "", {}, 1, "Input filename (text/binary)?"},
           {{"missing.txt"}, "", {}, 1, "Input filename (text/binary)?"},
           {{}, "missing.txt\n", {}, 1, "Input filename (text/binary)?"},
           {{}, "missing.txt", {}, 1, "Input filename (text/binary)?"},
           {{"-y"}, "", {}, 1, "Input filename (text/binary)?"},
           {{"big.bin"}, "y\n", {}, 1, "Sorry -- Tavrin! doesn't support huge scripts yet."},
           {{"-s", "big.bin"}, "", {}, 1, "Sorry -- Tavrin! doesn't support huge scripts yet."},
           {{}, "\n", {}, 0, "Input filename (text/binary)?"},
           {{"missing.txt"}, "\nmore\n", {}, 0, "Input filename (text/binary)?"},
       }) {
    RunOptions options = runIn(dir, c.args, c.piped);
    options.closed = c.closed;
    RunResult r = runTavrin(options);
    ASSERT_FALSE(r.timedOut);
    const std::string what = (c.args.empty() ? "" : c.args.back()) + "|" + c.piped.substr(0, 20);
    EXPECT_EQ(r.exitStatus, c.status) << what << "\n" << r.output;
    EXPECT_EQ(transcriptLines(r.output).back(), c.lastLine) << what;
  }
  // The long name was found whole, and the field showed its last 49 characters.
  EXPECT_TRUE(fileExists("LONG1.TV"));
  RunResult shown = runTavrin(runIn(dir, {}, path + "\n\n"));
  EXPECT_TRUE(
      transcriptHoldsLine(shown.output, "Input filename (text/binary)? " + path.substr(151)))
      << shown.output;
}

// With --yes the run never waits for a key, even when a person could type one: a terminal
// that sends nothing sees the whole run with the defaults, and an error report that does
// not wait for "Hit any key".
TEST(Options, YesNeverWaitsAtATerminal) {
  TempDir dir;
  writeFile("data.bin", std::string("\x01\x02") + std::string(100, 'd'));
  PtyOptions run;
  run.dir = dir.path();
  run.args = {"-y", "data.bin"};
  {
    PtySession s(tavrinBinary(), run);
    EXPECT_EQ(s.waitExit(), 0) << s.screenText();
    EXPECT_NE(s.screenText().find("Lines to reserve on first message [5]? 5"), std::string::npos)
        << s.screenText();
  }
  EXPECT_TRUE(fileExists("DATA1.BAS"));

  fs::remove("DATA1.BAS");
  fs::create_directory("DATA1.BAS");  // where the first page file goes
  PtySession s(tavrinBinary(), run);
  EXPECT_EQ(s.waitExit(), 1) << s.screenText();
  EXPECT_NE(s.screenText().find("Path/File access error while opening DATA1.BAS"),
            std::string::npos)
      << s.screenText();
  EXPECT_EQ(s.screenText().find("Hit any key"), std::string::npos) << s.screenText();
}

}  // namespace
}  // namespace tavrin::testing

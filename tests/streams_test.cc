// The built program among the platform's streams: write errors on standard output, names
// with blanks at their ends, piped answers in UTF-8, standard output as the filtered text,
// quiet runs, the machine-readable result and standard input as the input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

// The program started by /bin/sh with its arguments after `$T` in script (quoted by the
// caller), so that the shell can redirect its streams.
RunResult runShell(const std::string& dir, const std::string& script, std::string input = {}) {
  RunOptions options = runInDir(dir, {"-c", "T=\"$TAVRIN_BIN\"; " + script}, std::move(input));
  options.env.push_back("TAVRIN_BIN=" + tavrinBinary());
  return runPiped("/bin/sh", options);
}

using nlohmann::json;

// A text of many lines, and its pages as a wrap of 20-line pages writes them.
struct WrappedText {
  std::string text;
  std::vector<std::string> pages;
};

WrappedText wrappedText(const std::string& dir) {
  WrappedText w;
  for (int i = 1; i <= 120; ++i) w.text += "Line " + std::to_string(i) + " of the notes.\r\n";
  writeFile(dir + "/long.txt", w.text);
  RunResult r = runTavrin(runInDir(dir, {"-y", "-w", "-l", "20", "-p", "pg", "long.txt"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  for (int page = 1; fileExists(dir + "/PG" + std::to_string(page) + ".TV"); ++page) {
    w.pages.push_back(readFile(dir + "/PG" + std::to_string(page) + ".TV"));
  }
  EXPECT_GE(w.pages.size(), 4u);
  return w;
}

TEST(Streams, AFullStandardOutputIsAWriteError) {
  TempDir dir;
  writeFile("notes.txt", "one line\r\n");
  for (const std::string& run : {std::string("\"$T\" --help"), std::string("\"$T\" --version"),
                                 std::string("\"$T\" -y notes.txt")}) {
    RunResult r = runShell(dir.path(), run + " >/dev/full");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1) << run;
    EXPECT_EQ(r.errors, "tavrin: write error: No space left on device\n") << run;
  }
  // The run itself was done: the failure is the screen's, not the files'.
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"NOTES1.TV", "notes.txt"}));
}

TEST(Streams, NamesWithBlanksAtTheirEndsAreFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string piped;    // the answers
    std::string written;  // the first page written
    std::string text;     // the text it holds: which file was read
  };
  const std::string rest = "n\n\n\n\n\n";
  const std::vector<Case> cases = {
      {"a command-line word with a leading blank", {" lead.txt"}, rest, "LEAD1.TV", "lead"},
      {"a command-line word with a trailing blank", {"trail.txt "}, rest, "TRAIL1.TV", "trail"},
      {"a piped name whose trimmed spelling is no file",
       {},
       "trail.txt \n" + rest,
       "TRAIL1.TV",
       "trail"},
      // An answer is looked up trimmed first, a command-line word whole first.
      {"a piped name whose trimmed spelling is a file",
       {"-p", "trim"},
       " both.txt\n" + rest,
       "TRIM1.TV",
       "trim"},
      {"a command-line word that names both", {" both.txt"}, rest, "BOTH1.TV", "blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(" lead.txt", "lead\r\n");
    writeFile("trail.txt ", "trail\r\n");
    writeFile(" both.txt", "blank\r\n");
    writeFile("both.txt", "trim\r\n");
    RunResult r = runTavrin(runInDir(dir.path(), c.args, c.piped));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("File not found."), std::string::npos) << r.output;
    ASSERT_TRUE(fileExists(c.written)) << r.output;
    EXPECT_NE(readFile(c.written).find("\r\n" + c.text + "\r\n"), std::string::npos);
  }
}

TEST(Streams, PipedUtf8AnswersAreCutAtWholeCharacters) {
  TempDir dir;
  writeFile("notes.txt", "one line\r\n");
  const std::string euro = "\xE2\x82\xAC";
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += euro;
  RunResult r = runTavrin(runInDir(dir.path(), {"notes.txt"}, "n\n" + seven + "\n\n\n\n"));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(filesIn(dir.path()),
            (std::vector<std::string>{"notes.txt", seven.substr(0, 6 * euro.size()) + "1.TV"}));
}

TEST(Streams, TheFilteredTextGoesToStandardOutputInOrder) {
  TempDir dir;
  const WrappedText w = wrappedText(dir.path());
  // In page order, and with the pages out of order, which a file would be written again for.
  std::string inOrder, reordered;
  for (const std::string& page : w.pages) inOrder += page;
  reordered = w.pages[2] + w.pages[0] + w.pages[3] + w.pages[1];
  for (std::size_t i = 4; i < w.pages.size(); ++i) reordered += w.pages[i];
  writeFile("in-order.txt", inOrder);
  writeFile("reordered.txt", reordered);
  // What a filter writes into a file, for the same pages.
  ASSERT_EQ(runTavrin(runInDir(dir.path(), {"-y", "-o", "whole.out", "in-order.txt"})).exitStatus,
            0);
  const std::string filtered = readFile("WHOLE.OUT");
  ASSERT_EQ(filtered.substr(0, w.text.size()), w.text);
  for (const char* capture : {"in-order.txt", "reordered.txt"}) {
    SCOPED_TRACE(capture);
    RunResult r = runTavrin(runInDir(dir.path(), {"-y", "-o", "-", capture}));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_TRUE(r.output == filtered);
    // The screen went to standard error.
    EXPECT_TRUE(transcriptHoldsLine(r.errors, "Complete!")) << r.errors;
    EXPECT_TRUE(transcriptHoldsLine(r.errors, "Out of order: read in page order.") ==
                (std::string(capture) == "reordered.txt"));
  }
  // Through a named pipe given to -o, whose reader is there before the program starts (the
  // text fits in the pipe).
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult r = runTavrin(runInDir(dir.path(), {"-y", "-o", "fifo", "reordered.txt"}));
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  std::string piped(filtered.size() + 100, '\0');
  const ssize_t n = ::read(reader, piped.data(), piped.size());
  ::close(reader);
  piped.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_TRUE(piped == filtered);
  // Standard output that is the input is refused before anything is written.
  r = runShell(dir.path(), "\"$T\" -y -o - in-order.txt >> in-order.txt");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.errors.find("File already open"), std::string::npos) << r.errors;
  EXPECT_EQ(readFile("in-order.txt"), inOrder);
}

TEST(Streams, AQuietRunShowsOnlyItsResultOnStandardError) {
  TempDir dir;
  const WrappedText w = wrappedText(dir.path());
  writeFile("capture.txt", w.pages[0] + w.pages[2] + w.pages[2] + w.pages[3]);
  struct Case {
    std::vector<std::string> args;
    std::string piped;
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"-q", "-y", "-o", "out.txt", "capture.txt"},
       "",
       1,
       "Complete!\nMissing: page 2.\nGiven twice: page 3; the first copy was used.\nThe capture "
       "ends after page 4; page 5 and any after it are missing.\n"},
      // Piped answers are still read: here the prefix.
      {{"-q", "-w", "long.txt"}, "qq\n\n\n\n", 0, "Complete!\n"},
      {{"-q", "missing.txt"}, "", 1, "File not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult r = runTavrin(runInDir(dir.path(), c.args, c.piped));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, c.errors);
  }
  EXPECT_TRUE(fileExists("QQ1.TV"));
}

// The object --json writes, parsed: exactly one line on standard output.
json jsonOf(const RunResult& r) {
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  return json::parse(r.output);
}

TEST(Streams, JsonTellsTheResultOfEveryMode) {
  TempDir dir;
  const WrappedText w = wrappedText(dir.path());
  writeFile("capture.txt", w.pages[1] + w.pages[0] + w.pages[1] + w.pages[3]);
  writeFile("data.bin", std::string("\x01\x02\x00\xff binary", 12));

  RunResult r = runTavrin(runInDir(dir.path(), {"--json", "-y", "-p", "dt", "data.bin"}));
  json j = jsonOf(r);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(j["mode"], "encode");
  EXPECT_EQ(j["result"], "encoded");
  EXPECT_EQ(j["inputs"], json::array({"data.bin"}));
  ASSERT_EQ(j["files"].size(), 1u);
  EXPECT_EQ(j["files"][0]["name"], "DT1.BAS");
  EXPECT_EQ(j["files"][0]["size"], readFile("DT1.BAS").size());
  EXPECT_TRUE(j["error"].is_null());
  EXPECT_TRUE(j["pages"].is_null());
  EXPECT_EQ(j["status"], 0);
  // The screen went to standard error.
  EXPECT_NE(r.errors.find("Now writing: DT1.BAS"), std::string::npos);

  std::rename("data.bin", "data.orig");
  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "DT1.BAS"}));
  j = jsonOf(r);
  EXPECT_EQ(j["mode"], "extract");
  EXPECT_EQ(j["result"], "extracted");
  EXPECT_EQ(j["files"][0]["name"], "DATA.BIN");
  EXPECT_EQ(j["files"][0]["size"], 12);
  EXPECT_EQ(j["pages"]["found"], 1);
  EXPECT_EQ(j["status"], 0);

  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "-o", "notes.out", "capture.txt"}));
  j = jsonOf(r);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(j["mode"], "filter");
  EXPECT_EQ(j["result"], "filtered");
  EXPECT_EQ(j["files"], json::parse(R"([{"name":"NOTES.OUT","size":)" +
                                    std::to_string(readFile("NOTES.OUT").size()) + "}]"));
  EXPECT_EQ(j["pages"], json::parse(R"({"found":3,"missing":[{"first":3,"last":3}],
      "given_twice":[{"first":2,"last":2}],"cut_short":[],"without_page_1":false,"out_of_order":true,
      "ends_after":4,"ends_inside":null})"));
  EXPECT_EQ(j["status"], 1);

  // Several inputs: every one, in the order read.
  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "-o", "two.out", "PG2.TV", "PG1.TV"}));
  j = jsonOf(r);
  EXPECT_EQ(j["inputs"], json::array({"PG1.TV", "PG2.TV"}));
  EXPECT_EQ(j["pages"]["found"], 2);

  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "-w", "-p", "x", "long.txt"}));
  j = jsonOf(r);
  EXPECT_EQ(j["mode"], "wrap");
  EXPECT_EQ(j["result"], "wrapped");
  EXPECT_TRUE(j["mail"].is_null());

  // Mail: its messages and the kinds of parts decoded.
  writeFile("box.mbox", readFile(sourceDir() + "/tests/fixtures/mail/field-base64.mbox"));
  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "-o", "box.out", "box.mbox"}));
  json m = jsonOf(r);
  EXPECT_EQ(m["mode"], "filter") << r.errors;
  EXPECT_EQ(m["mail"]["messages"], 4);
  EXPECT_EQ(m["mail"]["base64"], 4);
  EXPECT_EQ(m["mail"]["quoted_printable"], 0);

  // The default page length makes fewer pages than the 20-line pages of the text.
  ASSERT_GE(j["files"].size(), 2u);
  const std::string last = "X" + std::to_string(j["files"].size()) + ".TV";
  EXPECT_EQ(j["files"].back()["name"], last);
  EXPECT_EQ(j["files"].back()["size"], readFile(last).size());
  EXPECT_FALSE(fileExists("X" + std::to_string(j["files"].size() + 1) + ".TV"));
}

TEST(Streams, JsonTellsFailuresAndRefusals) {
  TempDir dir;
  writeFile("notes.txt", "one line\r\n");
  RunResult r = runTavrin(runInDir(dir.path(), {"--json", "missing.txt"}));
  json j = jsonOf(r);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(j["mode"].is_null());
  EXPECT_EQ(j["result"], "refused");
  EXPECT_EQ(j["status"], 1);

  // A failure with the error report: the output directory is missing.
  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "-w", "-p", "no/x", "notes.txt"}));
  j = jsonOf(r);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(j["mode"], "wrap");
  EXPECT_EQ(j["result"], "failed");
  EXPECT_NE(j["error"].get<std::string>().find("NO/X1.TV"), std::string::npos) << j["error"];
  EXPECT_EQ(j["status"], 1);

  // A reader's own failure, in its words: a script cut off inside its page.
  writeFile("data.bin", std::string(300, '\x01'));
  ASSERT_EQ(runTavrin(runInDir(dir.path(), {"-y", "-p", "ct", "data.bin"})).exitStatus, 0);
  writeFile("cut.txt", readFile("CT1.BAS").substr(0, 400));
  r = runTavrin(runInDir(dir.path(), {"--json", "-y", "cut.txt"}));
  j = jsonOf(r);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(j["mode"], "extract");
  EXPECT_EQ(j["result"], "failed");
  EXPECT_EQ(j["error"], "Error reading script.");
  EXPECT_EQ(j["files"], json::array());
  EXPECT_EQ(j["pages"]["found"], 1);
  EXPECT_EQ(j["pages"]["ends_inside"], 1);

  // --json and -o - both want standard output.
  r = runTavrin(runInDir(dir.path(), {"--json", "-o", "-", "notes.txt"}));
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output, "");
}

TEST(Streams, StandardInputAndPipesAreReadAsFiles) {
  TempDir dir;
  const WrappedText w = wrappedText(dir.path());
  const std::string capture = w.pages[1] + w.pages[0] + w.pages[2] + w.pages[3];
  writeFile("capture.txt", capture);
  ASSERT_EQ(runTavrin(runInDir(dir.path(), {"-y", "-o", "named.out", "capture.txt"})).exitStatus,
            1);  // the last pages are not there
  const std::string filtered = readFile("NAMED.OUT");
  struct Case {
    const char* what;
    std::string script;  // run by bash, $T the program
    std::string output;  // the file it writes
  };
  const std::vector<Case> cases = {
      // The data is no answer: the prompts take their defaults, the output name too.
      {"- from a pipe", "cat capture.txt | \"$T\" -", "STDIN.OUT"},
      {"/dev/stdin", "cat capture.txt | \"$T\" -y -o dev.out /dev/stdin", "DEV.OUT"},
      {"a process substitution", "\"$T\" -y -o sub.out <(cat capture.txt)", "SUB.OUT"},
      // The writer comes after the program has opened the pipe.
      {"a named pipe",
       "mkfifo fifo; (sleep 0.2; cat capture.txt > fifo) & \"$T\" -y -o fifo.out fifo; s=$?; "
       "wait; exit $s",
       "FIFO.OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = runInDir(dir.path(), {"-c", "T=\"$TAVRIN_BIN\"; " + c.script});
    options.env.push_back("TAVRIN_BIN=" + tavrinBinary());
    RunResult r = runPiped("/bin/bash", options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_TRUE(transcriptHoldsLine(r.output, "Missing: page 5.") ||
                r.output.find("ends after page 4") != std::string::npos)
        << r.output;
    ASSERT_TRUE(fileExists(c.output)) << r.output;
    EXPECT_TRUE(readFile(c.output) == filtered);
  }
  // Nothing piped is an empty file; a file named - is ./-.
  RunResult r = runTavrin(runInDir(dir.path(), {"-"}));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(transcriptHoldsLine(r.output, "   File not found.")) << r.output;
  writeFile("-", capture);
  r = runTavrin(runInDir(dir.path(), {"-y", "-o", "dash.out", "./-"}, "not a capture\n"));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(readFile("DASH.OUT") == filtered);
  // No temporary file is left in $TMPDIR.
  ASSERT_EQ(::mkdir("tmp", 0700), 0);
  RunOptions options = runInDir(dir.path(), {"-y", "-o", "tmp.out", "-"}, capture);
  options.env.push_back("TMPDIR=" + dir.path() + "/tmp");
  r = runTavrin(options);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(readFile("TMP.OUT") == filtered);
  EXPECT_EQ(filesIn(dir.path() + "/tmp"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavrin::testing

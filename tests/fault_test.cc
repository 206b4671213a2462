// The built program against faults around it: inputs it cannot read, page files it
// cannot create, a file system that fills up, standard output closed or unread, and
// standard input that ends early or was never open. Each case checks what the user sees,
// the exit status and what is left on disk; the input is never changed.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

bool holdsLine(const std::string& transcript, const std::string& line) {
  for (const auto& l : transcriptLines(transcript)) {
    if (l == line) return true;
  }
  return false;
}

std::string lastLine(const std::string& transcript) {
  std::vector<std::string> lines = transcriptLines(transcript);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines.empty() ? std::string() : lines.back();
}

std::string randomBinary(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  out[0] = '\x01';  // a control byte up front: classified as binary
  return out;
}

std::string textLines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "Line " + std::to_string(i) + " of the notes\r\n";
  return out;
}

// Pages name1, name2, ... read from dir, joined with mail between them.
std::string joinedPages(const std::string& dir, const std::string& stem, const std::string& ext) {
  std::string out = "Subject: pages\r\n\r\n";
  for (int page = 1; fileExists(dir + "/" + stem + std::to_string(page) + ext); ++page) {
    out += readFile(dir + "/" + stem + std::to_string(page) + ext) + "-- \r\nMail\r\n";
  }
  return out;
}

// The inputs of the writing modes with the answers for their page length, and the
// captures a clean run of the first two makes for the reading modes.
struct Inputs {
  Inputs(std::size_t binaryBytes, int lines, int pageLength)
      : binary(randomBinary(binaryBytes, 5)),
        text(textLines(lines)),
        scriptAnswers("\n\n" + std::to_string(pageLength) + "\n\n"),
        messageAnswers("\n\n\n" + std::to_string(pageLength) + "\n\n") {
    TempDir dir;
    writeFile("data.bin", binary);
    writeFile("notes.txt", text);
    EXPECT_EQ(runTavrin(runInDir(dir.path(), {"data.bin"}, scriptAnswers)).exitStatus, 0);
    EXPECT_EQ(runTavrin(runInDir(dir.path(), {"notes.txt"}, messageAnswers)).exitStatus, 0);
    script = joinedPages(dir.path(), "DATA", ".BAS");
    message = joinedPages(dir.path(), "NOTES", ".TV");
  }
  std::string binary, text;
  std::string scriptAnswers, messageAnswers;
  std::string script;   // DATA1.BAS, DATA2.BAS, ... joined
  std::string message;  // NOTES1.TV, NOTES2.TV, ... joined
};

// Small inputs that make several short pages.
const Inputs& inputs() {
  static const Inputs small(3000, 100, 10);
  return small;
}

TEST(Faults, InputThatCannotBeOpenedEndsWithTheReport) {
  struct Case {
    std::vector<std::string> args;
    std::string typed;
    std::string report;
  };
  for (const Case& c : {
           // Named on the command line, a directory stands for its files (none here); typed,
           // it is no file.
           Case{{"folder"}, "", "Several inputs hold no capture; name one file to encode or wrap."},
           Case{{}, "folder\n", "Path/File access error while opening FOLDER"},
           Case{{"nodir/notes.txt"}, "", "Path not found while opening NODIR/NOTES.TXT"},
           Case{{}, "nodir/notes.txt\n", "Path not found while opening NODIR/NOTES.TXT"},
       }) {
    SCOPED_TRACE(c.typed + (c.args.empty() ? "" : c.args[0]));
    TempDir dir;
    fs::create_directory("folder");
    RunResult r = runTavrin(runInDir(dir.path(), c.args, c.typed));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(lastLine(r.output), c.report) << r.output;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty("folder"));
  }
}

// A named pipe has no end and no writer: neither as the input nor in the place of a page
// file may it hold the program.
TEST(Faults, ANamedPipeIsReadAsItComesAndNeverWaitedForAsAnOutput) {
  TempDir dir;
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  // An input pipe is waited on until a writer comes; one that writes nothing is an empty
  // file: not found, and then the answers end at the prompt.
  RunOptions options =
      runInDir(dir.path(), {"-c", "(sleep 0.2; : >pipe) & \"$T\" pipe; s=$?; wait; exit $s"});
  options.env.push_back("T=" + tavrinBinary());
  options.timeout = std::chrono::seconds(10);
  RunResult r = runPiped("/bin/sh", options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(holdsLine(r.output, "   File not found.")) << r.output;

  writeFile("notes.txt", "Some notes\r\n");
  ASSERT_EQ(mkfifo("NOTES1.TV", 0644), 0);
  options = runInDir(dir.path(), {"notes.txt"});
  options.timeout = std::chrono::seconds(10);
  r = runTavrin(options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(lastLine(r.output), "Device unavailable while opening NOTES1.TV") << r.output;
  EXPECT_EQ(readFile("notes.txt"), "Some notes\r\n");
}

// The superuser reads any file, so the program runs as a user bound by permissions.
TEST(Faults, UnreadableInputEndsWithTheReport) {
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  writeFile("locked.txt", "secret notes\r\n");
  chmod("locked.txt", 0);
  const std::string path = dir.path();
  const int result = runUnprivileged([&path] {
    RunResult r = runTavrin(runInDir(path, {"locked.txt"}));
    if (r.exitStatus == 126 || r.exitStatus == 127) return 10;  // the program is out of reach
    return r.exitStatus == 1 &&
                   lastLine(r.output) == "Permission denied while opening LOCKED.TXT" &&
                   filesIn(path) == std::vector<std::string>{"locked.txt"}
               ? 0
               : 1;
  });
  if (result == -1 || result == 10)
    GTEST_SKIP() << "cannot run the program as a user bound by file permissions";
  EXPECT_EQ(result, 0);
  chmod("locked.txt", 0644);
  EXPECT_EQ(readFile("locked.txt"), "secret notes\r\n");
}

struct WriteCase {
  std::string what;
  std::string input;  // the input file's name
  std::string bytes;  // its content
  std::string typed;
  std::vector<std::string> written;  // the files the mode writes, in order
};

std::vector<std::string> pageNames(const std::string& stem, const std::string& ext) {
  std::vector<std::string> names;
  for (int page = 1; page <= 200; ++page) names.push_back(stem + std::to_string(page) + ext);
  return names;
}

std::vector<WriteCase> writeCases(const Inputs& in = inputs()) {
  return {
      {"binary script", "data.bin", in.binary, in.scriptAnswers, pageNames("DATA", ".BAS")},
      {"split message", "notes.txt", in.text, in.messageAnswers, pageNames("NOTES", ".TV")},
      {"extraction", "mail.txt", in.script, "", {"DATA.BIN"}},
      {"filtering", "pages.txt", in.message, "\n", {"PAGES.OUT"}},
  };
}

// The files a clean run of c writes, by name.
std::vector<std::string> cleanRun(const WriteCase& c) {
  TempDir dir;
  writeFile(c.input, c.bytes);
  EXPECT_EQ(runTavrin(runInDir(dir.path(), {c.input}, c.typed)).exitStatus, 0) << c.what;
  std::vector<std::string> files;
  for (const auto& name : c.written) files.push_back(fileExists(name) ? readFile(name) : "");
  return files;
}

// In the place of the second file (or the only one) of each mode: a directory, a link to
// a file outside the directory, a dangling link. Nothing is written through the link,
// nothing outside, and what came before stays whole. The extraction asks before it would
// replace a link and, with no answer piped, leaves it.
TEST(Faults, AFileThatCannotBeCreatedBecauseSomethingIsInTheWay) {
  enum class Blocker { Directory, Link, DanglingLink };
  for (const WriteCase& c : writeCases()) {
    const std::vector<std::string> clean = cleanRun(c);
    const std::size_t blocked = c.written.size() > 1 ? 1 : 0;
    const std::string name = c.written[blocked];
    for (Blocker blocker : {Blocker::Directory, Blocker::Link, Blocker::DanglingLink}) {
      SCOPED_TRACE(c.what + (blocker == Blocker::Directory ? ", a directory"
                             : blocker == Blocker::Link    ? ", a link"
                                                           : ", a dangling link"));
      TempDir outer;
      fs::create_directory("outside");
      writeFile("outside/victim", "my work\r\n");
      fs::create_directory("here");
      const std::string here = outer.path() + "/here";
      fs::current_path(here);
      writeFile(c.input, c.bytes);
      switch (blocker) {
        case Blocker::Directory:
          fs::create_directory(name);
          break;
        case Blocker::Link:
          fs::create_symlink("../outside/victim", name);
          break;
        case Blocker::DanglingLink:
          fs::create_symlink("../outside/nothing", name);
          break;
      }
      RunResult r = runTavrin(runInDir(here, {c.input}, c.typed));
      ASSERT_FALSE(r.timedOut);
      EXPECT_EQ(r.exitStatus, 1);
      std::string report = "Path/File access error while opening " + name;
      // A link under the rebuilt file's name is something there, which is not replaced
      // unasked; a directory is a failure of the file system, told as in the other modes.
      if (c.what == "extraction" && blocker != Blocker::Directory) {
        report = name + " exists; not replaced.";
      }
      EXPECT_EQ(lastLine(r.output), report) << r.output;
      if (blocked == 1) {
        EXPECT_EQ(readFile(c.written[0]), clean[0]);
      }
      if (blocker == Blocker::Directory) {
        EXPECT_TRUE(fs::is_empty(name));
      } else {
        EXPECT_TRUE(fs::is_symlink(name));
      }
      std::vector<std::string> left = {c.input};
      left.insert(left.end(), c.written.begin(),
                  c.written.begin() + static_cast<long>(blocked) + 1);
      std::sort(left.begin(), left.end());
      EXPECT_EQ(filesIn(here), left);
      EXPECT_EQ(readFile(c.input), c.bytes);
      EXPECT_EQ(filesIn(outer.path() + "/outside"), std::vector<std::string>{"victim"});
      EXPECT_EQ(readFile(outer.path() + "/outside/victim"), "my work\r\n");
    }
  }
}

// A tmpfs of 64 KiB mounted in a fresh directory, unmounted at the end; mounting needs
// the superuser (and a system that lets it).
class SmallFileSystem {
 public:
  SmallFileSystem() : path_(dir_.path() + "/small") {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  // Empties it, then puts the input and a ballast file that leaves `room` bytes free.
  void prepare(const std::string& input, const std::string& bytes, std::size_t room) {
    for (const auto& e : fs::directory_iterator(path_)) fs::remove_all(e.path());
    writeFile(path_ + "/" + input, bytes);
    struct statvfs st;
    ::statvfs(path_.c_str(), &st);
    const std::size_t free = st.f_bavail * st.f_frsize;
    if (free > room) writeFile(path_ + "/ballast", std::string(free - room, 'b'));
  }

 private:
  TempDir dir_;
  std::string path_;
  bool mounted_ = false;
};

TEST(Faults, ARealFileSystemThatFillsUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs the superuser";
  SmallFileSystem small;
  if (!small.mounted()) GTEST_SKIP() << "this system does not let a tmpfs be mounted here";
  // Pages of two to three blocks of 4 KiB, and three blocks of room: each writing mode
  // fills the file system in the middle of a file.
  static const Inputs large(20000, 1500, 300);
  constexpr std::size_t kRoom = 3 * 4096;
  for (const WriteCase& c : writeCases(large)) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> clean = cleanRun(c);
    std::string all;
    for (const auto& f : clean) all += f;
    ASSERT_GT(all.size(), kRoom);
    small.prepare(c.input, c.bytes, kRoom);
    RunResult r = runTavrin(runInDir(small.path(), {c.input}, c.typed));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1);
    std::string kept;
    std::string last;
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      const std::string path = small.path() + "/" + c.written[i];
      if (!fileExists(path)) break;
      last = c.written[i];
      const std::string bytes = readFile(path);
      kept += bytes;
      if (i + 1 < c.written.size() && fileExists(small.path() + "/" + c.written[i + 1])) {
        EXPECT_EQ(bytes, clean[i]) << c.written[i] << " is whole";
      }
    }
    ASSERT_FALSE(last.empty());
    EXPECT_LT(kept.size(), all.size());
    std::printf("full file system, %s: stopped in %s, %zu of %zu bytes kept\n", c.what.c_str(),
                last.c_str(), kept.size(), all.size());
    // What was written is the start of what a clean run writes (the filter may end on the
    // line end it was about to take back).
    const std::size_t compared =
        c.what == "filtering" && kept.size() >= 2 ? kept.size() - 2 : kept.size();
    EXPECT_EQ(kept.substr(0, compared), all.substr(0, compared));
    // The extraction too names what failed: a failure of the file system is no fault of the
    // script.
    const std::string failure = "Disk full while writing " + last;
    EXPECT_NE(lastLine(r.output).find(failure), std::string::npos) << r.output;
    EXPECT_EQ(readFile(small.path() + "/" + c.input), c.bytes);
  }
}

TEST(Faults, StandardOutputClosedOrUnreadChangesNothingOnDiskAndAReaderGoneFails) {
  for (const WriteCase& c : writeCases()) {
    const std::vector<std::string> clean = cleanRun(c);
    for (bool readerGone : {false, true}) {
      SCOPED_TRACE(c.what + (readerGone ? ", reader gone" : ", standard output closed"));
      TempDir dir;
      writeFile(c.input, c.bytes);
      RunOptions options = runInDir(dir.path(), {c.input}, c.typed);
      if (readerGone) {
        options.outputReaderGone = true;
      } else {
        options.closed = {1};
      }
      RunResult r = runTavrin(options);
      ASSERT_FALSE(r.timedOut);
      // A closed standard output reads as /dev/null; a reader gone is a write error, told
      // once the files are finished as a clean run finishes them.
      EXPECT_EQ(r.exitStatus, readerGone ? 1 : 0);
      EXPECT_EQ(r.errors, readerGone ? "tavrin: write error: Broken pipe\n" : "");
      for (std::size_t i = 0; i < c.written.size(); ++i) {
        EXPECT_EQ(fileExists(c.written[i]) ? readFile(c.written[i]) : "", clean[i]) << c.written[i];
      }
      EXPECT_EQ(readFile(c.input), c.bytes);
    }
  }
}

// Keys are never read from a file the program opened: with standard input closed, the
// input file must not take its place.
TEST(Faults, StandardInputClosedTakesEveryDefault) {
  TempDir dir;
  const std::string text = "y\r99\r\r7\r1\r2\rline two\r\n";
  writeFile("notes.txt", text);
  RunOptions options = runInDir(dir.path(), {"notes.txt"});
  options.closed = {0};
  RunResult r = runTavrin(options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(holdsLine(r.output, "Which format [N]? N")) << r.output;
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"NOTES1.TV", "notes.txt"}));
  EXPECT_EQ(readFile("notes.txt"), text);
}

TEST(Faults, StandardInputEndingAtEveryPromptTakesTheDefaultsFromThere) {
  struct Prompt {
    std::string prompt, answer, shownAnswer, shownDefault;
  };
  struct Case {
    std::string input, bytes;
    std::vector<Prompt> prompts;
    std::string firstFileTyped, firstFileDefault;  // the first file written
  };
  const std::string fmt = "Which format [";
  const std::vector<Case> cases = {
      {"notes.txt",
       inputs().text,
       {{fmt + "N]? ", "n", "N", "N"},
        {"What is the destination prefix (max. 6 chars.) [NOTES]? ", "pg", "pg", "NOTES"},
        {"Expand tabs to how many spaces [4]? ", "8", "8", "4"},
        {"Page length [85]? ", "20", "20", "85"},
        {"Lines to reserve on first message [5]? ", "2", "2", "5"}},
       "PG1.TV",
       "NOTES1.TV"},
      {"data.bin",
       inputs().binary,
       {{fmt + "Y]? ", "y", "Y", "Y"},
        {"What is the destination prefix (max. 6 chars.) [DATA]? ", "bn", "bn", "DATA"},
        {"Page length [85]? ", "12", "12", "85"},
        {"Lines to reserve on first message [5]? ", "1", "1", "5"}},
       "BN1.BAS",
       "DATA1.BAS"},
      {"pages.txt",
       inputs().message,
       {{"Output filename [PAGES.OUT]? ", "out", "out", "PAGES.OUT"}},
       "OUT",
       "PAGES.OUT"},
  };
  for (const Case& c : cases) {
    for (std::size_t answered = 0; answered <= c.prompts.size(); ++answered) {
      SCOPED_TRACE(c.input + " with " + std::to_string(answered) + " answers");
      TempDir dir;
      writeFile(c.input, c.bytes);
      std::string typed;
      for (std::size_t i = 0; i < answered; ++i) typed += c.prompts[i].answer + "\n";
      RunResult r = runTavrin(runInDir(dir.path(), {c.input}, typed));
      ASSERT_FALSE(r.timedOut);
      EXPECT_EQ(r.exitStatus, 0);
      for (std::size_t i = 0; i < c.prompts.size(); ++i) {
        const Prompt& p = c.prompts[i];
        EXPECT_TRUE(holdsLine(r.output, p.prompt + (i < answered ? p.shownAnswer : p.shownDefault)))
            << p.prompt << "\n"
            << r.output;
      }
      EXPECT_TRUE(fileExists(answered >= 2 || (c.prompts.size() == 1 && answered == 1)
                                 ? c.firstFileTyped
                                 : c.firstFileDefault));
      EXPECT_EQ(readFile(c.input), c.bytes);
    }
  }
  // At the input prompt, also after a name that was not found: the run ends with status 1,
  // nothing done and nothing made.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"missing.txt"}}) {
    TempDir dir;
    RunResult r = runTavrin(runInDir(dir.path(), args));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(lastLine(r.output), "Input filename (text/binary)?") << r.output;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tavrin::testing

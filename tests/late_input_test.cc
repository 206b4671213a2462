// Inputs that change under the program: answers that come late through a pipe that does not
// block, and an input file emptied while a prompt waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/live_process.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

LiveOptions liveIn(const TempDir& dir, std::vector<std::string> args) {
  LiveOptions options;
  options.args = std::move(args);
  options.dir = dir.path();
  return options;
}

bool hasLine(const std::string& transcript, const std::string& line) {
  for (const std::string& l : transcriptLines(transcript)) {
    if (l == line) return true;
  }
  return false;
}

// Each answer is sent only once the program waits for it; a read that finds nothing yet
// (EAGAIN) is a wait, not the end of the input.
TEST(LateInput, AnswersThroughANonBlockingPipeAreAllTaken) {
  TempDir dir;
  writeFile("notes.txt", "Some notes\r\nto be wrapped\r\n");
  LiveOptions options = liveIn(dir, {"notes.txt"});
  options.nonBlockingInput = true;
  LiveProcess p(tavrinBinary(), options);
  for (const char* answer : {"n\n", "late\n", "8\n", "14\n", "2\n"}) {
    ASSERT_TRUE(p.waitSleeping()) << answer;
    p.send(answer);
  }
  EXPECT_EQ(p.finish(), 0) << p.output();
  EXPECT_TRUE(hasLine(p.output(), "Page length [85]? 14")) << p.output();
  EXPECT_TRUE(hasLine(p.output(), "Lines to reserve on first message [5]? 2")) << p.output();
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"LATE1.TV", "notes.txt"}));
}

// The length the wrap works with is read after the prompts: 0 bytes then must neither
// divide by zero nor end in a signal.
TEST(LateInput, AnInputEmptiedWhileAPromptWaitsEndsTheWrapWithoutASignal) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  writeFile("notes.txt", text);
  LiveProcess p(tavrinBinary(), liveIn(dir, {"notes.txt"}));
  for (const char* answer : {"n\n", "\n", "\n", "\n"}) {
    ASSERT_TRUE(p.waitSleeping()) << answer;
    p.send(answer);
  }
  ASSERT_TRUE(p.waitSleeping());
  writeFile("notes.txt", "");
  p.send("0\n");
  const int status = p.finish();
  EXPECT_TRUE(status == 0 || status == 1) << status << "\n" << p.output();
  EXPECT_TRUE(hasLine(p.output(), "Complete!") || status == 1) << p.output();
}

}  // namespace
}  // namespace tavrin::testing

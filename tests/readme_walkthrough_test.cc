// The walk-through of the README, run for real: every block marked as a walk-through step
// holds a shell command ("$ ...") and the transcript it prints. The steps run in order in
// one directory that starts as a copy of examples/, and each transcript must match, so the
// README cannot drift from what the program does. A line "[...]" in a transcript stands for
// any number of lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

constexpr std::string_view kStepMark = "<!-- walkthrough -->";
constexpr std::string_view kAnyLines = "[...]";

struct Step {
  int readmeLine = 0;  // 1-based line of the command in README.md
  std::string command;
  std::vector<std::string> expected;
};

std::vector<Step> walkthroughSteps(const std::string& readme) {
  std::vector<std::string> lines = transcriptLines(readme);
  std::vector<Step> steps;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != kStepMark) continue;
    EXPECT_TRUE(lines[i + 1].starts_with("```")) << "README line " << i + 2 << ": no code fence";
    EXPECT_TRUE(lines[i + 2].starts_with("$ ")) << "README line " << i + 3 << ": no command";
    Step step;
    step.readmeLine = static_cast<int>(i + 3);
    step.command = lines[i + 2].substr(2);
    std::size_t j = i + 3;
    for (; j < lines.size() && !lines[j].starts_with("```"); ++j) step.expected.push_back(lines[j]);
    EXPECT_LT(j, lines.size()) << "README line " << step.readmeLine << ": unclosed code block";
    steps.push_back(std::move(step));
    i = j;
  }
  return steps;
}

// Lines of the output against the expected lines, where "[...]" matches any run of lines.
bool matches(const std::vector<std::string>& out, std::size_t o,
             const std::vector<std::string>& want, std::size_t w) {
  if (w == want.size()) return o == out.size();
  if (want[w] == kAnyLines) {
    for (std::size_t skip = o; skip <= out.size(); ++skip) {
      if (matches(out, skip, want, w + 1)) return true;
    }
    return false;
  }
  return o < out.size() && out[o] == want[w] && matches(out, o + 1, want, w + 1);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(ReadmeWalkthrough, EveryStepPrintsWhatTheReadmeShows) {
  const std::string source = sourceDir();
  ASSERT_FALSE(source.empty()) << "TAVRIN_SOURCE_DIR is not set";
  std::vector<Step> steps = walkthroughSteps(readFile(source + "/README.md"));
  ASSERT_GE(steps.size(), 4u) << "the README walks through each of the four modes";

  TempDir dir;
  for (const auto& entry : std::filesystem::directory_iterator(source + "/examples")) {
    std::filesystem::copy(entry.path(), dir.path() + "/" + entry.path().filename().string());
  }
  const std::string binDir = std::filesystem::path(tavrinBinary()).parent_path().string();
  const char* path = std::getenv("PATH");
  for (const Step& step : steps) {
    RunOptions options;
    options.args = {"-c", step.command};
    options.dir = dir.path();
    options.env = {"PATH=" + binDir + ":" + (path ? path : "/usr/bin:/bin"), "LC_ALL=C.UTF-8"};
    RunResult result = runPiped("/bin/sh", options);
    EXPECT_FALSE(result.timedOut) << step.command;
    EXPECT_EQ(result.exitStatus, 0) << "README line " << step.readmeLine << ": " << step.command
                                    << "\n" << result.errors;
    std::vector<std::string> out = transcriptLines(result.output);
    EXPECT_TRUE(matches(out, 0, step.expected, 0))
        << "README line " << step.readmeLine << ": " << step.command << "\n--- README shows:\n"
        << joined(step.expected) << "--- the program printed:\n" << result.output;
  }
}

}  // namespace
}  // namespace tavrin::testing

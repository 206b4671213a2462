// Real texts through the built program: every licence text of this system and this
// project's own README, manual page and sources are wrapped with -w (tabs kept) at three
// page lengths, the pages posted as mail and captured, and the capture filtered back. Each
// text must come back as it went, apart from what the split format does not carry:
// trailing blanks, NUL bytes, a closing Ctrl-Z, a missing last line end and the kind of
// line end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/reference_lines.h"
#include "support/temp_dir.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// The texts: the licences and the project's documents and sources, in name order.
std::vector<fs::path> realTexts() {
  std::vector<fs::path> texts;
  for (const auto& entry : fs::directory_iterator("/usr/share/common-licenses")) {
    if (entry.is_regular_file()) texts.push_back(entry.path());
  }
  const fs::path source = sourceDir();
  texts.push_back(source / "README.md");
  texts.push_back(source / "docs" / "tavrin.1");
  for (const char* dir : {"src", "tests", "fuzz", "bench"}) {
    for (const auto& entry : fs::recursive_directory_iterator(source / dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cc" || ext == ".h" || ext == ".sh")) {
        texts.push_back(entry.path());
      }
    }
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The lines of bytes as the round trip keeps them: the lines by the reading rules, each
// without its trailing blanks.
std::vector<std::string> keptLines(const std::string& bytes) {
  std::vector<std::string> lines = referenceLines(bytes);
  for (std::string& line : lines) line.resize(line.find_last_not_of(' ') + 1);
  return lines;
}

// Wraps the text in a directory of its own and filters the pages back, with mail around
// each page; the filtered text, or a note of what went wrong.
std::string roundTrip(const std::string& text, int pageLength, std::string& problem) {
  TempDir dir;
  writeFile("TEXT.IN", text);
  const RunResult wrap =
      runTavrin(runInDir(dir.path(), {"-w", "-t", "0", "-p", "rt", "-l", std::to_string(pageLength),
                                      "-y", "TEXT.IN"}));
  if (wrap.exitStatus != 0) {
    problem = "wrapping ended with status " + std::to_string(wrap.exitStatus);
    return "";
  }
  std::string capture;
  for (int page = 1; fs::exists("RT" + std::to_string(page) + ".TV"); ++page) {
    const std::string pageBytes = readFile("RT" + std::to_string(page) + ".TV");
    for (std::size_t at = 0; at < pageBytes.size();) {
      const std::size_t end = pageBytes.find("\r\n", at);
      const std::size_t length = end - at;
      const bool continuation = pageBytes.compare(at, 22, "'>>> Continued on page") == 0;
      if (length > 70 || (length > 0 && pageBytes[end - 1] == ' ' && !continuation)) {
        problem = "page " + std::to_string(page) + " has the line \"" +
                  pageBytes.substr(at, length) + "\"";
        return "";
      }
      at = end + 2;
    }
    capture += "From: Pat <pat@example.org>\r\nSubject: part " + std::to_string(page) + "\r\n\r\n" +
               pageBytes + "-- \r\nPat\r\n\r\n";
  }
  writeFile("CAPTURE.TXT", capture);
  const RunResult filter = runTavrin(runInDir(dir.path(), {"-o", "TEXT.OUT", "-y", "CAPTURE.TXT"}));
  if (filter.exitStatus != 0) {
    problem = "filtering ended with status " + std::to_string(filter.exitStatus);
    return "";
  }
  return readFile("TEXT.OUT");
}

class RealTexts : public ::testing::TestWithParam<int> {};

TEST_P(RealTexts, ComeBackThroughWrapAndFilter) {
  const std::vector<fs::path> texts = realTexts();
  ASSERT_GT(texts.size(), 100u);
  for (const fs::path& path : texts) {
    const std::string text = readFile(path.string());
    if (text.empty()) continue;  // an empty file is no input
    std::string problem;
    const std::string filtered = roundTrip(text, GetParam(), problem);
    ASSERT_EQ(problem, "") << path;
    const std::vector<std::string> want = keptLines(text), got = keptLines(filtered);
    const auto [w, g] = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    EXPECT_TRUE(w == want.end() && g == got.end())
        << path << " differs at line " << (w - want.begin()) + 1 << ": sent \""
        << (w == want.end() ? "(end)" : *w) << "\", came back \"" << (g == got.end() ? "(end)" : *g)
        << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(PageLengths, RealTexts, ::testing::Values(85, 20, 5));

}  // namespace
}  // namespace tavrin::testing

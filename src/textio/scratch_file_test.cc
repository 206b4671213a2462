// The run's own temporary file: in $TMPDIR, under no name, gone when closed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"
#include "textio/file_system.h"

namespace tavrin {
namespace {

using testing::filesIn;
using testing::TempDir;

// Sets TMPDIR for the life of the object, as it was before afterwards.
class TmpDirSetting {
 public:
  // A null value unsets the variable. The old value is copied first, since setenv may invalidate
  // what getenv returned.
  explicit TmpDirSetting(const char* value) {
    if (const char* old = ::getenv("TMPDIR")) previous_ = old;
    hadOne_ = ::getenv("TMPDIR") != nullptr;
    if (value) {
      ::setenv("TMPDIR", value, 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ~TmpDirSetting() {
    if (hadOne_) {
      ::setenv("TMPDIR", previous_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::string previous_;
  // Tells an unset variable from an empty one, which previous_ alone would show alike.
  bool hadOne_ = false;
};

TEST(ScratchFile, StandsInTmpdirUnderNoNameAndIsReadAndWritten) {
  TempDir dir;
  ::mkdir("tmp", 0700);
  const std::string tmp = dir.path() + "/tmp";
  TmpDirSetting setting(tmp.c_str());
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  std::unique_ptr<File> scratch = fs->openScratch();
  scratch->writeAt("decoded", 7, 0);
  // Overwrites one byte in place: "decoded" becomes "Decoded" and the length stays 7.
  scratch->writeAt("D", 1, 0);
  char back[8] = {};
  EXPECT_EQ(scratch->readAt(back, sizeof back, 0), 7u);
  EXPECT_EQ(std::string(back, 7), "Decoded");
  EXPECT_EQ(scratch->length(), 7);
  // Checked while the file is still open, so a name removed only at closing would show here.
  EXPECT_TRUE(filesIn(tmp).empty());
  EXPECT_TRUE(filesIn(dir.path()) == std::vector<std::string>{"tmp"});
  scratch->close();
  EXPECT_TRUE(filesIn(tmp).empty());
}

// The unnamed open fails with ENOENT, so openScratch goes on to mkostemp, which fails the same
// way; as the path's directory is missing too, fail() reports PathNotFound instead of NotFound.
TEST(ScratchFile, AMissingTmpdirIsAFailureOfItsOwnKind) {
  TempDir dir;
  const std::string missing = dir.path() + "/none";
  TmpDirSetting setting(missing.c_str());
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  try {
    fs->openScratch();
    FAIL() << "a scratch file in a missing directory";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.kind(), FileFailure::PathNotFound);
  }
}

}  // namespace
}  // namespace tavrin

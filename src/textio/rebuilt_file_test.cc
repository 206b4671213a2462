#include "textio/rebuilt_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/failure.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Where the system offers files without a name, the file being written has none: a run
// killed while it writes leaves nothing. Only commit gives it its name.
TEST(RebuiltFile, IsWrittenUnderNoNameWhereTheSystemOffersIt) {
  TempDir dir;
  auto fs = makePosixFileSystem();
  if (!fs->createUnnamed("")) GTEST_SKIP() << "no unnamed files on this file system";
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there ? "replacing a file" : "a new name");
    if (there) writeFile("DATA.BIN", "older");
    {
      RebuiltFile rebuilt(*fs, "DATA.BIN");
      EXPECT_EQ(rebuilt.replacesExisting(), there);
      rebuilt.begin();
      rebuilt.writeBytes(std::string(100000, 'x'));
      EXPECT_EQ(filesIn("."),
                there ? std::vector<std::string>{"DATA.BIN"} : std::vector<std::string>{});
      rebuilt.commit();
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"DATA.BIN"});
    EXPECT_EQ(readFile("DATA.BIN"), std::string(100000, 'x'));
    // Abandoned, it leaves the name as it was.
    {
      RebuiltFile rebuilt(*fs, "DATA.BIN");
      rebuilt.writeBytes("partial");
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"DATA.BIN"});
    EXPECT_EQ(readFile("DATA.BIN"), std::string(100000, 'x'));
  }
}

// Where it has a name, the temporary file is made only when the writing begins, and its
// making removes the temporary files of runs that no longer run; the file of a running one
// and names of other shapes stay.
TEST(RebuiltFile, ANamedTemporaryFileClearsThoseOfRunsGone) {
  testing::MemoryFileSystem disk;  // this process is number 1 there, and the only one
  const std::map<std::string, std::string> others = {{".tavrin-1x.tmp", "a"},
                                                     {".tavrin-.tmp", "b"},
                                                     {".tavrin-77.tmp.bak", "c"},
                                                     {"notes.txt", "d"}};
  for (const auto& [name, bytes] : others) disk.writeFile(name, bytes);
  disk.writeFile(".tavrin-77.tmp", "left by a killed run");
  disk.writeFile(".tavrin-4242-2.tmp", "left by another");
  {
    RebuiltFile rebuilt(disk, "DATA.BIN");
    EXPECT_TRUE(disk.exists(".tavrin-77.tmp"));  // nothing done before the writing begins
    rebuilt.begin();
    EXPECT_FALSE(disk.exists(".tavrin-77.tmp"));
    EXPECT_FALSE(disk.exists(".tavrin-4242-2.tmp"));
    EXPECT_EQ(disk.readFile(".tavrin-1.tmp"), "");
    rebuilt.writeBytes("new");
    rebuilt.commit();
  }
  std::map<std::string, std::string> expected = others;
  expected["DATA.BIN"] = "new";
  EXPECT_EQ(disk.contents(), expected);
  EXPECT_EQ(disk.openFiles(), 0);
}

// A name that something takes after it was resolved, when nothing had it: commit says
// so, and leaves the file pending until told to replace it.
TEST(RebuiltFile, ANameTakenMeanwhileIsNotReplacedUnasked) {
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    testing::MemoryFileSystem memory;
    auto posix = makePosixFileSystem();
    if (unnamed && !posix->createUnnamed("")) GTEST_SKIP() << "no unnamed files here";
    FileSystem& fs = unnamed ? *posix : static_cast<FileSystem&>(memory);
    const auto put = [&](const std::string& bytes) {
      if (unnamed) {
        writeFile("DATA.BIN", bytes);
      } else {
        memory.writeFile("DATA.BIN", bytes);
      }
    };
    const auto get = [&] { return unnamed ? readFile("DATA.BIN") : memory.readFile("DATA.BIN"); };
    RebuiltFile rebuilt(fs, "DATA.BIN");
    EXPECT_FALSE(rebuilt.replacesExisting());
    rebuilt.writeBytes("ours");
    put("theirs");
    try {
      rebuilt.commit();
      ADD_FAILURE() << "a name taken meanwhile was replaced";
    } catch (const FileError& e) {
      EXPECT_EQ(e.kind(), FileFailure::Exists);
    }
    EXPECT_EQ(get(), "theirs");
    rebuilt.replaceAppeared();
    rebuilt.commit();
    EXPECT_EQ(get(), "ours");
    if (unnamed) {
      EXPECT_EQ(filesIn("."), std::vector<std::string>{"DATA.BIN"});
    }
  }
}

}  // namespace
}  // namespace tavrin

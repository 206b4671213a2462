#include "textio/name_resolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/temp_dir.h"
#include "textio/file_system.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(NameResolver, MatchesEachComponentWithoutRegardToCaseOfAToZ) {
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  NameResolver& names = fs->resolver();
  TempDir dir;
  writeFile("archive.zip", "");
  writeFile("readme.txt", "");
  writeFile("Readme.TXT", "");
  writeFile("NOTES", "");
  writeFile("Notes", "");
  writeFile("\xE4.txt", "");
  ::mkdir("Sub", 0755);
  writeFile("Sub/Inner.dat", "");
  struct Case {
    std::string name, resolved;
  } cases[] = {
      {"ARCHIVE.ZIP", "archive.zip"},
      {"archive.zip", "archive.zip"},
      {"README.TXT", "Readme.TXT"},  // first in byte order: "R" before "r"
      {"readme.txt", "readme.txt"},  // the exact spelling wins
      {"NOTES", "NOTES"},
      {"notes", "NOTES"},
      {"SUB/INNER.DAT", "Sub/Inner.dat"},
      {"./sub/inner.DAT", "./Sub/Inner.dat"},
      {"SUB/NEW.BAS", "Sub/NEW.BAS"},  // nothing matches: the spelling given
      {"NEW.BAS", "NEW.BAS"},
      {"NODIR/INNER.DAT", "NODIR/INNER.DAT"},
      {"\xC4.TXT", "\xC4.TXT"},  // only a to z are folded
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(names.resolve(c.name), c.resolved) << c.name;
  EXPECT_EQ(names.resolve(dir.path() + "/SUB/INNER.DAT"), dir.path() + "/Sub/Inner.dat");
}

TEST(NameResolver, RemembersListingsOnlyWhileTheDirectoryIsUnchanged) {
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  NameResolver& names = fs->resolver();
  TempDir dir;
  EXPECT_EQ(names.resolve("PAGE1.TV"), "PAGE1.TV");  // lists the directory: no match
  writeFile("page1.tv", "");                         // another program makes a variant
  EXPECT_EQ(names.resolve("PAGE1.TV"), "page1.tv");

  // What the program creates itself is remembered without listing again, and a removed
  // entry is no longer offered.
  names.noteCreated("PAGE2.TV");
  writeFile("PAGE2.TV", "");
  writeFile("Page3.tv", "");
  EXPECT_EQ(names.resolve("page3.TV"), "Page3.tv");
  std::remove("Page3.tv");
  names.noteRemoved("Page3.tv");
  EXPECT_EQ(names.resolve("PAGE3.TV"), "PAGE3.TV");
  EXPECT_EQ(names.resolve("page2.tv"), "PAGE2.TV");
  // A created entry that is not spelled in upper case is found under its upper-case name.
  names.noteCreated("page4.tv");
  writeFile("page4.tv", "");
  EXPECT_EQ(names.resolve("PAGE4.TV"), "page4.tv");
}

TEST(NameResolver, OpeningAFileThatExistsKeepsNoOutdatedListing) {
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  NameResolver& names = fs->resolver();
  TempDir dir;
  writeFile("NOTES.TXT", "");
  EXPECT_EQ(names.resolve("PAGE5.TV"), "PAGE5.TV");  // listed: no match
  writeFile("page5.tv", "");                         // another program makes a variant
  // The program opens an existing file in a mode that would have created it.
  EXPECT_EQ(names.resolve("NOTES.TXT"), "NOTES.TXT");
  names.noteCreated("NOTES.TXT");
  EXPECT_EQ(names.resolve("PAGE5.TV"), "page5.tv");
}

TEST(NameResolver, ListingsOfAnEarlierCurrentDirectoryStayWithIt) {
  std::unique_ptr<FileSystem> fs = makePosixFileSystem();
  NameResolver& names = fs->resolver();
  {
    TempDir first;
    writeFile("Page1.tv", "");
    ASSERT_EQ(names.resolve("PAGE1.TV"), "Page1.tv");
  }
  // A new current directory, in which the program opens a file for writing.
  TempDir second;
  writeFile("NOTES.TXT", "");
  names.noteCreated("NOTES.TXT");
  EXPECT_EQ(names.resolve("PAGE1.TV"), "PAGE1.TV");
}

}  // namespace
}  // namespace tavrin

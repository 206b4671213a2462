#include "textio/name_resolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tavrin {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(NameResolver, MatchesEachComponentWithoutRegardToCaseOfAToZ) {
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
  for (const auto& c : cases) EXPECT_EQ(resolveName(c.name), c.resolved) << c.name;
  EXPECT_EQ(resolveName(dir.path() + "/SUB/INNER.DAT"), dir.path() + "/Sub/Inner.dat");
}

}  // namespace
}  // namespace tavrin

/*
 * Checks the order of names and the building of input lists against an in-memory file system. The
 * expected paths are compared in full and in order, so a file wrongly read, left out or misplaced
 * fails the test.
 */
#include "frontend/input_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace tavrin {
namespace {

TEST(InputList, NamesAreOrderedWithRunsOfDigitsByValue) {
  // Covers a bare prefix (NAME before NAME1.TV), equal values of different length (NAME2.TV before
  // NAME02.TV) and plain byte order, which puts "B" before "a".
  std::vector<std::string> names = {"NAME10.TV", "NAME2.TV", "NAME1.TV", "msg007.eml", "msg7.eml",
                                    "msg10.eml", "a",        "B",        "NAME",       "NAME02.TV"};
  std::sort(names.begin(), names.end(), nameBefore);
  EXPECT_EQ(names,
            (std::vector<std::string>{"B", "NAME", "NAME1.TV", "NAME2.TV", "NAME02.TV", "NAME10.TV",
                                      "a", "msg7.eml", "msg007.eml", "msg10.eml"}));
  // std::sort needs a strict order: no name may come before itself.
  EXPECT_FALSE(nameBefore("x", "x"));
}

std::vector<std::string> pathsOf(const InputList& list) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < list.size(); ++i) paths.push_back(list.path(i));
  return paths;
}

TEST(InputList, DirectoriesStandForTheirFilesAndAMaildirForCurAndNew) {
  testing::MemoryFileSystem fs;
  fs.makeDirectory("box");
  for (const char* dir : {"box/cur", "box/new", "box/tmp", "plain", "plain/sub"}) {
    fs.makeDirectory(dir);
  }
  // The lowest number to be read is in new/, so the expected order holds only if cur/ and new/ are
  // sorted together. The file in tmp/ has a lower number still and would come first if it were
  // read.
  fs.writeFile("box/cur/1700000003.eml", "c");
  fs.writeFile("box/new/1700000001.eml", "a");
  fs.writeFile("box/cur/1700000002.eml", "b");
  fs.writeFile("box/tmp/1700000000.eml", "not yet delivered");
  fs.writeFile("box/cur/.hidden", "x");
  fs.writeFile("plain/PG10.TV", "10");
  fs.writeFile("plain/PG9.TV", "9");
  fs.writeFile("plain/sub/PG1.TV", "not read: no recursion");
  fs.writeFile("one.eml", "1");

  std::optional<InputList> box = listInputs(fs, {"box"});
  ASSERT_TRUE(box);
  EXPECT_EQ(pathsOf(*box),
            (std::vector<std::string>{"box/new/1700000001.eml", "box/cur/1700000002.eml",
                                      "box/cur/1700000003.eml"}));
  // The word as given, without the "/" that listInputs adds to its own copy.
  EXPECT_EQ(box->directoryGiven, "box");
  EXPECT_EQ(box->baseName(1), "1700000002.eml");

  std::optional<InputList> mixed = listInputs(fs, {"plain", "one.eml"});
  ASSERT_TRUE(mixed);
  // By base name in byte order, whatever the word: "PG..." before "one.eml".
  EXPECT_EQ(pathsOf(*mixed),
            (std::vector<std::string>{"plain/PG9.TV", "plain/PG10.TV", "one.eml"}));
  // A word that names nothing makes no list.
  EXPECT_FALSE(listInputs(fs, {"one.eml", "missing.eml"}));
  // No words make no list, rather than an empty one.
  EXPECT_FALSE(listInputs(fs, {}));
}

}  // namespace
}  // namespace tavrin

// Several inputs on one command line: the words that each name a file or a directory, a
// directory standing for the regular files in it (a Maildir, one holding cur/ and new/, for
// those of cur/ and new/ together), taken in the order of their base names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_reader.h"
#include "textio/file_system.h"

namespace tavrin {

// Kept compact (all names in one text, each file three numbers), since a directory may hold
// tens of thousands of pages.
struct InputList {
  std::vector<std::string> dirs;  // the directories the files stand in, "" for a file named
  std::string names;              // every file's name in its directory, one after another
  struct Entry {
    uint32_t dir = 0;
    uint32_t at = 0;  // where its name begins in names; it ends where the next one begins
  };
  std::vector<Entry> files;    // in the order they are read, as their names stand in names
  std::string directoryGiven;  // the first directory among the words, "" when none

  // What reading them as one capture found (joinSeveral). The 1-based position after each
  // input in the joined text; empty while each input is one part, whose end is its own.
  std::vector<int64_t> inputEnds;
  // The message each part belongs to, 0 outside mail; parts past its end are no mail.
  std::vector<int32_t> partMessages;
  std::optional<MailCounts> mail;  // the inputs read as mail, all of them counted together

  // The input that part (an index into partEnds) lies in.
  std::size_t inputOfPart(std::size_t part, const std::vector<int64_t>& partEnds) const;
  // The input that the 1-based position lies in (size() past the end), and the position's
  // byte in that input (1 for its first).
  std::size_t inputAt(int64_t position, const std::vector<int64_t>& partEnds) const;
  int64_t byteInInput(int64_t position, const std::vector<int64_t>& partEnds) const;
  // The message that the 1-based position lies in, 0 outside mail.
  int32_t messageAt(int64_t position, const std::vector<int64_t>& partEnds) const;

  std::size_t size() const { return files.size(); }
  // The name of file i in its directory.
  std::string_view name(std::size_t i) const;
  // The path of file i, to open it by.
  std::string path(std::size_t i) const;
  // Its base name, to name it in messages.
  std::string_view baseName(std::size_t i) const;
};

// True when a comes before b in the order of names: byte by byte, except that runs of
// digits are compared by their value (NAME2.TV before NAME10.TV), and equal values by
// their length (7 before 007).
bool nameBefore(std::string_view a, std::string_view b);

// The inputs of words, each word a file or a directory; nothing when a word names neither,
// or when there are no words. Dot files are left out of directories, not recursively.
std::optional<InputList> listInputs(FileSystem& fs, const std::vector<std::string>& words);

}  // namespace tavrin

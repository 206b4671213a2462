// What the file system tells of files and directories without opening them: the identity
// of a file, the type of an entry, and a stamp that changes with a directory's entries.
#pragma once

#include <cstdint>

namespace tavrin {

// What tells one file from another, whatever name or link reaches it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class EntryType { File, Directory, Link, Other };

struct EntryInfo {
  EntryType type = EntryType::File;
  FileIdentity identity;
  int64_t size = 0;
  uint32_t permissions = 0644;  // the read, write and execute bits of owner, group, others
};

// One state of a directory: any change of its entries gives another stamp.
struct DirectoryStamp {
  FileIdentity identity;
  int64_t modified = 0;  // nanoseconds, or a change counter
  int64_t changed = 0;
  bool operator==(const DirectoryStamp&) const = default;
};

}  // namespace tavrin

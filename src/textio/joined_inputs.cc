#include "textio/joined_inputs.h"

#include <algorithm>

#include "textio/file_errors.h"

namespace tavrin {

int64_t copyInto(File& from, File& to, int64_t at, std::vector<char>& chunk,
                 const std::string& name) {
  int64_t done = 0;
  for (;;) {
    std::size_t n = 0;
    try {
      n = from.readAt(chunk.data(), chunk.size(), done);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Reading, name);
    }
    if (n == 0) return done;
    try {
      to.writeAt(chunk.data(), n, at + done);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Writing, name);
    }
    done += static_cast<int64_t>(n);
  }
}

int64_t joinInputs(FileSystem& fs, std::size_t count,
                   const std::function<std::string(std::size_t)>& nameOf, const std::string& given,
                   std::vector<int64_t>& ends) {
  std::unique_ptr<File> joined;
  try {
    joined = fs.openScratch();
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Opening, given);
  }
  std::vector<char> chunk(kCopyChunk);
  FileSystem::JoinedInputs inputs;
  ends.clear();
  ends.reserve(count);
  inputs.inodes.reserve(count);
  int64_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = nameOf(i);
    std::unique_ptr<File> input;
    try {
      input = fs.openInput(name);
      const FileIdentity identity = input->info().identity;
      inputs.inodes.push_back(identity.inode);
      if (std::find(inputs.devices.begin(), inputs.devices.end(), identity.device) ==
          inputs.devices.end()) {
        inputs.devices.push_back(identity.device);
      }
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Opening, name);
    }
    const int64_t length = copyInto(*input, *joined, at, chunk, name);
    at += length;
    // A last line without its line end gets one, so that it stays a line of its input.
    char last = '\n';
    try {
      if (length > 0) joined->readAt(&last, 1, at - 1);
      if (last != '\n' && last != '\r') {
        joined->writeAt("\r\n", 2, at);
        at += 2;
      }
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Writing, name);
    }
    ends.push_back(at + 1);
  }
  fs.setStandIn(given, std::move(joined), std::move(inputs));
  return at;
}

}  // namespace tavrin

#include "textio/joined_inputs.h"

#include <algorithm>

#include "textio/file_errors.h"

namespace tavrin {

int64_t copyInto(File& from, File& to, int64_t at, std::vector<char>& chunk,
                 const std::string& name) {
  return copyRange(from, 0, -1, to, at, chunk, name);
}

int64_t copyRange(File& from, int64_t begin, int64_t end, File& to, int64_t at,
                  std::vector<char>& chunk, const std::string& name) {
  int64_t done = 0;
  for (;;) {
    std::size_t want = chunk.size();
    // The last piece is cut to what the range has left: with full reads and a chunk of 65536, the
    // range [0, 100000) takes reads of 65536 and 34464. An empty `chunk` would end the copy at
    // once with nothing written.
    if (end >= 0)
      want = static_cast<std::size_t>(
          std::min<int64_t>(static_cast<int64_t>(want), end - begin - done));
    if (want == 0) return done;
    std::size_t n = 0;
    try {
      n = from.readAt(chunk.data(), want, begin + done);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Reading, name);
    }
    // A source that ends before `end` stops the copy here, so the result may be less than end -
    // begin.
    if (n == 0) return done;
    try {
      to.writeAt(chunk.data(), n, at + done);
    } catch (const FileSystemError& e) {
      throw FileError(e.kind(), FileAction::Writing, name);
    }
    // Counting the bytes got, not those wanted, keeps offsets consecutive after a short read, as a
    // pipe needs.
    done += static_cast<int64_t>(n);
  }
}

int64_t endLineAt(File& to, int64_t at, const std::string& name) {
  // Starting as a line end makes position 0 need no CR LF.
  char last = '\n';
  try {
    if (at > 0) to.readAt(&last, 1, at - 1);
    if (last == '\n' || last == '\r') return at;
    to.writeAt("\r\n", 2, at);
  } catch (const FileSystemError& e) {
    throw FileError(e.kind(), FileAction::Writing, name);
  }
  return at + 2;
}

int64_t joinInputs(FileSystem& fs, std::size_t count,
                   const std::function<std::string(std::size_t)>& nameOf, const std::string& given,
                   std::vector<int64_t>& ends, const AppendInput& append,
                   std::vector<int64_t>* inputEnds) {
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
  if (inputEnds != nullptr) inputEnds->clear();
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
    if (!append || !append(i, *input, *joined, at, ends)) {
      // An empty input leaves `at` equal to `begin` and gets no line end: "ab" followed by an
      // empty file gives the ends 5 and 5.
      const int64_t begin = at;
      at += copyInto(*input, *joined, at, chunk, name);
      // A last line without its line end gets one, so that it stays a line of its input.
      if (at > begin) at = endLineAt(*joined, at, name);
      ends.push_back(at + 1);
    }
    // Each input one part so far: its end is its part's, kept once.
    if (inputEnds != nullptr && (!inputEnds->empty() || ends.size() != i + 1)) {
      // Until now each input added one end, so the first i of `ends` belong to the inputs before
      // this one. If the second input adds two parts, `ends` holds 3 where 2 were due, and only
      // its first is taken over.
      if (inputEnds->empty()) {
        inputEnds->reserve(count);
        inputEnds->assign(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(i));
      }
      inputEnds->push_back(at + 1);
    }
  }
  fs.setStandIn(given, std::move(joined), std::move(inputs));
  return at;
}

}  // namespace tavrin

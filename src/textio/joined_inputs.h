// Inputs read in order or read together: the copy of a file into another, whole, and several
// input files joined into one unnamed temporary file that then stands for the run's input,
// each input's end kept so that the readers of a capture end a page there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "textio/file_system.h"

namespace tavrin {

// The pieces a file is copied in.
inline constexpr std::size_t kCopyChunk = 64 * 1024;

// Every byte of from, read from its start (in order), written into to from offset at on;
// how many there were. Failures are FileErrors naming name.
int64_t copyInto(File& from, File& to, int64_t at, std::vector<char>& chunk,
                 const std::string& name);

// The files nameOf(0) to nameOf(count - 1), each opened in turn, copied one after another
// into one unnamed temporary file (a last line without its line end gets CR LF), which then
// stands for the input name `given` (FileSystem::setStandIn); gives its length, and in
// ends the 1-based position after each input. A file that cannot be opened or read is its
// FileError.
int64_t joinInputs(FileSystem& fs, std::size_t count,
                   const std::function<std::string(std::size_t)>& nameOf, const std::string& given,
                   std::vector<int64_t>& ends);

}  // namespace tavrin

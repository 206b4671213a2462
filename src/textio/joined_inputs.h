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
// The bytes [begin, end) of from (to its end when end is -1) written into to from at on;
// how many there were. Failures are FileErrors naming name.
int64_t copyRange(File& from, int64_t begin, int64_t end, File& to, int64_t at,
                  std::vector<char>& chunk, const std::string& name);
// When the bytes of to before at do not end in a line end, CR LF is written at at: gives
// the position after it (at itself otherwise). Failures are FileErrors naming name.
int64_t endLineAt(File& to, int64_t at, const std::string& name);

// Appends input i, open as input, to joined from at on, pushing the 1-based position after
// each of its parts onto ends and moving at past them; false (nothing written) when the
// input is to be copied as it is.
using AppendInput = std::function<bool(std::size_t i, File& input, File& joined, int64_t& at,
                                       std::vector<int64_t>& ends)>;

// The files nameOf(0) to nameOf(count - 1), each opened in turn, copied one after another
// into one unnamed temporary file (a last line without its line end gets CR LF), which then
// stands for the input name `given` (FileSystem::setStandIn); gives its length, and in
// ends the 1-based position after each input. A file that cannot be opened or read is its
// FileError. With append, an input that append takes may add several parts (or none) to
// ends; inputEnds then gets the position after each input, and stays empty as long as each
// input is one part (ends are then the inputs' ends).
int64_t joinInputs(FileSystem& fs, std::size_t count,
                   const std::function<std::string(std::size_t)>& nameOf, const std::string& given,
                   std::vector<int64_t>& ends, const AppendInput& append = nullptr,
                   std::vector<int64_t>* inputEnds = nullptr);

}  // namespace tavrin

// Test helpers: a fresh temporary directory that becomes the current directory for the
// life of the object (the program works in the current directory), and whole-file reads
// and writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();  // returns to the previous directory and removes the tree
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
// The names of the entries of a directory, sorted.
std::vector<std::string> filesIn(const std::string& dir);
// How many file descriptors the process has open: a run that closes every file it opened
// leaves the count as it found it.
std::size_t openDescriptorCount();

// Lines joined with CR LF after each one.
std::string crlf(std::initializer_list<std::string_view> lines);
std::string crlf(const std::vector<std::string>& lines);

}  // namespace tavrin::testing

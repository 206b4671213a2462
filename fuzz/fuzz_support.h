// Shared pieces of the fuzz targets: one scratch directory per process that the target
// works in (the program writes into the current directory), emptied after every input,
// and whole-file reads and writes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::fuzz {

// A fresh directory "<tmp>/tavrin-fuzz-XXXXXX/work", made the current directory once for
// the whole process. The outer directory holds nothing but "work", so a file created
// outside the working directory shows up there.
class ScratchDir {
 public:
  static ScratchDir& get() {
    static ScratchDir dir;
    return dir;
  }
  const std::filesystem::path& work() const { return work_; }
  const std::filesystem::path& outer() const { return outer_; }

  // Every entry of the working directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // True when the outer directory holds anything besides the working directory.
  bool outerTouched() const {
    for (const auto& e : std::filesystem::directory_iterator(outer_)) {
      if (e.path() != work_) return true;
    }
    return false;
  }
  // Empties the working directory (and whatever landed beside it).
  void clean() const {
    for (const auto& e : std::filesystem::directory_iterator(outer_)) {
      if (e.path() != work_) std::filesystem::remove_all(e.path());
    }
    for (const auto& e : std::filesystem::directory_iterator(work_)) {
      std::filesystem::remove_all(e.path());
    }
  }

 private:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    outer_ = pattern;
    work_ = outer_ / "work";
    std::filesystem::create_directory(work_);
    std::filesystem::current_path(work_);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
      std::filesystem::remove_all(get().outer_, ignored);
    });
  }
  std::filesystem::path outer_;
  std::filesystem::path work_;
};

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Stops the run with a message; libFuzzer keeps the input that led here.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

inline void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

}  // namespace tavrin::fuzz

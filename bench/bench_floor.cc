// The floor of bench/compare.sh: the least a process can do that writes the same bytes into
// the same number of files, the baseline no tool on this machine can beat by much.
//
//   bench_floor pages INPUT COUNT NAME EXT   INPUT's bytes, in order, into COUNT files
//                                            NAME1EXT, NAME2EXT, ... of nearly equal size,
//                                            one open/write/close each, read in 1 MB blocks
//   bench_floor copy                         standard input to standard output through one
//                                            1 MB buffer
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

void writeAll(int fd, const char* data, std::size_t n, const std::string& what) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) fail(what);
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

int pages(const char* input, long count, const std::string& name, const std::string& ext) {
  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0) fail(input);
  if (count < 1) count = 1;
  const auto total = static_cast<std::size_t>(st.st_size);
  const auto files = static_cast<std::size_t>(count);
  // Unread bytes are buffer[at, have); a file's bytes are always whole in the buffer when
  // it is written, the short rest of a block moved to the front before the next read.
  std::vector<char> buffer(kBlock + total / files + 1);
  std::size_t at = 0, have = 0;
  for (std::size_t i = 0; i < files; ++i) {
    const std::size_t size = total * (i + 1) / files - total * i / files;
    if (have - at < size) {
      std::memmove(buffer.data(), buffer.data() + at, have - at);
      have -= at;
      at = 0;
      while (have < size) {
        const ssize_t r = ::read(in, buffer.data() + have, buffer.size() - have);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) fail(input);
        have += static_cast<std::size_t>(r);
      }
    }
    const std::string file = name + std::to_string(i + 1) + ext;
    const int out =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) fail(file);
    writeAll(out, buffer.data() + at, size, file);
    if (::close(out) != 0) fail(file);
    at += size;
  }
  ::close(in);
  return 0;
}

int copy() {
  std::vector<char> buffer(kBlock);
  for (;;) {
    const ssize_t r = ::read(0, buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail("standard input");
    if (r == 0) return 0;
    writeAll(1, buffer.data(), static_cast<std::size_t>(r), "standard output");
  }
}

int usage() {
  std::fprintf(stderr, "usage: bench_floor pages INPUT COUNT NAME EXT | copy\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "pages" && argc == 6)
    return pages(argv[2], std::strtol(argv[3], nullptr, 10), argv[4], argv[5]);
  if (what == "copy" && argc == 2) return copy();
  return usage();
}

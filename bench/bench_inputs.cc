// Makes the inputs of bench/compare.sh from a fixed seed, the same bytes on every machine:
// a CR LF text of a given size, a binary file, and captures that join page files into one
// text with mail junk between the pages.
//
//   bench_inputs text SIZE OUT        lines of 0 to 120 characters, some tabs, some long lines
//   bench_inputs binary SIZE OUT      random stretches, zero runs and text-like stretches
//   bench_inputs join PREFIX EXT OUT  PREFIX1EXT, PREFIX2EXT, ... up to the first one missing,
//                                     joined with mail junk between them
//   bench_inputs join-qp PREFIX EXT OUT the same, every page quoted-printable
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// splitmix64: unlike the standard distributions its output is fixed by the seed alone.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

constexpr uint64_t kSeed = 20240917;

// One line of words: letters with blanks between them, now and then a tab, a quoted
// stretch or an apostrophe, so that tab expansion and every kind of cut are exercised.
std::string makeLine(Random& random, std::size_t length) {
  std::string line;
  while (line.size() < length) {
    if (!line.empty()) {
      const std::size_t gap = random.below(40);
      line += gap == 0 ? '\t' : gap == 1 ? '"' : ' ';
    }
    const std::size_t word = 1 + random.below(9);
    for (std::size_t i = 0; i < word && line.size() < length; ++i) {
      line += static_cast<char>('a' + random.below(26));
    }
    if (random.below(200) == 0) line += '\'';
  }
  line.resize(length);
  return line;
}

int makeText(std::size_t size, const char* out) {
  Random random{kSeed};
  std::ofstream file(out, std::ios::binary);
  std::string chunk;
  std::size_t written = 0;
  while (written < size) {
    // One line in 50 is long (121 to 400 characters) and is cut into several pieces.
    const std::size_t length = random.below(50) == 0 ? 121 + random.below(280) : random.below(121);
    std::string line = makeLine(random, length);
    line += "\r\n";
    if (written + line.size() > size) line = std::string(size - written - 2, 'x') + "\r\n";
    chunk += line;
    written += line.size();
    if (chunk.size() >= (1u << 20)) {
      file << chunk;
      chunk.clear();
    }
  }
  file << chunk;
  return file ? 0 : 1;
}

int makeBinary(std::size_t size, const char* out) {
  Random random{kSeed + 1};
  std::string bytes;
  while (bytes.size() < size) {
    // It starts as a binary file does, with bytes of every value.
    const std::size_t kind = bytes.empty() ? 0 : random.below(10);
    const std::size_t stretch = 16 + random.below(240);
    for (std::size_t i = 0; i < stretch && bytes.size() < size; ++i) {
      if (kind < 5) {
        bytes += static_cast<char>(random.below(256));
      } else if (kind < 7) {
        bytes += '\0';
      } else {
        bytes += static_cast<char>(32 + random.below(95));
      }
    }
  }
  std::ofstream file(out, std::ios::binary);
  file << bytes;
  return file ? 0 : 1;
}

// What a mail client puts around every posted page.
const char* const kHeader =
    "From someone@example.org Tue Sep 17 10:00:00 2024\r\n"
    "Subject: pages\r\n"
    "\r\n";
const char* const kBetweenPages =
    "\r\n"
    "-- \r\n"
    "Someone, somewhere\r\n"
    "\r\n"
    "From someone@example.org Tue Sep 17 10:05:00 2024\r\n"
    "Subject: next page\r\n"
    "\r\n";

// The fields that say a body is quoted-printable, put after each Subject line.
const char* const kQuotedPrintableFields =
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n";

// The page as quoted-printable as mail software writes it: "=", bytes outside printable
// ASCII and a blank before a line end as =XX, lines longer than 76 characters broken by
// soft breaks.
std::string quotedPrintable(const std::string& page) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(page.size() + page.size() / 8);
  std::size_t column = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(page[i]);
    if (c == '\r' && i + 1 < page.size() && page[i + 1] == '\n') {
      out += "\r\n";
      ++i;
      column = 0;
      continue;
    }
    const bool beforeEnd = i + 1 >= page.size() || page[i + 1] == '\r';
    const bool escape = c == '=' || c < 32 || c > 126 || ((c == ' ' || c == '\t') && beforeEnd);
    const std::size_t width = escape ? 3 : 1;
    if (column + width > 75) {
      out += "=\r\n";
      column = 0;
    }
    if (escape) {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    column += width;
  }
  return out;
}

std::string withFields(std::string header, const char* fields) {
  const std::size_t end = header.rfind("\r\n\r\n");
  header.insert(end + 2, fields);
  return header;
}

int joinPages(const std::string& prefix, const std::string& extension, const char* out,
              bool quoted) {
  std::ofstream file(out, std::ios::binary);
  const char* fields = quoted ? kQuotedPrintableFields : "";
  file << withFields(kHeader, fields);
  int page = 1;
  for (;; ++page) {
    std::ifstream in(prefix + std::to_string(page) + extension, std::ios::binary);
    if (!in) break;
    if (page > 1) file << withFields(kBetweenPages, fields);
    if (quoted) {
      std::ostringstream bytes;
      bytes << in.rdbuf();
      file << quotedPrintable(bytes.str());
    } else {
      file << in.rdbuf();
    }
  }
  if (page == 1) {
    std::cerr << "bench_inputs: no page " << prefix << 1 << extension << "\n";
    return 1;
  }
  return file ? 0 : 1;
}

int usage() {
  std::cerr << "usage: bench_inputs text|binary SIZE OUT | join|join-qp PREFIX EXT OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "join" && argc == 5) return joinPages(argv[2], argv[3], argv[4], false);
  if (what == "join-qp" && argc == 5) return joinPages(argv[2], argv[3], argv[4], true);
  if (argc != 4) return usage();
  const std::size_t size = std::strtoull(argv[2], nullptr, 10);
  if (what == "text") return makeText(size, argv[3]);
  if (what == "binary") return makeBinary(size, argv[3]);
  return usage();
}

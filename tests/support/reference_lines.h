// The line-reading rules stated on a whole file at once, for the tests and the fuzz targets
// to hold the reader against: NUL bytes taken out, the file cut at the first Ctrl-Z after
// which only Ctrl-Z, CR and LF remain, then split at CR LF, CR and LF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace tavrin::testing {

// The lines of bytes by the reading rules.
inline std::vector<std::string> referenceLines(std::string bytes) {
  std::erase(bytes, '\0');
  std::size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n' || bytes[end - 1] == 26)) {
    --end;
  }
  const std::size_t mark = bytes.find('\x1A', end);
  if (mark != std::string::npos) bytes.resize(mark);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '\r' || b == '\n') {
      lines.push_back(line);
      line.clear();
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += b;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines of bytes by the reading rules, written again with CR LF.
inline std::string referenceTwin(const std::string& bytes) {
  std::string twin;
  for (const std::string& line : referenceLines(bytes)) twin.append(line).append("\r\n");
  return twin;
}

}  // namespace tavrin::testing

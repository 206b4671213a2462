// A check shared by the readers' fuzz targets: whole pages of the program's own writer,
// joined in order with nothing between them, are one piece from the marker to the end of
// the capture, so the cutting changes nothing and tells nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/page_cutter.h"
#include "console/console.h"
#include "console/key_source.h"
#include "fuzz_support.h"
#include "support/memory_file_system.h"
#include "textio/line_reader.h"

namespace tavrin::fuzz {

// Writes the pages joined as name (into disk when given, else the current directory),
// cuts them from markerPosition and checks the result.
inline void checkWholePagesUncut(const std::vector<std::string>& pages, const char* name,
                                 int64_t markerPosition, CaptureFormat format,
                                 testing::MemoryFileSystem* disk = nullptr) {
  std::string joined;
  for (const std::string& page : pages) joined += page;
  std::unique_ptr<FileSystem> posix;
  if (disk != nullptr) {
    disk->writeFile(name, joined);
  } else {
    writeFile(name, joined);
    posix = makePosixFileSystem();
  }
  LineReader in(disk != nullptr ? static_cast<FileSystem&>(*disk) : *posix, name);
  ScriptedKeys keys;
  Console console(25, nullptr, &keys);
  const CutCapture cut = cutCapture(console, in, markerPosition, format);
  check(cut.ranges.size() == 1 && cut.ranges[0].begin == markerPosition &&
            cut.ranges[0].end == static_cast<int64_t>(joined.size()) + 1,
        "whole pages in order were cut into pieces");
  check(reportLines(cut.report).empty(), "whole pages in order were reported on");
}

}  // namespace tavrin::fuzz

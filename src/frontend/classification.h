// Tells what an input file holds from its first bytes: a binary script (its first line's
// marker), a split message (a page marker), or else binary or text content, judged by
// control bytes and high bytes near the start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_settings.h"
#include "textio/file_name.h"
#include "textio/file_system.h"

namespace tavrin {

// Only this many bytes from the start of the file are looked at.
inline constexpr std::size_t kClassifyBlockSize = 4096;
// Only this many bytes from the start are scanned for control and high bytes.
inline constexpr std::size_t kContentWindow = 20;
// More high bytes (128 to 255) than this in the window make the content binary.
inline constexpr int kMaxHighBytesInText = 12;

// The class of a block of first bytes (numbered like Mode). For a script or a split
// message, markerPosition is set to the 1-based position of the marker's first byte. A
// marker that begins a line (or follows one Ctrl-Z there) decides, the script marker
// before the page marker; a marker inside a line counts only when none begins a line; a
// marker in a quoted line, or right after protecting leads at the start of a line, never
// counts.
Mode classifyBlock(std::string_view block, int64_t& markerPosition);
// Binary or text content (EncodeBinary or WrapMessage), by the control and high bytes near
// the start of block; markers play no part.
Mode contentClass(std::string_view block);

// classifyBlock on the first bytes of the input (settings.inputName, length bytes long);
// sets settings.markerPosition for a script or a split message. Without markersCount only
// the content class is told.
Mode classifyInput(FileSystem& fs, int64_t length, RunSettings& settings, bool markersCount = true);

}  // namespace tavrin

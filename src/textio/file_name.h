// A file's name as the program shows it (in messages), and the spelling to look it up by
// first: the one typed or given, when the program shows another.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tavrin {

struct FileName {
  FileName(const std::string& name) : shown(name), given(name) {}  // NOLINT: implicit
  FileName(const char* name) : shown(name), given(name) {}         // NOLINT: implicit
  FileName(std::string shownName, std::string givenName)
      : shown(std::move(shownName)), given(givenName.empty() ? shown : std::move(givenName)) {}
  std::string shown;
  std::string given;
};

// The name standard input is opened under (see openInputForRun).
inline constexpr std::string_view kStandardInputName = "-";

// The size of a typed file's buffer when nothing else is asked for.
inline constexpr std::size_t kDefaultBufferSize = 512;

}  // namespace tavrin

// Report lines that a script can grep: a list too long for one row goes on in further
// lines that repeat its lead, so that no line is broken inside a number or a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

inline constexpr std::size_t kReportColumns = 80;

// lead, then the items joined by ", ", then tail, as lines of at most kReportColumns
// columns each (bytes; an item too long for a line of its own stands alone all the same).
// Every line begins with lead; a line the list goes on after ends with ","; only the last
// line ends with tail.
std::vector<std::string> listLines(std::string_view lead, const std::vector<std::string>& items,
                                   std::string_view tail);

}  // namespace tavrin

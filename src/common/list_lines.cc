#include "common/list_lines.h"

namespace tavrin {

std::vector<std::string> listLines(std::string_view lead, const std::vector<std::string>& items,
                                   std::string_view tail) {
  std::vector<std::string> lines;
  std::string line(lead);
  bool empty = true;  // line holds no item yet
  for (std::size_t i = 0; i < items.size(); ++i) {
    // What must still fit on the line after this item: the comma that says the list goes
    // on, or the tail after the last item.
    const std::size_t after = i + 1 < items.size() ? 1 : tail.size();
    const std::size_t separator = empty ? 0 : 2;
    if (!empty && line.size() + separator + items[i].size() + after > kReportColumns) {
      lines.push_back(line + ",");
      line = std::string(lead);
      empty = true;
    }
    if (!empty) line += ", ";
    line += items[i];
    empty = false;
  }
  lines.push_back(line + std::string(tail));
  return lines;
}

}  // namespace tavrin

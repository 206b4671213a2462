/*
 * Sizes the cell grid and reads rows through their contiguous cells.
 */
#include "console/screen_model.h"

namespace tavrin {

// Declared before cells, rows is already clamped to at least 1 when it sizes them.
ScreenModel::ScreenModel(int rowCount)
    : rows(rowCount < 1 ? 1 : rowCount), cells(static_cast<std::size_t>(rows) * kScreenColumns) {}

std::string ScreenModel::rowText(int row) const {
  const Cell* first = &at(row, 1);
  // An all-space row runs down to 0 and gives empty text.
  int length = kScreenColumns;
  while (length > 0 && first[length - 1].ch == ' ') --length;
  std::string text(static_cast<std::size_t>(length), ' ');
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(first[i].ch);
  return text;
}

bool ScreenModel::rowIsBlank(int row) const {
  const Cell* first = &at(row, 1);
  for (int i = 0; i < kScreenColumns; ++i) {
    // A cell holding 0 counts as content.
    if (first[i].ch != ' ') return false;
  }
  return true;
}

}  // namespace tavrin

// The text screen as the program sees it: 80 columns by a number of rows of cells, each a
// code-page-437 byte with a foreground and a background colour, plus the cursor. The
// model is the authority; terminals and transcripts only show what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

inline constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // PC palette 0 to 15
  uint8_t bg = 0;  // PC palette 0 to 7
  bool operator==(const Cell&) const = default;
};

struct ScreenModel {
  explicit ScreenModel(int rows);

  int rows;
  std::vector<Cell> cells;  // rows * kScreenColumns, row-major
  int cursorRow = 1;        // 1-based
  int cursorColumn = 1;     // 1-based, 1 to 80
  bool cursorVisible = true;

  Cell& at(int row, int column) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  // The bytes of one row, trailing blanks removed.
  std::string rowText(int row) const;
  bool rowIsBlank(int row) const;
};

}  // namespace tavrin

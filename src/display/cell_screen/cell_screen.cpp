#include "display/cell_screen/cell_screen.h"

#include <cstdio>
#include <cstring>

CellScreen cell_screen;

namespace {

constexpr Byte kNoCells[kScreenBytes] = {};
constexpr int kRowBytes = kScreenColumns * 2;

void ShowSizeNotice(int rows, int columns) {
  char notice[kMaxNoticeLength + 1];
  std::snprintf(notice, sizeof notice,
                "The %s must be at least 80x25; it is %dx%d. F10, ESC or Ctrl-C quits.",
                kWindowName, columns, rows);
  NoticePiece pieces[kMaxNoticeLength];
  const int count = WrapNotice(notice, rows, columns, pieces);
  ShowNotice(notice, pieces, count);
}

bool InPicture(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

}  // namespace

void PaintCells() {
  CellScreen& s = cell_screen;
  int rows = 0;
  int columns = 0;
  ReadWindowSize(rows, columns);
  if (rows != s.window_rows || columns != s.window_columns) {
    s.window_rows = rows;
    s.window_columns = columns;
    s.repaint = true;
  }
  if (rows < kScreenRows || columns < kScreenColumns) {
    if (!s.too_small || s.repaint) ShowSizeNotice(rows, columns);
    s.too_small = true;
    s.repaint = false;
    return;
  }
  if (s.too_small) s.repaint = true;
  s.too_small = false;
  // A larger window shows the picture in its middle; the surround stays blank.
  const int origin_row = (rows - kScreenRows) / 2;
  const int origin_column = (columns - kScreenColumns) / 2;
  if (origin_row != s.origin_row || origin_column != s.origin_column) {
    s.origin_row = origin_row;
    s.origin_column = origin_column;
    s.repaint = true;
  }
  // The key polls come here every few milliseconds; most find nothing new.
  if (!s.repaint && s.painted_row == s.cursor_row && s.painted_column == s.cursor_column &&
      s.painted_hidden_row == s.hidden_row && s.painted_hidden_column == s.hidden_column &&
      std::memcmp(s.cells, s.shown, kScreenBytes) == 0) {
    return;
  }
  if (s.repaint) ClearWindowCells();
  for (int row = 0; row < kScreenRows; ++row) {
    const int at = row * kRowBytes;
    if (s.repaint) {
      PaintCellRow(row, 0, kScreenColumns - 1);
    } else if (std::memcmp(s.cells + at, s.shown + at, kRowBytes) != 0) {
      // Only the cells from the first to the last that changed.
      int first = 0;
      while (std::memcmp(s.cells + at + first * 2, s.shown + at + first * 2, 2) == 0)
        ++first;
      int last = kScreenColumns - 1;
      while (std::memcmp(s.cells + at + last * 2, s.shown + at + last * 2, 2) == 0)
        --last;
      PaintCellRow(row, first, last);
    } else {
      continue;
    }
    std::memcpy(s.shown + at, s.cells + at, kRowBytes);
  }
  s.repaint = false;
  s.painted_row = s.cursor_row;
  s.painted_column = s.cursor_column;
  s.painted_hidden_row = s.hidden_row;
  s.painted_hidden_column = s.hidden_column;
  if (s.cursor_row >= 0 && s.cursor_row < kScreenRows && s.cursor_column >= 0 &&
      s.cursor_column < kScreenColumns) {
    PlaceCursor(CursorState::kShown, s.origin_row + s.cursor_row,
                s.origin_column + s.cursor_column);
  } else if (InPicture(s.hidden_row, s.hidden_column)) {
    // Screen readers and Braille displays follow the cursor even while it is hidden.
    PlaceCursor(CursorState::kHiddenAt, s.origin_row + s.hidden_row - 1,
                s.origin_column + s.hidden_column - 1);
  } else {
    PlaceCursor(CursorState::kHidden, 0, 0);
  }
}

bool AllHostCells() {
  return std::memcmp(cell_screen.cells, kNoCells, kScreenBytes) == 0;
}

void PictureCell(int window_row, int window_column, int& row, int& column) {
  row = window_row - cell_screen.origin_row + 1;
  column = window_column - cell_screen.origin_column + 1;
  if (cell_screen.too_small || !InPicture(row, column)) row = column = 0;
}

// --- platform.h: screen ---

AdapterInfo QueryAdapter() {
  return AdapterInfo{0x20, 0x60};
}  // an active EGA: nothing waits

Byte* VideoMemory(std::uint16_t /*segment*/) {
  return cell_screen.cells;
}

void WaitForRetrace() {}

void SetVideoSignal(Byte /*mode*/) {}

void SetCursorPosition(int row, int column) {
  cell_screen.cursor_row = row;
  cell_screen.cursor_column = column;
}

void SetHiddenCursorPlace(int row, int column) {
  cell_screen.hidden_row = row;
  cell_screen.hidden_column = column;
}

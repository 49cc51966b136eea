#include "viewer/line_scroll.h"

#include "display/char_fields.h"
#include "display/platform.h"

namespace {

constexpr int kRowBytes = 2 * kScreenColumns;

// Whole rows of the rectangle as they stand on the screen, while one scroll is made.
Byte RowBuffer[kScreenBytes];

// The screen service reads no table in the copy modes; an end entry says so.
const AttributeRun kNoTable[1] = {{0, 0, 0, 0}};

// Byte offset in the buffer of column of buffer row k.
std::uint16_t CellOffset(int k, int column) {
  return static_cast<std::uint16_t>(k * kRowBytes + 2 * (column - 1));
}

}  // namespace

void ScrollTextArea(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                    const Byte* line, CellAttribute attribute, Byte direction) {
  // A rectangle off the screen would take the copies outside the buffer.
  if (top < 1 || bottom > kScreenRows || top > bottom || left < 1 || right > kScreenColumns ||
      left > right) {
    return;
  }
  int width = right - left + 1;
  int rows = bottom - top + 1;
  KeyRecord unused{};
  ScreenService(kSaveRect, top, bottom, RowBuffer, kScreenColumns, 0, 0, 0, unused, kNoTable);

  // Buffer row k holds screen row top + k; only the rectangle's columns move, so the cells
  // beside it (the frame) go back as they were.
  int free_row = 0;
  if (direction == kScrollTowardEnd) {
    for (int k = 0; k < rows - 1; ++k) {
      MoveBytes(RowBuffer, CellOffset(k + 1, left), RowBuffer, CellOffset(k, left),
                static_cast<std::uint16_t>(2 * width));
    }
    free_row = rows - 1;
  } else {
    for (int k = rows - 1; k > 0; --k) {
      MoveBytes(RowBuffer, CellOffset(k - 1, left), RowBuffer, CellOffset(k, left),
                static_cast<std::uint16_t>(2 * width));
    }
    free_row = 0;
  }
  Byte* cell = RowBuffer + CellOffset(free_row, left);
  for (int i = 1; i <= width; ++i) {
    cell[2 * (i - 1)] = line[i - 1];
    cell[2 * (i - 1) + 1] = attribute;
  }

  ScreenService(kRestoreRect, top, bottom, RowBuffer, kScreenColumns, 0, 0, 0, unused, kNoTable);
}

/*
 * Scrolls rectangles of an in-memory screen by one row and compares the whole screen with an
 * expectation worked out from a copy taken beforehand. Each case starts from a reset platform and
 * a fresh fill, so no case sees cells that another one moved.
 */
#include "viewer/line_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "support/memory_platform.h"

namespace {

// Every cell different, attributes included, so that a cell moved to the wrong place shows.
void FillDistinctScreen() {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      // A row takes 160 bytes: 80 cells, each a character and then its attribute. The attribute,
      // at most 207, gives the row and the column modulo 8; the character tells the columns of a
      // row apart, as 80 is below the modulus 90.
      memory.cells[160 * (r - 1) + 2 * (c - 1)] = static_cast<Byte>('!' + (r * 11 + c) % 90);
      memory.cells[160 * (r - 1) + 2 * (c - 1) + 1] = static_cast<Byte>(r * 8 + c % 8);
    }
  }
}

struct ScrollCase {
  const char* name;
  int top, left, bottom, right;
  Byte direction;
};

TEST(ScrollTextArea, MovesTheRectangleAndWritesTheEnteringLine) {
  const ScrollCase cases[] = {
      {"main window toward the end", 3, 2, 24, 79, kScrollTowardEnd},
      {"main window toward the start", 3, 2, 24, 79, kScrollTowardStart},
      {"one row", 7, 2, 7, 79, kScrollTowardEnd},
      {"one row toward the start", 7, 2, 7, 79, kScrollTowardStart},
      {"narrower than the line", 10, 30, 14, 40, kScrollTowardEnd},
      {"narrower toward the start", 10, 30, 14, 40, kScrollTowardStart},
      {"all 25 rows", 1, 2, 25, 79, kScrollTowardStart},
  };
  TextLine line;
  for (int i = 0; i < kLineWidth; ++i)
    line[i] = static_cast<Byte>('a' + i % 26);
  line[0] = 'X';
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMemoryPlatform();
    FillDistinctScreen();
    Byte before[kScreenBytes];
    std::copy(std::begin(memory.cells), std::end(memory.cells), before);
    // A row on the screen, so that the last check holds only if the scroll itself moves the cursor
    // off.
    memory.cursor_row = 5;
    ScrollTextArea(static_cast<std::int16_t>(c.top), static_cast<std::int16_t>(c.left),
                   static_cast<std::int16_t>(c.bottom), static_cast<std::int16_t>(c.right), line,
                   0x17, c.direction);
    int free_row = c.direction == kScrollTowardEnd ? c.bottom : c.top;
    // Toward the end, row r takes what row r + 1 held: in rows 3 to 24, row 3 gets old row 4 and
    // row 24 the new line. A rectangle of one row is all free row, so no neighbour is read.
    int shift = c.direction == kScrollTowardEnd ? 1 : -1;
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int col = 1; col <= kScreenColumns; ++col) {
        bool inside = r >= c.top && r <= c.bottom && col >= c.left && col <= c.right;
        int from = 160 * (r - 1) + 2 * (col - 1);
        Byte ch = before[from];
        Byte attr = before[from + 1];
        if (inside && r == free_row) {
          ch = line[col - c.left];
          attr = 0x17;
        } else if (inside) {
          int source = from + 160 * shift;
          ch = before[source];
          attr = before[source + 1];
        }
        ASSERT_EQ(CellChar(r, col), ch) << "row " << r << " col " << col;
        ASSERT_EQ(CellAttr(r, col), attr) << "row " << r << " col " << col;
      }
    }
    EXPECT_GE(memory.cursor_row, kScreenRows) << "the cursor is hidden";
  }
}

}  // namespace

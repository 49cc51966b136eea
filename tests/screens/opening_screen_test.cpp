#include "screens/opening_screen.h"

#include <gtest/gtest.h>

#include "support/memory_platform.h"

namespace {

TEST(OpeningScreen, CoversEveryCellWithTheShadeAndHidesTheCursor) {
  ResetMemoryPlatform();
  FillUserScreen();
  memory.cursor_row = 4;
  memory.cursor_column = 10;
  ShowOpeningScreen();
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      ASSERT_EQ(CellChar(r, c), 0xB0) << "row " << r << " col " << c;
      ASSERT_EQ(CellAttr(r, c), 0x3E) << "row " << r << " col " << c;
    }
  }
  EXPECT_TRUE(memory.cursor_row >= kScreenRows || memory.cursor_column >= kScreenColumns);
  EXPECT_EQ(memory.tones, 0);
}

// On a snow-prone adapter every cell write waits for a retrace, which counts the cells written:
// 38 rectangles of 2011 cells in all (with the overlaps), each written three times, two waits
// (character and attribute) a cell.
TEST(OpeningScreen, WritesEachRectangleThreeTimes) {
  ResetMemoryPlatform();
  memory.adapter = AdapterInfo{0x20, 0x00};  // colour adapter, no EGA
  ShowOpeningScreen();
  EXPECT_EQ(memory.retrace_waits, 3L * 2 * 2011);
}

}  // namespace

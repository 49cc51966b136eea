#include "display/drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/cp866.h"
#include "support/memory_platform.h"

namespace {

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    FillUserScreen();
    std::memcpy(before, memory.cells, sizeof before);
  }

  // Whether every cell outside rows top..bottom, columns left..right is as before.
  ::testing::AssertionResult OutsideUnchanged(int top, int left, int bottom, int right) {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        if (r >= top && r <= bottom && c >= left && c <= right) continue;
        int at = 160 * (r - 1) + 2 * (c - 1);
        if (memory.cells[at] != before[at] || memory.cells[at + 1] != before[at + 1]) {
          return ::testing::AssertionFailure() << "cell " << r << "," << c << " changed";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  Byte before[kScreenBytes];
};

// Columns first..last of row as UTF-8.
std::string Columns(int row, int first, int last) {
  Byte characters[kScreenColumns];
  for (int c = first; c <= last; ++c)
    characters[c - first] = CellChar(row, c);
  return Utf8FromCp866(characters, last - first + 1);
}

std::string Repeat(const char* piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += piece;
  return out;
}

bool AttributesAre(int row, int first, int last, Byte attribute) {
  for (int c = first; c <= last; ++c) {
    if (CellAttr(row, c) != attribute) return false;
  }
  return true;
}

TEST_F(DrawingTest, WriteTextFillsTheRectangleRowAfterRowAndBeepsAfterIt) {
  const Byte* text = reinterpret_cast<const Byte*>("Message in a box, red on grey......");
  WriteText(8, 27, 8, 52, text, 0x74, true);
  EXPECT_EQ(Columns(8, 27, 52), "Message in a box, red on g");
  EXPECT_TRUE(AttributesAre(8, 27, 52, 0x74));
  EXPECT_TRUE(OutsideUnchanged(8, 27, 8, 52));
  EXPECT_EQ(memory.cursor_row, 50);
  EXPECT_EQ(memory.cursor_column, 0);
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(std::memcmp(memory.cells_at_last_tone, memory.cells, kScreenBytes), 0);
}

TEST_F(DrawingTest, WriteTextOverSeveralRowsTakesWidthCharactersEach) {
  WriteText(4, 10, 6, 13, reinterpret_cast<const Byte*>("abcdefghijkl"), 0x17, false);
  EXPECT_EQ(Columns(4, 10, 13), "abcd");
  EXPECT_EQ(Columns(5, 10, 13), "efgh");
  EXPECT_EQ(Columns(6, 10, 13), "ijkl");
  for (int r = 4; r <= 6; ++r)
    EXPECT_TRUE(AttributesAre(r, 10, 13, 0x17));
  EXPECT_TRUE(OutsideUnchanged(4, 10, 6, 13));
  EXPECT_EQ(memory.tones, 0);
}

TEST_F(DrawingTest, WriteTextOnEveryRowOfTheScreen) {
  Byte text[kScreenRows * kScreenColumns];
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i)
    text[i] = static_cast<Byte>('a' + i % 23);
  WriteText(1, 1, 25, 80, text, 0x70, false);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      ASSERT_EQ(CellChar(r, c), text[(r - 1) * 80 + c - 1]) << r << "," << c;
      ASSERT_EQ(CellAttr(r, c), 0x70) << r << "," << c;
    }
  }
}

TEST_F(DrawingTest, DrawFrameWritesTheWholeRectangle) {
  DrawFrame(6, 26, 12, 53, 0x74);
  EXPECT_EQ(Columns(6, 26, 53), "╒" + Repeat("═", 26) + "╕");
  for (int r = 7; r <= 11; ++r)
    EXPECT_EQ(Columns(r, 26, 53), "│" + Repeat(" ", 26) + "│") << r;
  EXPECT_EQ(Columns(12, 26, 53), "╘" + Repeat("═", 26) + "╛");
  for (int r = 6; r <= 12; ++r)
    EXPECT_TRUE(AttributesAre(r, 26, 53, 0x74)) << r;
  EXPECT_TRUE(OutsideUnchanged(6, 26, 12, 53));
  EXPECT_EQ(CellChar(6, 26), 0xD5);  // the code page 866 bytes themselves
  EXPECT_EQ(CellChar(6, 27), 0xCD);
  EXPECT_EQ(CellChar(6, 53), 0xB8);
  EXPECT_EQ(CellChar(7, 26), 0xB3);
  EXPECT_EQ(CellChar(12, 26), 0xD4);
  EXPECT_EQ(CellChar(12, 53), 0xBE);
}

TEST_F(DrawingTest, DrawFrameOfTheWholeScreen) {
  DrawFrame(1, 1, 25, 80, 0x17);
  EXPECT_EQ(Columns(1, 1, 80), "╒" + Repeat("═", 78) + "╕");
  EXPECT_EQ(Columns(13, 1, 80), "│" + Repeat(" ", 78) + "│");
  EXPECT_EQ(Columns(25, 1, 80), "╘" + Repeat("═", 78) + "╛");
  for (int r = 1; r <= 25; ++r)
    EXPECT_TRUE(AttributesAre(r, 1, 80, 0x17)) << r;
}

TEST_F(DrawingTest, DrawTitleCentresTheTitleOnTheMainTitleLine) {
  const struct {
    int length;        // of the title's non-blank part
    int first_column;  // where it starts
  } cases[] = {{10, 34}, {1, 39}, {2, 38}, {72, 3}, {73, 3}, {74, 2},
               {75, 2},  {76, 2}, {77, 2}, {78, 2}, {0, 0}};
  for (const auto& c : cases) {
    std::memcpy(memory.cells, before, sizeof before);
    Byte title[78];
    std::memset(title, ' ', sizeof title);
    for (int i = 0; i < c.length; ++i)
      title[i] = static_cast<Byte>('a' + i % 26);
    if (c.length > 2) title[1] = ' ';  // blanks inside the title are kept
    DrawTitle(2, 2, 79, title, 0x79);
    std::string expected(78, ' ');
    if (c.length > 0) {
      expected.replace(c.first_column - 2, c.length,
                       std::string(reinterpret_cast<const char*>(title), c.length));
    }
    EXPECT_EQ(Columns(2, 2, 79), expected) << "length " << c.length;
    EXPECT_TRUE(AttributesAre(2, 2, 79, 0x79)) << "length " << c.length;
    EXPECT_TRUE(OutsideUnchanged(2, 2, 2, 79)) << "length " << c.length;
  }
}

TEST_F(DrawingTest, DrawTitleLooksOnlyAtTheWindowsWidth) {
  // Beyond the 10 columns the title field holds more text; it is not shown.
  const Byte* title = reinterpret_cast<const Byte*>("abc       defghij");
  DrawTitle(20, 31, 40, title, 0x70);
  EXPECT_EQ(Columns(20, 31, 40), "  abc     ");  // s = (9 - 3) / 2 = 3, from column 33
  EXPECT_TRUE(OutsideUnchanged(20, 31, 20, 40));
}

TEST_F(DrawingTest, RestoreScreenPutsBackWhatSaveScreenTook) {
  SaveScreen(1, 1, 25, 80);
  DrawFrame(1, 1, 25, 80, 0x17);
  WriteText(5, 5, 5, 9, reinterpret_cast<const Byte*>("xxxxx"), 0x70, false);
  memory.cursor_row = 3;
  memory.cursor_column = 3;
  RestoreScreen(1, 1, 25, 80);
  EXPECT_EQ(std::memcmp(memory.cells, before, kScreenBytes), 0);
  EXPECT_EQ(memory.cursor_row, 50);
  EXPECT_EQ(memory.cursor_column, 0);
}

TEST_F(DrawingTest, ASecondSaveReplacesTheFirst) {
  SaveScreen(1, 1, 25, 80);
  SaveScreen(3, 11, 4, 20);
  DrawFrame(1, 1, 25, 80, 0x17);
  Byte framed[kScreenBytes];
  std::memcpy(framed, memory.cells, sizeof framed);
  RestoreScreen(3, 11, 4, 20);
  for (int r = 3; r <= 4; ++r) {
    for (int c = 11; c <= 20; ++c) {
      EXPECT_EQ(CellChar(r, c), before[160 * (r - 1) + 2 * (c - 1)]) << r << "," << c;
      EXPECT_EQ(CellAttr(r, c), 0x07) << r << "," << c;
    }
  }
  std::memcpy(before, framed, sizeof before);
  EXPECT_TRUE(OutsideUnchanged(3, 11, 4, 20));
}

TEST_F(DrawingTest, HighlightCellsChangesOnlyTheAttributes) {
  memory.cursor_row = 7;
  memory.cursor_column = 8;
  HighlightCells(5, 10, 14, 0x70);
  EXPECT_TRUE(AttributesAre(5, 10, 14, 0x70));
  for (int c = 10; c <= 14; ++c)
    EXPECT_EQ(CellChar(5, c), before[160 * 4 + 2 * (c - 1)]);
  EXPECT_EQ(CellAttr(5, 9), 0x07);
  EXPECT_EQ(CellAttr(5, 15), 0x07);
  EXPECT_TRUE(OutsideUnchanged(5, 10, 5, 14));
  EXPECT_EQ(memory.cursor_row, 7);
  EXPECT_EQ(memory.cursor_column, 8);
  EXPECT_EQ(memory.tones, 0);
}

TEST_F(DrawingTest, HighlightCellsOfAWholeRow) {
  HighlightCells(25, 1, 80, 0x1E);
  EXPECT_TRUE(AttributesAre(25, 1, 80, 0x1E));
  EXPECT_TRUE(OutsideUnchanged(25, 1, 25, 80));
}

}  // namespace

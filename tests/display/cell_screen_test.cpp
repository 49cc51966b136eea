// The cell screen's decisions, over a window that records what it was asked to do.
#include "display/cell_screen/cell_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct FakeWindow {
  int rows = 25;
  int columns = 80;
  std::vector<std::string> calls;
};
FakeWindow window;

void Reset(int rows, int columns) {
  cell_screen = CellScreen{};
  cell_screen.repaint = true;
  window = FakeWindow{rows, columns, {}};
}

std::vector<std::string> Paint() {
  window.calls.clear();
  PaintCells();
  return window.calls;
}

void FillCells(Byte character) {
  for (int k = 0; k < kScreenBytes; k += 2) {
    cell_screen.cells[k] = character;
    cell_screen.cells[k + 1] = 0x17;
  }
}

std::vector<std::string> AllRowsThen(const std::string& last) {
  std::vector<std::string> calls{"clear"};
  for (int row = 0; row < kScreenRows; ++row)
    calls.push_back("row " + std::to_string(row));
  calls.push_back(last);
  return calls;
}

}  // namespace

const char kWindowName[] = "window";

void ReadWindowSize(int& rows, int& columns) {
  rows = window.rows;
  columns = window.columns;
}

void ClearWindowCells() {
  window.calls.push_back("clear");
}

void ShowNotice(const char* notice, const NoticePiece* pieces, int count) {
  std::string text = "notice";
  for (int k = 0; k < count; ++k)
    text += " " + std::string(notice + pieces[k].start, static_cast<std::size_t>(pieces[k].length));
  window.calls.push_back(text);
}

void PaintCellRow(int row, int first, int last) {
  std::string text = "row " + std::to_string(row);
  if (first != 0 || last != kScreenColumns - 1)
    text += " " + std::to_string(first) + "-" + std::to_string(last);
  window.calls.push_back(text);
}

void PlaceCursor(CursorState state, int row, int column) {
  const char* name = state == CursorState::kShown      ? "shown"
                     : state == CursorState::kHiddenAt ? "hidden at"
                                                       : "hidden";
  std::string text = name;
  if (state != CursorState::kHidden)
    text += " " + std::to_string(row) + "," + std::to_string(column);
  window.calls.push_back(text);
}

TEST(CellScreen, ASmallWindowShowsTheNoticeOnceAndThePictureWhenItHasGrown) {
  Reset(24, 80);
  FillCells('x');
  SetCursorPosition(25, 0);
  const std::vector<std::string> notice{
      "notice The window must be at least 80x25; it is 80x24. F10, ESC or Ctrl-C quits."};
  EXPECT_EQ(Paint(), notice);
  EXPECT_TRUE(Paint().empty());  // nothing new: the notice stands
  window.rows = 20;
  window.columns = 30;  // another size: the notice anew, wrapped to the width
  EXPECT_EQ(Paint(), (std::vector<std::string>{"notice The window must be at least 80x25; it is "
                                               "30x20. F10, ESC or Ctrl-C quits."}));
  window.rows = 25;
  window.columns = 80;
  EXPECT_EQ(Paint(), AllRowsThen("hidden"));
}

TEST(CellScreen, OnlyTheCellsThatChangedArePaintedAndNothingWhenNothingChanged) {
  Reset(25, 80);
  FillCells('x');
  SetCursorPosition(25, 0);
  Paint();
  EXPECT_TRUE(Paint().empty());
  VideoMemory(kColourSegment)[160 * 4 + 2 * 7] = 'y';     // row 5: from its column 8
  VideoMemory(kColourSegment)[160 * 4 + 2 * 20 + 1] = 0;  // to the attribute of column 21
  VideoMemory(kColourSegment)[160 * 24 + 2 * 79] = 'z';   // row 25, its last column
  VideoMemory(kColourSegment)[160 * 12] = 'w';            // row 13, its first column
  EXPECT_EQ(Paint(),
            (std::vector<std::string>{"row 4 7-20", "row 12 0-0", "row 24 79-79", "hidden"}));
}

TEST(CellScreen, ALargerWindowCentresThePictureAndAMoveOfTheCentreRepaintsAll) {
  Reset(30, 100);
  FillCells('x');
  SetCursorPosition(0, 0);
  EXPECT_EQ(Paint(), AllRowsThen("shown 2,10"));
  window.rows = 31;  // the same centre: (31 - 25) / 2 is 3, a new one
  EXPECT_EQ(Paint(), AllRowsThen("shown 3,10"));
  window.columns = 101;  // one column more keeps the centre, but the window changed
  EXPECT_EQ(Paint(), AllRowsThen("shown 3,10"));
}

TEST(CellScreen, TheCursorIsShownOrHiddenAtItsPlaceOrHiddenAnywhere) {
  Reset(27, 82);  // origin 1,1
  FillCells('x');
  struct Case {
    const char* name;
    int row, column;  // SetCursorPosition, 0-based
    int hidden_row, hidden_column;
    const char* expected;
  };
  const Case cases[] = {
      {"shown", 3, 4, 0, 0, "shown 4,5"},
      {"shown wins over a hidden place", 3, 4, 7, 8, "shown 4,5"},
      {"hidden at its place", 25, 0, 7, 8, "hidden at 7,8"},
      {"hidden anywhere", -1, -1, 0, 0, "hidden"},
      {"a hidden place outside the screen is none", 25, 0, 26, 1, "hidden"},
  };
  for (const Case& c : cases) {
    SetCursorPosition(c.row, c.column);
    SetHiddenCursorPlace(c.hidden_row, c.hidden_column);
    const std::vector<std::string> calls = Paint();
    ASSERT_FALSE(calls.empty()) << c.name;
    EXPECT_EQ(calls.back(), c.expected) << c.name;
  }
}

TEST(CellScreen, APlaceOfTheWindowIsACellOfThePictureOrNone) {
  Reset(27, 84);  // origin 1,2
  FillCells('x');
  Paint();
  struct Case {
    int window_row, window_column;
    int row, column;
  };
  const Case cases[] = {{1, 2, 1, 1}, {25, 81, 25, 80}, {0, 2, 0, 0},
                        {1, 1, 0, 0}, {26, 2, 0, 0},    {1, 82, 0, 0}};
  for (const Case& c : cases) {
    int row = -1;
    int column = -1;
    PictureCell(c.window_row, c.window_column, row, column);
    EXPECT_EQ(row, c.row) << c.window_row << "," << c.window_column;
    EXPECT_EQ(column, c.column) << c.window_row << "," << c.window_column;
  }
  window.rows = 10;  // while the notice shows, nothing is in the picture
  Paint();
  int row = -1;
  int column = -1;
  PictureCell(1, 2, row, column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
}

TEST(CellScreen, HostCellsAreTheUsersScreen) {
  Reset(25, 80);
  EXPECT_TRUE(AllHostCells());
  VideoMemory(kColourSegment)[kScreenBytes - 1] = 0x07;
  EXPECT_FALSE(AllHostCells());
}

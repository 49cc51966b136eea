/*
 * Runs the text viewer in-process on scripted keys and mouse events and compares its results and
 * the screen it leaves with expectations worked out cell by cell. A made-up subsection supplies
 * text and references; the platform is reset, the user's screen is filled in and the events are
 * queued, all before RunViewer is called, which reads them until one makes it leave. The results
 * come back through its reference arguments, the picture through the global memory. As each run
 * resets that memory, the screen must be checked or copied before the next run.
 */
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/memory_platform.h"

namespace {

constexpr CellAttribute kText = 0x17;
constexpr CellAttribute kLink = 0x1E;
constexpr CellAttribute kSelected = 0x70;
// The text area lies inside the window, from row top + 2 to bottom - 1 and from column left + 1 to
// right - 1: here rows 3 to 24 and columns 2 to 79, which is 22 lines of 78 characters.
constexpr ScreenWindow kMainWindow{1, 1, 25, 80};
constexpr int kPage = 22;

// A reference in text coordinates, both counted from 1. In the main window text column 5 is
// painted at screen column 6.
struct Link {
  int line;
  int column;
  int length;
};

struct Subsection {
  TextBuffer text;
  LinkTable links;
};

// n lines whose characters tell line and column apart, and the given references.
std::unique_ptr<Subsection> MakeSubsection(int n, std::initializer_list<Link> links = {}) {
  auto s = std::make_unique<Subsection>();
  // The blanks land in the two counts as well, so both have to be set afterwards.
  std::memset(s.get(), ' ', sizeof(Subsection));
  s->text.count = static_cast<std::int16_t>(n);
  for (int k = 1; k <= n; ++k) {
    for (int c = 1; c <= kLineWidth; ++c) {
      s->text.lines[k][c - 1] = static_cast<Byte>('a' + (k * 3 + c) % 26);
    }
    char label[8];
    std::snprintf(label, sizeof label, "L%03d", k);
    std::memcpy(s->text.lines[k], label, 4);
  }
  s->links.count = 0;
  for (const Link& l : links) {
    // LinkEntry takes the length before the line and column, unlike Link. The count is raised
    // first, so entry 0 stays unused and the reference listed first is number 1, the numbering
    // that selected and command use.
    s->links.entries[++s->links.count] =
        LinkEntry{1, static_cast<std::int16_t>(l.length), static_cast<std::int16_t>(l.line),
                  static_cast<std::int16_t>(l.column)};
  }
  return s;
}

struct ViewerResult {
  std::int16_t command;
  std::int16_t top_line;
  std::int16_t selected;
};

// Runs the viewer over a recognisable screen until the scripted keys end in a leaving key.
ViewerResult RunKeys(const Subsection& s, int top_line, int selected,
                     std::vector<std::uint16_t> keys) {
  ResetMemoryPlatform();
  FillUserScreen();
  // The whole script is queued up front, because RunViewer does not return between keys.
  for (std::uint16_t k : keys)
    PressKey(k);
  // 99 is no command that a test expects back, so a viewer that left without setting one would
  // show.
  ViewerResult r{99, static_cast<std::int16_t>(top_line), static_cast<std::int16_t>(selected)};
  RunViewer(s.text.lines, s.text.count, s.links.entries, s.links.count, kMainWindow, r.top_line,
            r.selected, kText, kLink, kSelected, r.command);
  EXPECT_TRUE(memory.keys.empty()) << "the viewer left before the last key";
  return r;
}

// The user's screen cell that FillUserScreen put at a position.
Byte UserChar(int row, int column) {
  // Has to give the same pattern as FillUserScreen: ExpectScreen uses it to prove that the cells
  // around the text area were left alone.
  return static_cast<Byte>('A' + (row * 7 + column) % 26);
}

// Every cell of the text area as the page from line first should show it with selected
// chosen, and every cell outside the text area and the scroll mark as the user's screen.
void ExpectScreen(const Subsection& s, int first, int selected) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool in_area = row >= 3 && row <= 24 && col >= 2 && col <= 79;
      bool mark = row == 25 && (col == 4 || col == 5);
      // The mark depends on how much text lies beyond the page, so its two cells are left to
      // ExpectMark.
      if (mark) continue;
      if (!in_area) {
        ASSERT_EQ(CellChar(row, col), UserChar(row, col)) << "row " << row << " col " << col;
        ASSERT_EQ(CellAttr(row, col), 0x07) << "row " << row << " col " << col;
        continue;
      }
      int line = first + row - 3;
      int c = col - 1;
      Byte ch = line <= s.text.count ? s.text.lines[line][c - 1] : ' ';
      CellAttribute attr = kText;
      for (int k = 1; k <= s.links.count; ++k) {
        const LinkEntry& e = s.links.entries[k];
        // The range is half open: column 10 with length 5 covers 10 to 14, and length 0 covers
        // nothing. As c ends at 78, a reference that reaches further is expected to be cut off
        // there.
        if (e.line == line && line <= s.text.count && c >= e.column && c < e.column + e.length) {
          attr = k == selected ? kSelected : kLink;
        }
      }
      ASSERT_EQ(CellChar(row, col), ch) << "row " << row << " col " << col;
      ASSERT_EQ(CellAttr(row, col), attr) << "row " << row << " col " << col;
    }
  }
}

// The left cell is 0x19 when text lies below the page, the right one 0x18 when text lies above it,
// and either is blank otherwise. Blank cells keep the selected attribute too.
void ExpectMark(Byte left, Byte right) {
  EXPECT_EQ(CellChar(25, 4), left);
  EXPECT_EQ(CellChar(25, 5), right);
  EXPECT_EQ(CellAttr(25, 4), kSelected);
  EXPECT_EQ(CellAttr(25, 5), kSelected);
}

TEST(Viewer, FirstDrawClearsTheAreaAndPaintsTheReferences) {
  auto s = MakeSubsection(5, {{1, 10, 5}, {3, 20, 4}, {3, 30, 2}, {5, 1, 78}});
  ViewerResult r = RunKeys(*s, 1, 2, {key::kEsc});
  EXPECT_EQ(r.command, 0);
  ExpectScreen(*s, 1, 2);
  EXPECT_EQ(CellAttr(5, 21), kSelected);
  EXPECT_EQ(CellAttr(3, 11), kLink);
  ExpectMark(' ', ' ');
}

TEST(Viewer, ScrollMarkTellsWhereMoreTextLies) {
  // The page holds 22 lines, so 22 lines from 1 leave nothing outside it. Of 30 lines from 9 the
  // page ends at 9 + 21 = 30, with text above only; 45 lines from 10 end at 31, with text on both
  // sides.
  struct {
    int n;
    int first;
    Byte left, right;
  } const cases[] = {
      {22, 1, ' ', ' '}, {30, 1, 0x19, ' '}, {30, 9, ' ', 0x18}, {45, 10, 0x19, 0x18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " lines from " << c.first);
    auto s = MakeSubsection(c.n);
    RunKeys(*s, c.first, 1, {key::kEsc});
    ExpectScreen(*s, c.first, 1);
    ExpectMark(c.left, c.right);
  }
}

struct KeyCase {
  const char* name;
  int n;
  std::initializer_list<Link> links;
  int first;
  int selected;
  std::vector<std::uint16_t> keys;  // ENTER is added
  int expected_first;
  // Also the command that ENTER returns. Without references it stays at the 1 passed in.
  int expected_selected;
};

// Each case leaves by ENTER, which returns the selected number and writes the top line back; ESC
// would leave the caller's top line as it was and hide where the keys had led.
void RunKeyCases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = MakeSubsection(c.n, c.links);
    std::vector<std::uint16_t> keys = c.keys;
    keys.push_back(key::kEnter);
    ViewerResult r = RunKeys(*s, c.first, c.selected, keys);
    EXPECT_EQ(r.selected, c.expected_selected);
    EXPECT_EQ(r.command, c.expected_selected);
    EXPECT_EQ(r.top_line, c.expected_first);
    ExpectScreen(*s, c.expected_first, c.expected_selected);
  }
}

// The window shows lines 10 to 31 of 50; link 2 lies on line 12.
TEST(Viewer, UpAndLeftTowardReferencesAboveTheWindow) {
  RunKeyCases({
      {"Up, link 1 just above", 50, {{9, 5, 3}, {12, 5, 3}}, 10, 2, {key::kUp}, 9, 1},
      {"Up, link 1 two above", 50, {{8, 5, 3}, {12, 5, 3}}, 10, 2, {key::kUp}, 9, 2},
      {"Up twice, link 1 two above",
       50,
       {{8, 5, 3}, {12, 5, 3}},
       10,
       2,
       {key::kUp, key::kUp},
       8,
       1},
      {"Up, link 1 three above", 50, {{7, 5, 3}, {12, 5, 3}}, 10, 2, {key::kUp}, 10, 1},
      {"Up four times, link 1 three above",
       50,
       {{7, 5, 3}, {12, 5, 3}},
       10,
       2,
       {key::kUp, key::kUp, key::kUp, key::kUp},
       7,
       1},
      {"Up, same-line reference only", 50, {{12, 2, 3}, {12, 40, 3}}, 10, 2, {key::kUp}, 10, 1},
      {"Up prefers the same column",
       50,
       {{10, 5, 3}, {11, 40, 3}, {12, 5, 3}},
       10,
       3,
       {key::kUp},
       10,
       1},
      {"Up at link 1 scrolls", 50, {{12, 5, 3}, {14, 5, 3}}, 10, 1, {key::kUp}, 9, 1},
      {"Up at the top does nothing", 50, {{2, 5, 3}}, 1, 1, {key::kUp}, 1, 1},
      {"Left, link 1 on the page", 50, {{11, 5, 3}, {12, 5, 3}}, 10, 2, {key::kLeft}, 10, 1},
      {"Left, link 1 just above", 50, {{9, 5, 3}, {12, 5, 3}}, 10, 2, {key::kLeft}, 9, 1},
      {"Left, link 1 two above", 50, {{8, 5, 3}, {12, 5, 3}}, 10, 2, {key::kLeft}, 9, 2},
      {"Left at link 1 with the text scrolled", 50, {{12, 5, 3}}, 10, 1, {key::kLeft}, 9, 1},
      {"Left at link 1 at the top", 50, {{12, 5, 3}}, 1, 1, {key::kLeft}, 1, 1},
  });
}

// The window shows lines 10 to 31 of 50; link 1 lies on line 29.
TEST(Viewer, DownAndRightTowardReferencesBelowTheWindow) {
  RunKeyCases({
      {"Down, link 2 just below", 50, {{29, 5, 3}, {32, 5, 3}}, 10, 1, {key::kDown}, 11, 2},
      {"Down, link 2 two below", 50, {{29, 5, 3}, {33, 5, 3}}, 10, 1, {key::kDown}, 11, 1},
      {"Down twice, link 2 two below",
       50,
       {{29, 5, 3}, {33, 5, 3}},
       10,
       1,
       {key::kDown, key::kDown},
       12,
       2},
      {"Down, link 2 three below", 50, {{29, 5, 3}, {34, 5, 3}}, 10, 1, {key::kDown}, 10, 2},
      {"Down, same-line reference only", 50, {{29, 2, 3}, {29, 40, 3}}, 10, 1, {key::kDown}, 10, 2},
      {"Down prefers the same column",
       50,
       {{29, 5, 3}, {30, 40, 3}, {31, 5, 3}},
       10,
       1,
       {key::kDown},
       10,
       3},
      {"Down brings in a line of two references",
       50,
       {{2, 5, 3}, {23, 40, 3}, {23, 60, 3}, {24, 10, 3}},
       1,
       1,
       {key::kDown},
       2,
       2},
      {"Down at the last link scrolls", 50, {{29, 5, 3}}, 10, 1, {key::kDown}, 11, 1},
      {"Down at the end does nothing", 50, {{49, 5, 3}}, 29, 1, {key::kDown}, 29, 1},
      {"Right, link 2 on the page", 50, {{29, 5, 3}, {31, 5, 3}}, 10, 1, {key::kRight}, 10, 2},
      {"Right, link 2 just below", 50, {{29, 5, 3}, {32, 5, 3}}, 10, 1, {key::kRight}, 11, 2},
      {"Right, link 2 two below", 50, {{29, 5, 3}, {33, 5, 3}}, 10, 1, {key::kRight}, 11, 1},
      {"Right at the last link scrolls", 50, {{29, 5, 3}}, 10, 1, {key::kRight}, 11, 1},
      {"Right at the last link at the end", 50, {{49, 5, 3}}, 29, 1, {key::kRight}, 29, 1},
  });
}

TEST(Viewer, PagingKeys) {
  RunKeyCases({
      {"PgDn on 30 lines", 30, {}, 1, 1, {key::kPgDn}, 9, 1},
      {"second PgDn ignored", 30, {}, 1, 1, {key::kPgDn, key::kPgDn}, 9, 1},
      {"PgDn then PgUp", 30, {}, 1, 1, {key::kPgDn, key::kPgUp}, 1, 1},
      {"PgDn on 45 from 23", 45, {}, 23, 1, {key::kPgDn}, 24, 1},
      {"PgDn on 45 from 1", 45, {}, 1, 1, {key::kPgDn}, 23, 1},
      {"PgDn and PgUp ignored on 22 lines", 22, {{3, 5, 2}}, 1, 1, {key::kPgDn, key::kPgUp}, 1, 1},
      {"PgDn selects the first reference on the new page",
       60,
       {{5, 5, 3}, {20, 5, 3}, {30, 5, 3}, {40, 5, 3}},
       1,
       1,
       {key::kPgDn},
       23,
       3},
      {"PgDn keeps a selection still on the page",
       60,
       {{5, 5, 3}, {40, 5, 3}},
       1,
       2,
       {key::kPgDn},
       23,
       2},
      {"PgUp selects the highest reference above the new end, even above the page",
       60,
       {{5, 5, 3}, {30, 5, 3}, {50, 5, 3}},
       30,
       3,
       {key::kPgUp},
       8,
       1},
      {"PgUp selects a reference on the new last line",
       60,
       {{5, 5, 3}, {29, 5, 3}, {50, 5, 3}},
       30,
       3,
       {key::kPgUp},
       8,
       2},
      {"PgUp keeps the selection when none lies above the new end",
       60,
       {{50, 5, 3}},
       30,
       1,
       {key::kPgUp},
       8,
       1},
      {"End on 10 lines", 10, {{1, 5, 3}, {4, 5, 3}, {8, 5, 3}}, 1, 1, {key::kEnd}, 1, 3},
      {"Home on 10 lines", 10, {{1, 5, 3}, {4, 5, 3}, {8, 5, 3}}, 1, 3, {key::kHome}, 1, 1},
      {"Home then Right at the last reference",
       10,
       {{1, 5, 3}},
       1,
       1,
       {key::kHome, key::kRight},
       1,
       1},
      {"End on 40 lines", 40, {{1, 5, 3}, {4, 5, 3}, {38, 5, 3}}, 1, 1, {key::kEnd}, 19, 3},
      {"Home on 40 lines", 40, {{1, 5, 3}, {4, 5, 3}, {38, 5, 3}}, 19, 3, {key::kHome}, 1, 1},
      {"End without references", 40, {}, 1, 1, {key::kEnd}, 19, 1},
      {"keypad 8 with NumLock acts as Up",
       50,
       {{9, 5, 3}, {12, 5, 3}},
       10,
       2,
       {key::Char('8', 0x48)},
       9,
       1},
      {"keypad 2 with NumLock acts as Down",
       50,
       {{29, 5, 3}, {32, 5, 3}},
       10,
       1,
       {key::Char('2', 0x50)},
       11,
       2},
      {"other keys ignored", 50, {{29, 5, 3}}, 10, 1, {key::Char('x', 0x2D), key::kDel}, 10, 1},
  });
}

TEST(Viewer, PgDnAndPgUpMarks) {
  auto s = MakeSubsection(30);
  RunKeys(*s, 1, 1, {key::kPgDn, key::kEsc});
  ExpectMark(' ', 0x18);
  RunKeys(*s, 1, 1, {key::kPgDn, key::kPgUp, key::kEsc});
  ExpectMark(0x19, ' ');
}

TEST(Viewer, EmptySubsection) {
  auto s = MakeSubsection(0);
  // No key may move the top line or the selection when there is nothing to show. ENTER still
  // returns the 1 passed in as selected, though no reference has that number.
  ViewerResult r = RunKeys(*s, 1, 1,
                           {key::kDown, key::kUp, key::kRight, key::kLeft, key::kPgDn, key::kPgUp,
                            key::kEnd, key::kHome, key::kEnter});
  EXPECT_EQ(r.command, 1);
  EXPECT_EQ(r.top_line, 1);
  ExpectScreen(*s, 1, 1);
  ExpectMark(' ', ' ');
}

TEST(Viewer, EscKeepsTheTopLineEnterWritesItBack) {
  auto s = MakeSubsection(50, {{5, 5, 3}});
  ViewerResult esc = RunKeys(*s, 3, 1, {key::kDown, key::kDown, key::kEsc});
  EXPECT_EQ(esc.command, 0);
  EXPECT_EQ(esc.top_line, 3);
  EXPECT_EQ(esc.selected, 1);
  ExpectScreen(*s, 5, 1);
  ViewerResult enter = RunKeys(*s, 3, 1, {key::kDown, key::kDown, key::kEnter});
  EXPECT_EQ(enter.command, 1);
  EXPECT_EQ(enter.top_line, 5);
}

TEST(Viewer, FunctionKeysLeaveWithTheirCommands) {
  struct {
    std::uint16_t key;
    int command;
  } const cases[] = {
      {key::F(1), -1}, {key::F(2), -2},   {key::F(3), -3},      {key::F(4), -4},
      {key::F(5), -5}, {key::F(6), -6},   {key::F(7), -7},      {key::F(8), -8},
      {key::F(9), -9}, {key::F(10), -10}, {key::kShiftF7, -11}, {key::kCtrlF7, -12},
  };
  auto s = MakeSubsection(50, {{5, 5, 3}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Like ENTER and unlike ESC, these keys write the top line back: 3 becomes 4 after the Down.
    // Their commands are negative, which keeps them apart from 0 for ESC and the reference numbers
    // from 1.
    ViewerResult r = RunKeys(*s, 3, 1, {key::kDown, c.key});
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.top_line, 4);
  }
}

// A hand-made database may give a reference that reaches past its line or lies beyond it.
TEST(Viewer, HighlightsStayInsideTheTextArea) {
  // Reference 1 is cut to text columns 70 to 78, screen columns 71 to 79. References 2 and 3 start
  // beyond column 78 and reference 4 has no length, so none of them shows. Reference 5 covers its
  // whole line and no more. Each is selected in turn, since the selected one is painted in another
  // attribute.
  auto s = MakeSubsection(40, {{3, 70, 20}, {4, 79, 5}, {5, 200, 3}, {6, 10, 0}, {7, 1, 300}});
  for (int selected = 1; selected <= 5; ++selected) {
    SCOPED_TRACE(selected);
    RunKeys(*s, 1, selected, {key::kEsc});
    ExpectScreen(*s, 1, selected);
    for (int row = 3; row <= 24; ++row) {
      ASSERT_EQ(CellAttr(row, 80), 0x07) << "row " << row;
      ASSERT_EQ(CellChar(row, 80), UserChar(row, 80)) << "row " << row;
    }
    EXPECT_EQ(CellAttr(5, 79), selected == 1 ? kSelected : kLink);
    EXPECT_EQ(CellAttr(5, 70), kText);
    EXPECT_EQ(CellAttr(6, 79), kText);
    EXPECT_EQ(CellAttr(8, 11), kText);
    EXPECT_EQ(CellAttr(9, 79), selected == 5 ? kSelected : kLink);
  }
  // The same references entering by scrolling.
  RunKeys(*s, 10, 1,
          {key::kUp, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp,
           key::kEsc});
  ExpectScreen(*s, 1, 1);
  EXPECT_EQ(CellAttr(5, 79), kSelected);
  EXPECT_EQ(CellAttr(9, 79), kLink);
}

}  // namespace

// The mouse: where a click lands decides. Lines 3 to 24 are shown, so line 5 is on row 5; its
// references cover columns 6 to 8 and 21 to 24.
TEST(Viewer, AClickOnAReferenceOrAHintLeavesAnyOtherIsIgnored) {
  struct ClickCase {
    int row;
    int column;
    int command;  // 99: ignored, and ESC then leaves
    int selected;
  };
  // The cells next to each target are tried as well as its ends. On row 25, columns 47 to 59 act
  // as F1 and 63 to 73 as F10, while 46, 60, 62 and 74 do nothing. Clicks on the border, above the
  // text or at 0, 0 are ignored too.
  const ClickCase cases[] = {
      {5, 6, 1, 1},     {5, 8, 1, 1},    {5, 9, 99, 1},   {5, 21, 2, 2},   {5, 24, 2, 2},
      {5, 25, 99, 1},   {4, 6, 99, 1},   {2, 6, 99, 1},   {1, 50, 99, 1},  {25, 47, -1, 1},
      {25, 59, -1, 1},  {25, 46, 99, 1}, {25, 60, 99, 1}, {25, 62, 99, 1}, {25, 63, -10, 1},
      {25, 73, -10, 1}, {25, 74, 99, 1}, {24, 47, 99, 1}, {0, 0, 99, 1},   {3, 1, 99, 1},
      {3, 80, 99, 1},   {24, 79, 99, 1},
  };
  auto s = MakeSubsection(50, {{5, 5, 3}, {5, 20, 4}, {30, 2, 3}});
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    ResetMemoryPlatform();
    FillUserScreen();
    PressMouse(MouseAction::kClick, c.row, c.column);
    // An ignored click needs a key that leaves. After a click that leaves by itself, an ESC would
    // stay in the queue and fail the check that it is empty.
    if (c.command == 99) PressKey(key::kEsc);
    ViewerResult r{99, 3, 1};
    RunViewer(s->text.lines, s->text.count, s->links.entries, s->links.count, ::kMainWindow,
              r.top_line, r.selected, kText, kLink, kSelected, r.command);
    EXPECT_TRUE(memory.keys.empty());
    EXPECT_EQ(r.command, c.command == 99 ? 0 : c.command);
    EXPECT_EQ(r.top_line, 3);
    EXPECT_EQ(r.selected, c.selected);
    ExpectScreen(*s, 3, c.selected);
  }
}

// A turn of the wheel does what Up or Down does, whatever the place it is turned at.
TEST(Viewer, TheWheelIsUpAndDown) {
  auto s = MakeSubsection(50, {{5, 5, 3}, {24, 20, 4}, {26, 2, 3}});
  for (int turns = 1; turns <= 4; ++turns) {
    for (bool down : {true, false}) {
      SCOPED_TRACE(testing::Message() << turns << (down ? " down" : " up"));
      std::vector<std::uint16_t> keys(turns, down ? key::kDown : key::kUp);
      // F2 ends both runs because it writes the top line back; after ESC the two top lines would
      // be equal whatever had been scrolled.
      keys.push_back(key::F(2));
      const int top = down ? 1 : 10;
      const int selected = down ? 1 : 3;
      ViewerResult by_keys = RunKeys(*s, top, selected, keys);
      // Copied now, because the reset for the wheel run clears the cells that the keys produced.
      std::vector<Byte> screen(memory.cells, memory.cells + kScreenBytes);

      ResetMemoryPlatform();
      FillUserScreen();
      for (int k = 1; k <= turns; ++k) {
        // The column changes with each turn, 7, 14, 21 and 28, so a wheel that depended on the
        // place would part from the keys.
        PressMouse(down ? MouseAction::kWheelDown : MouseAction::kWheelUp, 12, k * 7);
      }
      PressKey(key::F(2));
      ViewerResult by_wheel{99, static_cast<std::int16_t>(top),
                            static_cast<std::int16_t>(selected)};
      RunViewer(s->text.lines, s->text.count, s->links.entries, s->links.count, ::kMainWindow,
                by_wheel.top_line, by_wheel.selected, kText, kLink, kSelected, by_wheel.command);
      EXPECT_EQ(by_wheel.top_line, by_keys.top_line);
      EXPECT_EQ(by_wheel.selected, by_keys.selected);
      EXPECT_TRUE(std::equal(screen.begin(), screen.end(), memory.cells));
    }
  }
}

// While the viewer waits for a key, the hidden cursor stands on the first cell of the selected
// reference as painted, for screen readers; without one shown, on the text area's first cell.
TEST(Viewer, TheHiddenCursorStandsOnTheSelectedReference) {
  constexpr ScreenWindow kInner{5, 11, 20, 60};  // text area rows 7-19, columns 12-59
  struct PlaceCase {
    const char* name;
    ScreenWindow window;
    int lines;
    std::initializer_list<Link> links;
    std::vector<std::uint16_t> keys;  // before the ESC that leaves
    int row;
    int column;
  };
  const PlaceCase cases[] = {
      {"first page", ::kMainWindow, 30, {{1, 10, 5}, {3, 20, 4}, {3, 10, 4}}, {}, 3, 11},
      {"Right", ::kMainWindow, 30, {{1, 10, 5}, {3, 20, 4}, {3, 10, 4}}, {key::kRight}, 5, 21},
      {"Down to the same column",
       ::kMainWindow,
       30,
       {{1, 10, 5}, {3, 20, 4}, {3, 10, 4}},
       {key::kDown},
       5,
       11},
      {"Down scrolls it in", ::kMainWindow, 60, {{1, 10, 5}, {23, 7, 3}}, {key::kDown}, 24, 8},
      {"PgDn", ::kMainWindow, 60, {{2, 5, 3}, {30, 40, 6}}, {key::kPgDn}, 10, 41},
      {"PgDn and PgUp",
       ::kMainWindow,
       60,
       {{2, 5, 3}, {30, 40, 6}},
       {key::kPgDn, key::kPgUp},
       4,
       6},
      {"no references", ::kMainWindow, 5, {}, {}, 3, 2},
      {"selection scrolled away", ::kMainWindow, 60, {{1, 10, 5}}, {key::kDown}, 3, 2},
      {"clipped to the last column", ::kMainWindow, 5, {{1, 78, 5}}, {}, 3, 79},
      {"beyond the text area", ::kMainWindow, 5, {{2, 79, 3}}, {}, 3, 2},
      {"of no length", ::kMainWindow, 5, {{2, 10, 0}}, {}, 3, 2},
      {"inner window", kInner, 30, {{2, 4, 3}}, {}, 8, 15},
      {"inner window, no references", kInner, 30, {}, {}, 7, 12},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = MakeSubsection(c.lines, c.links);
    ResetMemoryPlatform();
    FillUserScreen();
    for (std::uint16_t k : c.keys)
      PressKey(k);
    PressKey(key::kEsc);
    ViewerResult r{99, 1, 1};
    RunViewer(s->text.lines, s->text.count, s->links.entries, s->links.count, c.window, r.top_line,
              r.selected, kText, kLink, kSelected, r.command);
    EXPECT_TRUE(memory.keys.empty());
    // The place is taken as it was during the wait for a key, as hidden_row is back to 0 once the
    // viewer has left.
    EXPECT_EQ(memory.waiting_hidden_row, c.row);
    EXPECT_EQ(memory.waiting_hidden_column, c.column);
    EXPECT_GE(memory.cursor_row, kScreenRows) << "the cursor stays hidden";
    EXPECT_EQ(memory.hidden_row, 0) << "the place is given up when the viewer leaves";
  }
}

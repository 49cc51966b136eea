#include "display/screen_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "support/memory_platform.h"

namespace {

class ScreenServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    FillUserScreen();
    std::memcpy(before, memory.cells, sizeof before);
    for (int i = 1; i <= static_cast<int>(sizeof text); ++i)
      text[i - 1] = TextChar(i);
  }

  // Character i of the text; neighbours always differ, and none is a letter of the user's
  // screen.
  static Byte TextChar(int i) { return static_cast<Byte>(0x80 + (i - 1) % 112); }

  Byte before[kScreenBytes];
  Byte text[400];
  KeyRecord key{0xFFFF, 0xFFFF};
};

// A stretch of one row that a call was to change: characters from text character text_from on
// (0 = characters unchanged), attribute attr (-1 = attributes unchanged).
struct Span {
  int row, first, last;
  int text_from;
  int attr;
};

// The screen as it was, with the spans applied; everything else must be unchanged.
void ExpectScreen(const Byte* before, const std::vector<Span>& spans, const char* label) {
  Byte expected[kScreenBytes];
  std::memcpy(expected, before, sizeof expected);
  for (const Span& s : spans) {
    for (int c = s.first; c <= s.last; ++c) {
      int at = 160 * (s.row - 1) + 2 * (c - 1);
      if (s.text_from != 0)
        expected[at] = static_cast<Byte>(0x80 + (s.text_from - 1 + c - s.first) % 112);
      if (s.attr >= 0) expected[at + 1] = static_cast<Byte>(s.attr);
    }
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      int at = 160 * (r - 1) + 2 * (c - 1);
      EXPECT_EQ(memory.cells[at], expected[at]) << label << ": character at " << r << "," << c;
      EXPECT_EQ(memory.cells[at + 1], expected[at + 1])
          << label << ": attribute at " << r << "," << c;
    }
  }
}

struct DecisionCase {
  Byte equipment, ega;
  std::uint16_t segment;
  bool retrace_wait;
};

TEST(DecideDisplayAdapter, FromTheEquipmentAndEgaBytes) {
  const DecisionCase cases[] = {
      {0x30, 0x00, 0xB000, false},  // monochrome
      {0x30, 0x60, 0xB000, false},  // monochrome, whatever the EGA byte says
      {0x20, 0x00, 0xB800, true},   // colour, no EGA
      {0x10, 0x00, 0xB800, true},   // colour 40 columns at start
      {0x00, 0x00, 0xB800, true},   // colour (EGA equipment bits)
      {0x20, 0x08, 0xB800, true},   // EGA installed but not the active display
      {0x20, 0x68, 0xB800, true},
      {0x20, 0x60, 0xB800, false},  // active EGA
      {0x20, 0x01, 0xB800, false},
      {0xEF, 0x60, 0xB800, false},  // other equipment bits do not matter
  };
  for (const DecisionCase& c : cases) {
    ResetMemoryPlatform();
    memory.adapter = AdapterInfo{c.equipment, c.ega};
    DisplayAdapter a = DecideDisplayAdapter();
    EXPECT_EQ(a.segment, c.segment) << std::hex << int(c.equipment) << " " << int(c.ega);
    EXPECT_EQ(a.retrace_wait, c.retrace_wait) << std::hex << int(c.equipment) << " " << int(c.ega);
  }
}

// On a snow-prone adapter every access waits for the retrace; on the others nothing waits.
TEST_F(ScreenServiceTest, WaitsBeforeEveryAccessOnlyOnASnowProneAdapter) {
  const AttributeRun ten[] = {{10, 0, 0, 0x1E}, {0, 0, 0, 0}};
  const AttributeRun five[] = {{5, 9, 0, 0x70}, {0, 0, 0, 0}};
  Byte buffer[2 * 2 * 10];
  struct Operation {
    const char* name;
    std::function<void()> run;
    long waits;  // on a snow-prone adapter
  };
  const Operation operations[] = {
      {"ShowText through runs",
       [&] { ScreenService(kShowText, 3, 3, text, 10, 0, 0, 0, key, ten); },
       20},  // character and attribute of 10 cells
      {"ShowText plain", [&] { ScreenService(kShowText, 3, 4, text, 6, 0, 0, 0, key, nullptr); },
       12},  // characters of 2 x 6 cells
      {"PaintRuns", [&] { ScreenService(kPaintRuns, 3, 3, text, 0, 0, 0, 0, key, five); }, 5},
      {"SaveRect", [&] { ScreenService(kSaveRect, 3, 4, buffer, 10, 0, 0, 5, key, nullptr); }, 20},
      {"RestoreRect", [&] { ScreenService(kRestoreRect, 3, 4, buffer, 10, 0, 0, 5, key, nullptr); },
       20},
      {"ClearWindow", [&] { ClearWindow(2, 3, 3, 5, 0x17, 0, 0); }, 12},  // 2 x 3 cells, 2 each
      {"ClearRows", [&] { ClearRows(1, 25, 0x0F); }, 0},
  };
  struct AdapterCase {
    Adapter adapter;
    std::uint16_t segment;
    bool snowy;
  };
  const AdapterCase adapters[] = {{Adapter::kCga, 0xB800, true},
                                  {Adapter::kActiveEga, 0xB800, false},
                                  {Adapter::kMonochrome, 0xB000, false}};
  for (const AdapterCase& a : adapters) {
    for (const Operation& op : operations) {
      UseAdapter(a.adapter);
      memory.retrace_waits = 0;
      memory.last_segment = 0;
      op.run();
      EXPECT_EQ(memory.retrace_waits, a.snowy ? op.waits : 0) << op.name << " " << a.segment;
      EXPECT_EQ(memory.last_segment, a.segment) << op.name;
    }
  }
}

TEST_F(ScreenServiceTest, ClearRowsSwitchesTheSignalOffOnlyOnASnowProneAdapter) {
  const struct {
    Adapter adapter;
    int switches;
  } cases[] = {{Adapter::kCga, 1}, {Adapter::kActiveEga, 0}, {Adapter::kMonochrome, 0}};
  for (const auto& c : cases) {
    ResetMemoryPlatform();
    FillUserScreen();
    std::memcpy(before, memory.cells, sizeof before);
    UseAdapter(c.adapter);
    memory.cursor_row = 7;
    memory.cursor_column = 9;
    ClearRows(3, 5, 0x0F);
    EXPECT_EQ(memory.signal_off, c.switches);
    EXPECT_EQ(memory.signal_on, c.switches);
    EXPECT_EQ(memory.retrace_waits, 0);
    EXPECT_EQ(memory.cursor_row, 7);
    EXPECT_EQ(memory.cursor_column, 9);
    std::vector<Span> blanks;
    for (int r = 3; r <= 5; ++r)
      blanks.push_back({r, 1, 80, 0, 0x0F});
    for (int r = 3; r <= 5; ++r) {
      for (int c2 = 1; c2 <= 80; ++c2) {
        before[160 * (r - 1) + 2 * (c2 - 1)] = ' ';
      }
    }
    ExpectScreen(before, blanks, "ClearRows 3-5");
  }
}

struct RunCase {
  const char* name;
  std::int16_t mode, top, last, width;
  std::vector<AttributeRun> runs;  // without the end entry; empty = no table
  std::vector<Span> changed;
};

TEST_F(ScreenServiceTest, ShowTextAndPaintRunsWalkTheRunTable) {
  const RunCase cases[] = {
      {"one run inside the row", kShowText, 5, 5, 78, {{78, 1, 0, 0x0B}}, {{5, 2, 79, 1, 0x0B}}},
      {"the table ends early: later rows plain",
       kShowText,
       5,
       6,
       76,
       {{74, 3, 0, 0x70}},
       {{5, 4, 77, 1, 0x70}, {6, 1, 76, 75, -1}}},
      {"full rows, one entry",
       kShowText,
       1,
       3,
       80,
       {{80, 0, 0, 0x1E}},
       {{1, 1, 80, 1, 0x1E}, {2, 1, 80, 81, -1}, {3, 1, 80, 161, -1}}},
      {"one run per row",
       kShowText,
       10,
       12,
       4,
       {{4, 9, 0, 0x17}, {4, 9, 0, 0x17}, {4, 9, 0, 0x17}},
       {{10, 10, 13, 1, 0x17}, {11, 10, 13, 5, 0x17}, {12, 10, 13, 9, 0x17}}},
      {"two runs in a row, skipped cells keep theirs",
       kShowText,
       4,
       5,
       7,
       {{3, 2, 0, 0x1E}, {4, 1, 0, 0x70}},
       {{4, 3, 5, 1, 0x1E}, {4, 7, 10, 4, 0x70}, {5, 1, 7, 8, -1}}},
      {"a row is finished when its width is used",
       kShowText,
       4,
       5,
       3,
       {{3, 0, 0, 0x1E}, {3, 0, 0, 0x70}},
       {{4, 1, 3, 1, 0x1E}, {5, 1, 3, 4, 0x70}}},
      {"a run is written to its end past the width",
       kShowText,
       4,
       5,
       2,
       {{3, 0, 0, 0x1E}, {2, 0, 0, 0x70}},
       {{4, 1, 3, 1, 0x1E}, {5, 1, 2, 4, 0x70}}},
      {"no table", kShowText, 2, 3, 5, {}, {{2, 1, 5, 1, -1}, {3, 1, 5, 6, -1}}},
      {"paint with width 0", kPaintRuns, 5, 5, 0, {{5, 9, 0, 0x70}}, {{5, 10, 14, 0, 0x70}}},
      {"paint: rows after the end entry untouched",
       kPaintRuns,
       5,
       7,
       5,
       {{5, 9, 0, 0x70}},
       {{5, 10, 14, 0, 0x70}}},
      {"paint without a table changes nothing", kPaintRuns, 5, 7, 5, {}, {}},
  };
  for (const RunCase& c : cases) {
    std::memcpy(memory.cells, before, sizeof before);
    std::vector<AttributeRun> table = c.runs;
    table.push_back({0, 0, 0, 0});
    ScreenService(c.mode, c.top, c.last, text, c.width, 0, 0, 0, key, table.data());
    ExpectScreen(before, c.changed, c.name);
    EXPECT_EQ(memory.tones, 0) << c.name;
  }
}

TEST_F(ScreenServiceTest, NullTableIsNoTable) {
  ScreenService(kShowText, 2, 3, text, 5, 0, 0, 0, key, nullptr);
  ExpectScreen(before, {{2, 1, 5, 1, -1}, {3, 1, 5, 6, -1}}, "nullptr");
}

TEST_F(ScreenServiceTest, NegativeBottomRowBeepsAfterDrawing) {
  const AttributeRun run[] = {{20, 0, 0, 0x74}, {0, 0, 0, 0}};
  ScreenService(kShowText, 8, -8, text, 20, 0, 0, 0, key, run);
  ExpectScreen(before, {{8, 1, 20, 1, 0x74}}, "ShowText row 8");
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(memory.tone_divisor, 1331);
  EXPECT_FALSE(memory.speaker_on);
  // The row was already on the screen when the tone started.
  EXPECT_EQ(std::memcmp(memory.cells_at_last_tone, memory.cells, kScreenBytes), 0);
  // 27 hundredths in whole ticks: 4.
  EXPECT_EQ(TicksAt(memory.tone_stopped_at) - TicksAt(memory.tone_started_at), 4u);
}

TEST_F(ScreenServiceTest, BeepsForPaintAndRestoreButNeverForSave) {
  const AttributeRun run[] = {{5, 9, 0, 0x70}, {0, 0, 0, 0}};
  ScreenService(kPaintRuns, 5, -5, text, 0, 0, 0, 0, key, run);
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(memory.cells_at_last_tone[160 * 4 + 2 * 9 + 1], 0x70);  // row 5, column 10

  Byte buffer[2 * 80 * 2];
  ScreenService(kSaveRect, 3, -4, buffer, 80, 0, 0, 0, key, nullptr);
  EXPECT_EQ(memory.tones, 1);
  for (int c = 1; c <= 80; ++c)
    ASSERT_EQ(buffer[2 * (80 + c - 1)], CellChar(4, c));

  ScreenService(kRestoreRect, 3, -4, buffer, 80, 0, 0, 0, key, nullptr);
  EXPECT_EQ(memory.tones, 2);
}

TEST_F(ScreenServiceTest, PlacesOrHidesTheCursor) {
  struct CursorCase {
    std::int16_t mode, row, column;
    int expected_row, expected_column;  // 0-based; -1 = not moved
  };
  const CursorCase cases[] = {
      {kShowText, 0, 0, 50, 0},    {kShowText, 0, 12, 50, 0},   {kShowText, 3, 0, 50, 0},
      {kShowText, 5, 10, 4, 9},    {kRestoreRect, 0, 0, 50, 0}, {kRestoreRect, 25, 80, 24, 79},
      {kPaintRuns, 5, 10, -1, -1}, {kSaveRect, 5, 10, -1, -1},
  };
  const AttributeRun run[] = {{1, 0, 0, 0x70}, {0, 0, 0, 0}};
  Byte buffer[2 * 80];
  for (const CursorCase& c : cases) {
    memory.cursor_row = -1;
    memory.cursor_column = -1;
    Byte* data = c.mode == kShowText ? text : buffer;
    ScreenService(c.mode, 1, 1, data, 80, c.row, c.column, 0, key, run);
    EXPECT_EQ(memory.cursor_row, c.expected_row) << c.mode << " " << c.row << "," << c.column;
    EXPECT_EQ(memory.cursor_column, c.expected_column) << c.mode << " " << c.row << "," << c.column;
  }
}

TEST_F(ScreenServiceTest, ClearWindowBlanksTheWindowAndPlacesTheCursor) {
  struct CursorCase {
    std::int16_t row, column;
    int expected_row, expected_column;
  };
  const CursorCase cases[] = {
      {0, 0, 25, 80}, {26, 5, 25, 80}, {5, 81, 25, 80},
      {3, 0, 25, 80}, {3, 4, 2, 3},    {25, 80, 24, 79},
  };
  for (const CursorCase& c : cases) {
    std::memcpy(memory.cells, before, sizeof before);
    ClearWindow(3, 2, 24, 79, 0x17, c.row, c.column);
    EXPECT_EQ(memory.cursor_row, c.expected_row) << c.row << "," << c.column;
    EXPECT_EQ(memory.cursor_column, c.expected_column) << c.row << "," << c.column;
  }
  Byte blanked[kScreenBytes];
  std::memcpy(blanked, before, sizeof blanked);
  for (int r = 3; r <= 24; ++r) {
    for (int c = 2; c <= 79; ++c)
      blanked[160 * (r - 1) + 2 * (c - 1)] = ' ';
  }
  std::vector<Span> window;
  for (int r = 3; r <= 24; ++r)
    window.push_back({r, 2, 79, 0, 0x17});
  ExpectScreen(blanked, window, "ClearWindow 3,2-24,79");
}

TEST_F(ScreenServiceTest, SaveRectThenRestoreRectGivesTheCellsBack) {
  Byte buffer[2 * 80 * 22];
  ScreenService(kSaveRect, 3, 24, buffer, 80, 0, 0, 0, key, nullptr);
  ClearRows(1, 25, 0x0F);
  memory.cursor_row = 1;
  ScreenService(kRestoreRect, 3, 24, buffer, 80, 0, 0, 0, key, nullptr);
  for (int r = 3; r <= 24; ++r) {
    for (int c = 1; c <= 80; ++c) {
      int at = 160 * (r - 1) + 2 * (c - 1);
      ASSERT_EQ(memory.cells[at], before[at]) << r << "," << c;
      ASSERT_EQ(memory.cells[at + 1], before[at + 1]) << r << "," << c;
    }
  }
  EXPECT_EQ(CellChar(1, 1), ' ');  // rows outside the rectangle stay cleared
  EXPECT_EQ(CellChar(25, 80), ' ');
  EXPECT_EQ(memory.cursor_row, 50);
  EXPECT_EQ(memory.cursor_column, 0);
}

TEST_F(ScreenServiceTest, RectanglesWithAColumnOffsetUseTheBufferRowAfterRow) {
  Byte buffer[2 * 5 * 2];
  ScreenService(kSaveRect, 2, 3, buffer, 5, 0, 0, 10, key, nullptr);
  for (int r = 2; r <= 3; ++r) {
    for (int k = 1; k <= 5; ++k) {
      int cell = 2 * ((r - 2) * 5 + k - 1);
      EXPECT_EQ(buffer[cell], CellChar(r, 10 + k)) << r << "," << k;
      EXPECT_EQ(buffer[cell + 1], CellAttr(r, 10 + k)) << r << "," << k;
    }
  }
  // Put back elsewhere: rows 7-8, columns 31-35.
  ScreenService(kRestoreRect, 7, 8, buffer, 5, 0, 0, 30, key, nullptr);
  for (int r = 7; r <= 8; ++r) {
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(CellChar(r, 30 + k), before[160 * (r - 6) + 2 * (9 + k)]);
    EXPECT_EQ(CellChar(r, 30), before[160 * (r - 1) + 2 * 29]);
    EXPECT_EQ(CellChar(r, 36), before[160 * (r - 1) + 2 * 35]);
  }
}

TEST_F(ScreenServiceTest, ReadKeyWaitsForAKeyAndDrawsNothing) {
  memory.cursor_row = 4;
  memory.cursor_column = 6;
  PressKey(key::F(10), 300, 0x0003);
  ReadKey(key);
  EXPECT_EQ(key.code, 0x4400);
  EXPECT_EQ(key.shift, 0x0003);
  EXPECT_EQ(std::memcmp(memory.cells, before, kScreenBytes), 0);
  EXPECT_EQ(memory.cursor_row, 4);
  EXPECT_EQ(memory.cursor_column, 6);

  PressKey(key::kShiftF7);
  ScreenService(kReadKey, 1, -25, text, 80, 0, 0, 0, key, nullptr);
  EXPECT_EQ(key.code, 0x5A00);
  EXPECT_EQ(memory.tones, 0);
  EXPECT_EQ(std::memcmp(memory.cells, before, kScreenBytes), 0);
}

TEST_F(ScreenServiceTest, OtherModesLeaveTheKeyRecordAlone) {
  const AttributeRun run[] = {{3, 0, 0, 0x70}, {0, 0, 0, 0}};
  for (std::int16_t mode : {kShowText, kPaintRuns, kSaveRect, kRestoreRect}) {
    Byte buffer[2 * 3];
    ScreenService(mode, 1, 1, mode == kShowText ? text : buffer, 3, 0, 0, 0, key, run);
    EXPECT_EQ(key.code, 0xFFFF) << mode;
    EXPECT_EQ(key.shift, 0xFFFF) << mode;
  }
  EXPECT_EQ(memory.key_reads, 0);
}

// Calls beyond the bottom row would write past the end of the video memory.
TEST_F(ScreenServiceTest, CellsBeyondTheScreenAreNotWritten) {
  const AdapterInfo adapter = memory.adapter;
  ClearRows(25, 40, 0x0F);
  ScreenService(kShowText, 25, 25, text, 200, 0, 0, 0, key, nullptr);
  ClearWindow(24, 1, 30, 80, 0x17, 0, 0);
  EXPECT_EQ(memory.adapter.equipment, adapter.equipment);
  EXPECT_EQ(memory.adapter.ega_information, adapter.ega_information);
  EXPECT_EQ(memory.last_segment, kColourSegment);
  EXPECT_EQ(memory.clock, 0u);
  EXPECT_EQ(CellChar(25, 80), ' ');
  EXPECT_EQ(CellAttr(25, 80), 0x17);
}

}  // namespace

#include "screens/message_boxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/cp866.h"
#include "support/memory_platform.h"

namespace {

constexpr Byte kBoxAttribute = 0x74;

struct BoxText {
  int row;
  int left;
  const Byte* bytes;
  int length;
};

struct BoxCase {
  const char* name;
  void (*show)();
  int top, left, bottom, right;
  BoxText texts[2];
  int text_count;
  int tones;
};

constexpr auto kOpenError = Cp866(u8"  ОШИБКА ОТКРЫТИЯ ФАЙЛА  ");
constexpr auto kDatabaseName = Cp866(u8"         zor.#h#         ");
constexpr auto kNotFound = Cp866(u8"     ОБРАЗ НЕ НАЙДЕН     ");
constexpr auto kSorry = Cp866(u8"     ИЗВИНИТЕ -   ");
constexpr auto kNoInformation = Cp866(u8"  НЕТ ИНФОРМАЦИИ  ");

const BoxCase kBoxes[] = {
    {"open error",
     ShowOpenErrorBox,
     6,
     26,
     12,
     53,
     {{8, 27, kOpenError.data(), kOpenError.length},
      {10, 27, kDatabaseName.data(), kDatabaseName.length}},
     2,
     2},
    {"not found",
     ShowNotFoundBox,
     11,
     26,
     13,
     53,
     {{12, 27, kNotFound.data(), kNotFound.length}},
     1,
     1},
    {"no information",
     ShowNoInformationBox,
     6,
     29,
     12,
     53,
     {{8, 32, kSorry.data(), kSorry.length},
      {10, 32, kNoInformation.data(), kNoInformation.length}},
     2,
     1},
};

// The character the box should leave in a cell of its rectangle.
Byte ExpectedBoxChar(const BoxCase& box, int row, int column) {
  bool top = row == box.top, bottom = row == box.bottom;
  bool left = column == box.left, right = column == box.right;
  if (top) return left ? 0xD5 : right ? 0xB8 : 0xCD;
  if (bottom) return left ? 0xD4 : right ? 0xBE : 0xCD;
  if (left || right) return 0xB3;
  for (int t = 0; t < box.text_count; ++t) {
    const BoxText& text = box.texts[t];
    if (row == text.row && column >= text.left && column < text.left + text.length) {
      return text.bytes[column - text.left];
    }
  }
  return 0x20;
}

TEST(MessageBoxes, DrawFrameTextsAndAttributeOverTheScreen) {
  for (const BoxCase& box : kBoxes) {
    SCOPED_TRACE(box.name);
    ResetMemoryPlatform();
    FillUserScreen();
    Byte before[kScreenBytes];
    std::copy(std::begin(memory.cells), std::end(memory.cells), before);
    box.show();
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        int at = 160 * (r - 1) + 2 * (c - 1);
        if (r >= box.top && r <= box.bottom && c >= box.left && c <= box.right) {
          ASSERT_EQ(CellChar(r, c), ExpectedBoxChar(box, r, c)) << "row " << r << " col " << c;
          ASSERT_EQ(CellAttr(r, c), kBoxAttribute) << "row " << r << " col " << c;
        } else {
          ASSERT_EQ(CellChar(r, c), before[at]) << "outside, row " << r << " col " << c;
          ASSERT_EQ(CellAttr(r, c), before[at + 1]) << "outside, row " << r << " col " << c;
        }
      }
    }
    EXPECT_EQ(memory.tones, box.tones);
    EXPECT_GE(memory.cursor_row, kScreenRows) << "the cursor stays hidden";
  }
}

TEST(MessageBoxes, ColumnInsideTheRightSideLineIsBlank) {
  struct {
    void (*show)();
    int row;
  } const cases[] = {{ShowOpenErrorBox, 8}, {ShowOpenErrorBox, 10}, {ShowNotFoundBox, 12}};
  for (const auto& c : cases) {
    ResetMemoryPlatform();
    FillUserScreen();
    c.show();
    EXPECT_EQ(CellChar(c.row, 52), 0x20) << "row " << c.row;
    EXPECT_EQ(CellAttr(c.row, 52), kBoxAttribute) << "row " << c.row;
    EXPECT_EQ(CellChar(c.row, 53), 0xB3) << "row " << c.row;
  }
}

// The tone comes after the text it follows: at the last tone, the last text is on the screen.
TEST(MessageBoxes, LastToneSoundsWithTheLastTextShown) {
  for (const BoxCase& box : kBoxes) {
    SCOPED_TRACE(box.name);
    ResetMemoryPlatform();
    FillUserScreen();
    box.show();
    const BoxText& last = box.texts[box.text_count - 1];
    for (int k = 0; k < last.length; ++k) {
      int at = 160 * (last.row - 1) + 2 * (last.left + k - 1);
      ASSERT_EQ(memory.cells_at_last_tone[at], last.bytes[k]) << "column " << last.left + k;
    }
  }
}

TEST(MessageBoxes, WithoutAKeyStayFiveSeconds) {
  for (const BoxCase& box : kBoxes) {
    SCOPED_TRACE(box.name);
    ResetMemoryPlatform();
    std::uint32_t start = memory.clock;
    box.show();
    EXPECT_GE(memory.clock - start, 500u);
    EXPECT_EQ(memory.key_reads, 0);
  }
}

TEST(MessageBoxes, KeyEndsTheWaitAndIsConsumed) {
  struct {
    const char* name;
    std::uint32_t after;
  } const presses[] = {{"typed ahead", 0}, {"pressed during the wait", 200}};
  for (const BoxCase& box : kBoxes) {
    for (const auto& press : presses) {
      SCOPED_TRACE(std::string(box.name) + ", " + press.name);
      ResetMemoryPlatform();
      std::uint32_t start = memory.clock;
      PressKey(key::kEsc, press.after);
      PressKey(key::kEnter, 1000);  // a later key stays for the caller
      box.show();
      EXPECT_EQ(memory.key_reads, 1);
      ASSERT_EQ(memory.keys.size(), 1u);
      EXPECT_EQ(memory.keys.front().code, key::kEnter);
      EXPECT_LT(memory.clock - start, 500u) << "the key, not the time-out, ended the wait";
    }
  }
}

}  // namespace

// While a box waits, the hidden cursor stands on the first character of its first text (after
// the text's leading blanks), where a screen reader starts reading; it is given up after.
TEST(MessageBoxes, TheHiddenCursorStandsOnTheFirstText) {
  struct {
    const char* name;
    void (*show)();
    int row;
    int column;
  } const cases[] = {
      {"open error", ShowOpenErrorBox, 8, 29},          // "  ОШИБКА" from column 27
      {"not found", ShowNotFoundBox, 12, 32},           // "     ОБРАЗ" from column 27
      {"no information", ShowNoInformationBox, 8, 37},  // "     ИЗВИНИТЕ" from column 32
  };
  for (const auto& c : cases) {
    for (bool key_pressed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (key_pressed ? ", ended by a key" : ", timed out"));
      ResetMemoryPlatform();
      FillUserScreen();
      if (key_pressed) PressKey(key::kEsc, 100);
      c.show();
      EXPECT_EQ(memory.waiting_hidden_row, c.row);
      EXPECT_EQ(memory.waiting_hidden_column, c.column);
      // Already while the tone sounds, which a screen reader may announce.
      EXPECT_EQ(memory.hidden_row_at_last_tone, c.row);
      EXPECT_EQ(memory.hidden_column_at_last_tone, c.column);
      EXPECT_EQ(CellChar(c.row, c.column - 1), ' ');
      EXPECT_NE(CellChar(c.row, c.column), ' ');
      EXPECT_GE(memory.cursor_row, kScreenRows) << "the cursor stays hidden";
      EXPECT_EQ(memory.hidden_row, 0);
    }
  }
}

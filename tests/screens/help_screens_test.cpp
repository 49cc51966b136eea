#include "screens/help_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/cp866.h"
#include "support/memory_platform.h"

namespace {

// The pages as the user reads them; the Latin p and the arrows are spelt as they must be shown.
const char8_t* const kExpectedPage1[kHelpRows] = {
    u8"╔═════════════════════════════════════════════════════════════╗",
    u8"║                                                             ║",
    u8"║          С П Р А В О Ч Н А Я   И Н Ф О М А Ц И Я            ║",
    u8"║                                                             ║",
    u8"║  F1  -  Помощь                                              ║",
    u8"║  F2  -  Вывод текущего подpаздела в файл \"vatrek.txt\"       ║",
    u8"║  F5  -  Выбоp главного меню спpавочника                     ║",
    u8"║  F6  -  Обзоp экpана монитоpа     (Возвpат в \"ovrin\" - F6)  ║",
    u8"║  F7  -  Поиск обpаза в текущем подpазделе                   ║",
    u8"║         (Смотpи следующий кадp)                             ║",
    u8"║  F9  -  Вpеменный выход из пpогpаммы \"ovrin\" в DOS          ║",
    u8"║  F10 -  Выход из пpогpаммы \"ovrin\"                          ║",
    u8"║                                                             ║",
    u8"║                                                             ║",
    u8"║  <ESC>       -  Возвpат в пpедыдущий подpаздел спpавочника  ║",
    u8"║  <ENTER>     -  Пеpеход в следующий подpаздел               ║",
    u8"║                                                             ║",
    u8"║  ← ↑↓ →     \\                                               ║",
    u8"║  Home End    >  Пеpемещение текста и выбоp подpаздела       ║",
    u8"║  PgUp PgDn  /                                               ║",
    u8"║                                                             ║",
    u8"║                                         ovrin - Веpсия 1.2  ║",
    u8"╚══ <Esc>-Выход ═════ ↓ -Следующий кадp ══════════════════════╝",
};

const char8_t* const kExpectedPage2[kHelpRows] = {
    u8"╔═════════════════════════════════════════════════════════════╗",
    u8"║                                                             ║",
    u8"║             Поиск обpаза в текущем подpазделе               ║",
    u8"║                                                             ║",
    u8"║  F7  -  Задание обpаза и его поиск в текущем подpазделе     ║",
    u8"║         Поиск осуществляется сpеди выделенных яpким         ║",
    u8"║         цветом текстовых цепочек, соответствующих           ║",
    u8"║         указателям на следующие подpазделы спpавочника      ║",
    u8"║                                                             ║",
    u8"║                    Редактиpование обpаза:                   ║",
    u8"║         ←  →  Ctrl/←  Ctrl/→                                ║",
    u8"║         Ctrl/Home   Ctrl/End      - пеpемещение маpкеpа     ║",
    u8"║         <Del>  <Bs>               - удаление символа        ║",
    u8"║         Ctrl/<Bs>                 - удаление всех символов  ║",
    u8"║         ↑ ↓        - выбоp пpедыдущего/следующего обpаза    ║",
    u8"║         <ESC>      - отказ от ввода обpаза и его поиска     ║",
    u8"║         <ENTER>    - конец ввода и осуществление поиска     ║",
    u8"║                                                             ║",
    u8"║  Shft/F7 - поиск последнего обpаза впеpед                   ║",
    u8"║  Ctrl/F7 - поиск последнего обpаза назад                    ║",
    u8"║                                                             ║",
    u8"║                                         ovrin - Веpсия 1.2  ║",
    u8"╚══ <Esc>-Выход ════ ↑ -Пpедыдующий кадp ═════════════════════╝",
};

std::string Utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

// Row `row` of a page, its 63 bytes shown through the glyph table.
std::string PageRowText(int page, int row) {
  return Utf8FromCp866(HelpPageText(page) + (row - 1) * kHelpColumns, kHelpColumns);
}

Byte PageByte(int page, int row, int column) {
  return HelpPageText(page)[(row - 1) * kHelpColumns + column - 1];
}

TEST(HelpPages, ReadAsWritten) {
  for (int row = 1; row <= kHelpRows; ++row) {
    EXPECT_EQ(PageRowText(1, row), Utf8(kExpectedPage1[row - 1])) << "page 1 row " << row;
    EXPECT_EQ(PageRowText(2, row), Utf8(kExpectedPage2[row - 1])) << "page 2 row " << row;
  }
}

TEST(HelpPages, HoldTheirBytes) {
  struct {
    int page, row, column;
    Byte expected;
    const char* what;
  } const cases[] = {
      {1, 1, 1, 0xC9, "top left corner"},
      {1, 1, 63, 0xBB, "top right corner"},
      {2, 23, 1, 0xC8, "bottom left corner"},
      {2, 23, 63, 0xBC, "bottom right corner"},
      {1, 3, 16, 0x90, "Cyrillic capital Er of the heading"},
      {1, 6, 29, 0x70, "Latin p in the word for subsection"},
      {1, 22, 53, 0x70, "Latin p in the word for version"},
      {2, 23, 26, 0x70, "Latin p in the word for previous"},
      {2, 10, 22, 0x90, "Cyrillic capital Er of editing"},
      {1, 18, 4, 0x1B, "left arrow"},
      {1, 18, 6, 0x18, "up arrow"},
      {1, 18, 7, 0x19, "down arrow"},
      {1, 18, 9, 0x1A, "right arrow"},
      {1, 23, 23, 0x19, "down arrow of the bottom line"},
      {2, 23, 22, 0x18, "up arrow of the bottom line"},
      {2, 11, 11, 0x1B, "left arrow of the editing keys"},
      {2, 11, 14, 0x1A, "right arrow of the editing keys"},
      {2, 15, 11, 0x18, "up arrow of the pattern history"},
      {2, 15, 13, 0x19, "down arrow of the pattern history"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageByte(c.page, c.row, c.column), c.expected)
        << c.what << ": page " << c.page << " row " << c.row << " column " << c.column;
  }
}

// Every row stands between its side lines, so no row is shorter or longer than 63 characters.
TEST(HelpPages, EveryRowIsFramed) {
  for (int page = 1; page <= 2; ++page) {
    for (int row = 2; row <= kHelpRows - 1; ++row) {
      EXPECT_EQ(PageByte(page, row, 1), 0xBA) << "page " << page << " row " << row;
      EXPECT_EQ(PageByte(page, row, kHelpColumns), 0xBA) << "page " << page << " row " << row;
    }
  }
}

TEST(HelpPages, VersionLineOnScreenRow23) {
  constexpr auto kVersion = Cp866(u8"ovrin - Веpсия 1.2  ");
  for (int page = 1; page <= 2; ++page) {
    // Screen columns 51 to 70 are page columns 43 to 62.
    for (int k = 0; k < kVersion.length; ++k) {
      EXPECT_EQ(PageByte(page, 22, 43 + k), kVersion.bytes[k]) << "page " << page << " at " << k;
    }
  }
}

// Whether the screen shows the page in rows 2-24, columns 9-71, in 70h.
void ExpectPageShown(int page) {
  for (int row = 1; row <= kHelpRows; ++row) {
    for (int column = 1; column <= kHelpColumns; ++column) {
      ASSERT_EQ(CellChar(row + 1, column + 8), PageByte(page, row, column))
          << "page " << page << " row " << row << " column " << column;
      ASSERT_EQ(CellAttr(row + 1, column + 8), 0x70);
    }
  }
}

constexpr long kWaitsPerPage = 2L * kHelpRows * kHelpColumns;  // character and attribute

TEST(ShowHelpScreens, TurnsPagesByScanCode) {
  struct {
    const char* name;
    std::vector<std::uint16_t> keys;
    int page;
    long draws;
  } const cases[] = {
      {"Esc at once", {key::kEsc}, 1, 1},
      {"Esc with another scan code", {key::Char(0x1B, 0x00)}, 1, 1},
      {"Down", {key::kDown, key::kEsc}, 2, 2},
      {"Down, Up", {key::kDown, key::kUp, key::kEsc}, 1, 3},
      {"Down on page 2 draws it again", {key::kDown, key::kDown, key::kEsc}, 2, 3},
      {"Up on page 1 draws it again", {key::kUp, key::kEsc}, 1, 2},
      {"keypad 2 with Num Lock", {key::Char('2', 0x50), key::kEsc}, 2, 2},
      {"keypad 8 with Num Lock", {key::kDown, key::Char('8', 0x48), key::kEsc}, 1, 3},
      {"cursor block Down", {key::Char(0xE0, 0x50), key::kEsc}, 2, 2},
      {"other keys change nothing",
       {key::kEnter, key::F(1), key::kLeft, key::kPgDn, key::Char('x', 0x2D), key::kEsc},
       1,
       1},
      {"other keys on page 2", {key::kDown, key::kEnter, key::F(3), key::kEsc}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMemoryPlatform();
    FillUserScreen();
    memory.adapter = AdapterInfo{0x20, 0x00};  // every cell written waits: counts the drawing
    for (std::uint16_t k : c.keys)
      PressKey(k);
    PressKey(key::kEnter);  // after Esc: stays for the viewer
    ShowHelpScreens();
    ExpectPageShown(c.page);
    EXPECT_EQ(memory.retrace_waits, c.draws * kWaitsPerPage);
    EXPECT_EQ(memory.keys.size(), 1u);
    EXPECT_GE(memory.cursor_row, kScreenRows) << "the cursor stays hidden";
  }
}

TEST(ShowHelpScreens, LeavesTheRestOfTheScreen) {
  ResetMemoryPlatform();
  FillUserScreen();
  Byte before[kScreenBytes];
  std::copy(std::begin(memory.cells), std::end(memory.cells), before);
  PressKey(key::kDown);
  PressKey(key::kEsc);
  ShowHelpScreens();
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (r >= 2 && r <= 24 && c >= 9 && c <= 71) continue;
      int at = 160 * (r - 1) + 2 * (c - 1);
      ASSERT_EQ(memory.cells[at], before[at]) << "row " << r << " col " << c;
      ASSERT_EQ(memory.cells[at + 1], before[at + 1]) << "row " << r << " col " << c;
    }
  }
}

}  // namespace

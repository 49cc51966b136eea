#define _XOPEN_SOURCE_EXTENDED 1

#include "display/terminal/key_translation.h"

#include <gtest/gtest.h>

#include <curses.h>

#include <string>

#include "support/case_names.h"

namespace {

struct KeyCase {
  const char* name;
  bool is_key_code;
  std::uint32_t input;
  std::uint16_t expected;
};

constexpr KeyCase kKeyCases[] = {
    {"Esc", false, 0x1B, 0x011B},
    {"Enter (CR)", false, 0x0D, 0x1C0D},
    {"Enter (LF)", false, 0x0A, 0x1C0D},
    {"keypad Enter", true, KEY_ENTER, 0x1C0D},
    {"Backspace (DEL)", false, 0x7F, 0x0E08},
    {"Backspace (key)", true, KEY_BACKSPACE, 0x0E08},
    {"Ctrl/Backspace (BS)", false, 0x08, 0x0E7F},
    {"F1", true, static_cast<std::uint32_t>(KEY_F(1)), 0x3B00},
    {"F7", true, static_cast<std::uint32_t>(KEY_F(7)), 0x4100},
    {"F10", true, static_cast<std::uint32_t>(KEY_F(10)), 0x4400},
    {"F11 is no key of the standard read", true, static_cast<std::uint32_t>(KEY_F(11)), 0},
    {"Home", true, KEY_HOME, 0x4700},
    {"keypad Home", true, KEY_A1, 0x4700},
    {"Up", true, KEY_UP, 0x4800},
    {"PgUp", true, KEY_PPAGE, 0x4900},
    {"keypad PgUp", true, KEY_A3, 0x4900},
    {"Left", true, KEY_LEFT, 0x4B00},
    {"Right", true, KEY_RIGHT, 0x4D00},
    {"End", true, KEY_END, 0x4F00},
    {"keypad End", true, KEY_C1, 0x4F00},
    {"Down", true, KEY_DOWN, 0x5000},
    {"PgDn", true, KEY_NPAGE, 0x5100},
    {"keypad PgDn", true, KEY_C3, 0x5100},
    {"Del", true, KEY_DC, 0x5300},
    {"a", false, 'a', 0x1E61},
    {"A", false, 'A', 0x1E41},
    {"blank", false, ' ', 0x3920},
    {"digit 1", false, '1', 0x0231},
    {"question mark", false, '?', 0x353F},
    {"tilde", false, '~', 0x297E},
    {"Ctrl/A", false, 0x01, 0x1E01},
    {"Cyrillic capital A", false, U'А', 0x0080},
    {"Cyrillic small ya", false, U'я', 0x00EF},
    {"Cyrillic small er", false, U'р', 0x00E0},
    {"Cyrillic yo", false, U'ё', 0x00F1},
    {"box drawing", false, U'═', 0x00CD},
    {"not in code page 866", false, U'€', 0},
    {"arrow glyph is not the Esc character", false, U'←', 0},
    {"up arrow glyph is not 18h", false, U'↑', 0},
    {"a key code with no PC key", true, KEY_SLEFT, 0},
    {"the resize pseudo-key", true, KEY_RESIZE, 0},
    {"NUL is Ctrl/2 (and Ctrl/Space)", false, 0x00, 0x0300},
    {"Ctrl/Backslash", false, 0x1C, 0x2B1C},
    {"Ctrl/right bracket", false, 0x1D, 0x1B1D},
    {"Ctrl/caret", false, 0x1E, 0x071E},
    {"Ctrl/underscore", false, 0x1F, 0x0C1F},
    {"Shift/Tab", true, KEY_BTAB, 0x0F00},
    {"Find is Home", true, KEY_FIND, 0x4700},
    {"Select is End", true, KEY_SELECT, 0x4F00},
};

// Names the case instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class TranslateKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTest, GivesThePcKeyCode) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(TranslateKey(c.is_key_code, c.input), c.expected) << c.name;
}

// Each case named by its words.
std::string KeyCaseName(const testing::TestParamInfo<KeyCase>& info) {
  return NameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Keys, TranslateKeyTest, testing::ValuesIn(kKeyCases), KeyCaseName);

struct AltCase {
  char32_t character;
  std::uint16_t expected;
};

// Alt with a key gives character code 00h and the scan code of the standard read, which has
// them for the letters and the top row's 1 to = only.
constexpr AltCase kAltCases[] = {
    {U'q', 0x1000}, {U'p', 0x1900}, {U'a', 0x1E00}, {U'l', 0x2600}, {U'z', 0x2C00},
    {U'x', 0x2D00}, {U'm', 0x3200}, {U'X', 0x2D00}, {U'1', 0x7800}, {U'!', 0x7800},
    {U'0', 0x8100}, {U'-', 0x8200}, {U'=', 0x8300}, {U'й', 0x1000}, {U'Я', 0x2C00},
    {U'ь', 0x3200}, {U'ж', 0},      {U'ё', 0},      {U';', 0},      {U'[', 0},
    {U'`', 0},      {U' ', 0},      {U'\r', 0},     {0x7F, 0},      {U'€', 0},
};

TEST(TranslateAltKeyTest, GivesTheStandardReadsAltCodes) {
  for (const AltCase& c : kAltCases) {
    EXPECT_EQ(TranslateAltKey(c.character), c.expected)
        << std::hex << "U+" << static_cast<std::uint32_t>(c.character);
  }
}

}  // namespace

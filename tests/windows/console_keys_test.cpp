/*
 * Checks the translation of a Windows console key event into the 16-bit code a PC keyboard read
 * returns. The table pairs a key event with the code wanted, and one parameterized test passes the
 * event to PcKeyCode and compares. The rows share no state and run in no needed order, so a new
 * rule is covered by adding a row.
 */
#include "display/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace {

// The console's virtual keys, as its documentation numbers them.
constexpr std::uint16_t kVkBack = 0x08;
constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkReturn = 0x0D;
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkControl = 0x11;
// The Alt key, which Windows calls Menu.
constexpr std::uint16_t kVkMenu = 0x12;
constexpr std::uint16_t kVkEscape = 0x1B;
// Prior and Next are PgUp and PgDn.
constexpr std::uint16_t kVkPrior = 0x21;
constexpr std::uint16_t kVkNext = 0x22;
constexpr std::uint16_t kVkEnd = 0x23;
constexpr std::uint16_t kVkHome = 0x24;
constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkUp = 0x26;
constexpr std::uint16_t kVkRight = 0x27;
constexpr std::uint16_t kVkDown = 0x28;
constexpr std::uint16_t kVkDelete = 0x2E;
// F1 to F10 run in step as virtual keys and as scan codes: F7 is 6 past F1 in both, 0x70 to 0x76
// and 0x3B to 0x41. F11 follows on only as a virtual key; its scan code jumps to 0x57.
constexpr std::uint16_t kVkF1 = 0x70;
constexpr std::uint16_t kVkF7 = 0x76;
constexpr std::uint16_t kVkF10 = 0x79;
constexpr std::uint16_t kVkF11 = 0x7A;
// Comes only while Num Lock is on; otherwise the same key, scan code 0x47, arrives as kVkHome.
constexpr std::uint16_t kVkNumpad7 = 0x67;
// Bits of the event's control key state, combined by | with the Shift, Ctrl and Alt bits. Enhanced
// marks the cursor block and the keypad's Enter, and must not change the code: both Enters give
// 0x1C0D.
constexpr std::uint32_t kEnhanced = 0x0100;
constexpr std::uint32_t kNumLock = 0x0020;

struct KeyCase {
  const char* name;
  // In order: virtual key, scan code, UTF-16 character (0 where the key types none), control key
  // state.
  ConsoleKey key;
  // Scan code in the high byte, code page 866 character in the low one: я on scan code 0x2C is
  // 0xEF there, so 0x2CEF. 0 means that the event gives no key.
  std::uint16_t expected;
};

// Modifiers can replace the high byte: F7 is 0x41, with Shift 0x5A, with Ctrl 0x64, with Alt 0x6E.
// Alt with a letter keeps the scan code and clears the character, while right Alt with left Ctrl
// is AltGr and keeps it: @ gives 0x1040.
constexpr KeyCase kKeyCases[] = {
    {"F1", {kVkF1, 0x3B, 0, 0}, 0x3B00},
    {"F7", {kVkF7, 0x41, 0, 0}, 0x4100},
    {"F10", {kVkF10, 0x44, 0, 0}, 0x4400},
    {"Shift F7", {kVkF7, 0x41, 0, kShift}, 0x5A00},
    {"Ctrl F7", {kVkF7, 0x41, 0, kLeftCtrl}, 0x6400},
    {"right Ctrl F7", {kVkF7, 0x41, 0, kRightCtrl}, 0x6400},
    {"Alt F7", {kVkF7, 0x41, 0, kLeftAlt}, 0x6E00},
    {"Shift F10", {kVkF10, 0x44, 0, kShift}, 0x5D00},
    {"F11 is no key of the standard read", {kVkF11, 0x57, 0, 0}, 0},
    {"Up of the cursor block", {kVkUp, 0x48, 0, kEnhanced}, 0x4800},
    {"Down of the keypad", {kVkDown, 0x50, 0, 0}, 0x5000},
    {"PgUp", {kVkPrior, 0x49, 0, kEnhanced}, 0x4900},
    {"PgDn", {kVkNext, 0x51, 0, kEnhanced}, 0x5100},
    {"Home", {kVkHome, 0x47, 0, kEnhanced}, 0x4700},
    {"End", {kVkEnd, 0x4F, 0, kEnhanced}, 0x4F00},
    {"Left", {kVkLeft, 0x4B, 0, kEnhanced}, 0x4B00},
    {"Right", {kVkRight, 0x4D, 0, kEnhanced}, 0x4D00},
    {"Del", {kVkDelete, 0x53, 0, kEnhanced}, 0x5300},
    {"Shift Down is Down", {kVkDown, 0x50, 0, kShift | kEnhanced}, 0x5000},
    {"Ctrl Left", {kVkLeft, 0x4B, 0, kLeftCtrl | kEnhanced}, 0x7300},
    {"Ctrl Right", {kVkRight, 0x4D, 0, kLeftCtrl | kEnhanced}, 0x7400},
    {"Ctrl Home", {kVkHome, 0x47, 0, kLeftCtrl | kEnhanced}, 0x7700},
    {"Ctrl End", {kVkEnd, 0x4F, 0, kLeftCtrl | kEnhanced}, 0x7500},
    {"Ctrl PgUp", {kVkPrior, 0x49, 0, kLeftCtrl | kEnhanced}, 0x8400},
    {"Ctrl PgDn", {kVkNext, 0x51, 0, kLeftCtrl | kEnhanced}, 0x7600},
    {"Ctrl Up has no code", {kVkUp, 0x48, 0, kLeftCtrl | kEnhanced}, 0},
    {"Alt Down has no code", {kVkDown, 0x50, 0, kLeftAlt | kEnhanced}, 0},
    {"keypad 7 with Num Lock is the digit", {kVkNumpad7, 0x47, u'7', kNumLock}, 0x4737},
    {"Esc", {kVkEscape, 0x01, 0x1B, 0}, 0x011B},
    {"Enter", {kVkReturn, 0x1C, 0x0D, 0}, 0x1C0D},
    {"keypad Enter", {kVkReturn, 0x1C, 0x0D, kEnhanced}, 0x1C0D},
    {"Ctrl Enter", {kVkReturn, 0x1C, 0x0A, kLeftCtrl}, 0x1C0A},
    {"Backspace", {kVkBack, 0x0E, 0x08, 0}, 0x0E08},
    {"Ctrl Backspace", {kVkBack, 0x0E, 0x7F, kLeftCtrl}, 0x0E7F},
    {"Tab", {kVkTab, 0x0F, 0x09, 0}, 0x0F09},
    {"Shift Tab", {kVkTab, 0x0F, 0x09, kShift}, 0x0F00},
    {"a", {'A', 0x1E, u'a', 0}, 0x1E61},
    {"Shift a", {'A', 0x1E, u'A', kShift}, 0x1E41},
    {"Ctrl a", {'A', 0x1E, 0x01, kLeftCtrl}, 0x1E01},
    {"Ctrl 2", {'2', 0x03, 0, kLeftCtrl}, 0x0300},
    {"Ctrl Shift 2 as Ctrl Space comes", {'2', 0x03, 0, kLeftCtrl | kShift}, 0x0300},
    {"Ctrl Space", {' ', 0x39, u' ', kLeftCtrl}, 0x3920},
    {"Alt a", {'A', 0x1E, u'a', kLeftAlt}, 0x1E00},
    {"Alt x", {'X', 0x2D, u'x', kLeftAlt}, 0x2D00},
    {"Alt 1", {'1', 0x02, u'1', kLeftAlt}, 0x7800},
    {"Alt equals", {0xBB, 0x0D, u'=', kLeftAlt}, 0x8300},
    {"Alt semicolon has no code", {0xBA, 0x27, u';', kLeftAlt}, 0},
    {"Cyrillic ya on the Z key", {'Z', 0x2C, u'я', 0}, 0x2CEF},
    {"Cyrillic capital A on the F key", {'F', 0x21, u'А', kShift}, 0x2180},
    {"Cyrillic yo", {0xC0, 0x29, u'ё', 0}, 0x29F1},
    {"Alt with a Cyrillic letter is the key's", {'Z', 0x2C, u'я', kLeftAlt}, 0x2C00},
    {"AltGr types its character", {'E', 0x12, u'€', kRightAlt | kLeftCtrl}, 0},
    {"AltGr at sign", {'Q', 0x10, u'@', kRightAlt | kLeftCtrl}, 0x1040},
    {"not in code page 866", {'E', 0x12, u'€', 0}, 0},
    {"arrow glyph is not the Esc character", {0, 0, u'←', 0}, 0},
    {"a surrogate half", {0, 0, static_cast<char16_t>(0xD83D), 0}, 0},
    {"Shift alone", {kVkShift, 0x2A, 0, kShift}, 0},
    {"Ctrl alone", {kVkControl, 0x1D, 0, kLeftCtrl}, 0},
    {"Alt alone", {kVkMenu, 0x38, 0, kLeftAlt}, 0},
};

// Names the case instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

// Each case named by its words.
std::string KeyCaseName(const testing::TestParamInfo<KeyCase>& info) {
  // googletest refuses spaces and duplicates in these names, so the words of two rows must stay
  // different once converted.
  return NameFromWords(info.param.name);
}

class PcKeyCodeTest : public testing::TestWithParam<KeyCase> {};

TEST_P(PcKeyCodeTest, GivesTheStandardReadsCode) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(PcKeyCode(c.key), c.expected) << std::hex << c.name;
}

// Without this the test above would have no cases to run.
INSTANTIATE_TEST_SUITE_P(ConsoleKeys, PcKeyCodeTest, testing::ValuesIn(kKeyCases), KeyCaseName);

}  // namespace

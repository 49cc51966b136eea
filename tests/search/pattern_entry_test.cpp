/*
 * Plays key sequences into EnterPattern and checks its return value, the pattern it leaves and the
 * text shown in the field. Enter queues the keys, opens the box and gathers these three, reading
 * the field from the screen cells that remain after the box closes. ENTER stores the text in the
 * pattern and in a history of eight entries, while Esc changes neither. The history lasts from one
 * call to the next, so the fixture resets it and several tests build it up step by step.
 */
#include "search/pattern_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/cp866.h"
#include "support/memory_platform.h"

namespace {

// The box takes rows 8 to 10, with the edit field in row 9.
constexpr int kTopRow = 8;

// Padded with blanks and without a terminating null, so its text has to be trimmed before a
// comparison.
struct Pattern {
  Byte bytes[kPatternWidth];
};

Pattern MakePattern(const std::string& text) {
  Pattern p;
  std::memset(p.bytes, ' ', kPatternWidth);
  // Copies without a bound, so the text may have at most kPatternWidth characters.
  std::memcpy(p.bytes, text.data(), text.size());
  return p;
}

// The pattern's text up to its last non-blank character.
std::string Text(const Byte* field, int width = kPatternWidth) {
  std::string s(reinterpret_cast<const char*>(field), width);
  // For a field of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an
  // empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

std::vector<std::uint16_t> Typed(const std::string& text) {
  std::vector<std::uint16_t> keys;
  // The cast to Byte keeps codes from 0x80 up from being sign-extended where char is signed.
  for (char c : text)
    keys.push_back(key::Char(static_cast<Byte>(c)));
  return keys;
}

// The result is the entered length with typed trailing blanks included, or 0 both for Esc and for
// an empty ENTER. The two strings are trimmed.
struct EntryResult {
  int result;
  std::string pattern;
  std::string field;  // what the edit field showed at the end
};

// Opens the box over pattern with the keys; keeps the platform (and the history) as it is.
EntryResult Enter(Pattern& pattern, const std::vector<std::uint16_t>& keys) {
  for (std::uint16_t k : keys)
    PressKey(k);
  int result = EnterPattern(pattern.bytes, kTopRow);
  EXPECT_TRUE(memory.keys.empty()) << "the box closed before the last key";
  Byte field[kPatternWidth];
  // Columns 4 to 77 are the 74 cells of the field.
  for (int c = 4; c <= 77; ++c)
    field[c - 4] = CellChar(kTopRow + 1, c);
  return EntryResult{result, Text(pattern.bytes), Text(field)};
}

// Joins key lists. A braced list cannot be an operand of +, so callers write out the vector type
// for single keys.
std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                     const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class PatternEntry : public testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    ResetPatternHistory();
  }
};

// The cursor starts at position 1 with a replace flag set, and a character typed while it is set
// discards the proposal. Right, Ctrl/End and Backspace leave the flag alone, Home and F3 clear it.
// In "abcd" two Rights reach position 3, and Backspace removes the b before it, giving "acd".
TEST_F(PatternEntry, Editing) {
  struct {
    const char* name;
    const char* proposal;
    std::vector<std::uint16_t> keys;  // ENTER is added
    const char* expected;
  } const cases[] = {
      {"the first character replaces the proposal", "xyz", Typed("abc"), "abc"},
      {"Right keeps the replace flag", "xyz", {key::kRight, key::Char('d')}, "d"},
      {"Home switches it off", "xyz", std::vector<std::uint16_t>{key::kHome} + Typed("d"), "dxyz"},
      {"an unused function key switches it off", "xyz", {key::F(3), key::Char('d')}, "dxyz"},
      {"insert inside the text", "ac", {key::kHome, key::kRight, key::Char('b')}, "abc"},
      {"Ctrl/End then type appends", "ab", {key::kHome, key::kCtrlEnd, key::Char('c')}, "abc"},
      {"Ctrl/Right then type appends", "ab", {key::kHome, key::kCtrlRight, key::Char('c')}, "abc"},
      {"Ctrl/Left goes to the start",
       "ab",
       {key::kHome, key::kCtrlEnd, key::kCtrlLeft, key::Char('c')},
       "cab"},
      {"Ctrl/Home goes to the start",
       "ab",
       {key::kHome, key::kCtrlEnd, key::kCtrlHome, key::Char('c')},
       "cab"},
      {"Left at position 1 stays", "ab", {key::kHome, key::kLeft, key::Char('x')}, "xab"},
      {"Right at the end stays",
       "ab",
       {key::kHome, key::kCtrlEnd, key::kRight, key::Char('y')},
       "aby"},
      {"Backspace at the end", "abc", {key::kCtrlEnd, key::kBackspace}, "ab"},
      {"Backspace inside", "abcd", {key::kRight, key::kRight, key::kBackspace}, "acd"},
      {"Backspace at position 1", "abc", {key::kBackspace}, "abc"},
      {"Del at the cursor", "abcd", {key::kRight, key::kDel}, "acd"},
      {"Del at the end", "abc", {key::kCtrlEnd, key::kDel}, "abc"},
      {"Backspace keeps the replace flag",
       "abc",
       {key::kCtrlEnd, key::kBackspace, key::Char('z')},
       "z"},
      {"Ctrl/Backspace clears", "abc", {key::kCtrlBackspace}, ""},
      {"Ctrl/Backspace then type", "abc", {key::kCtrlBackspace, key::Char('q')}, "q"},
      {"Tab is entered as a character", "", {key::Char(0x09, 0x0F), key::Char('a')}, "\ta"},
      {"keypad 4 with NumLock acts as Left",
       "ab",
       {key::kHome, key::kCtrlEnd, key::Char('4', 0x4B), key::Char('x')},
       "axb"},
      {"inner blanks count", "", Typed("a  b"), "a  b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The history grows over these cases, which does no harm because none of them presses Up or
    // Down.
    Pattern p = MakePattern(c.proposal);
    EntryResult r = Enter(p, c.keys + std::vector<std::uint16_t>{key::kEnter});
    EXPECT_EQ(r.pattern, c.expected);
    // No expected text ends in a blank, so its size equals the returned length.
    EXPECT_EQ(r.result, static_cast<int>(std::string(c.expected).size()));
  }
}

TEST_F(PatternEntry, TypedBlanksCountInTheLength) {
  Pattern p = MakePattern("");
  // The two typed blanks count in the result but cannot be told from the padding in the pattern,
  // hence 4 beside "ab".
  EntryResult r = Enter(p, Typed("ab  ") + std::vector<std::uint16_t>{key::kEnter});
  EXPECT_EQ(r.result, 4);
  EXPECT_EQ(r.pattern, "ab");
}

TEST_F(PatternEntry, EscKeepsThePatternAndTheHistory) {
  Pattern p = MakePattern("old");
  EntryResult r = Enter(p, Typed("new") + std::vector<std::uint16_t>{key::kEsc});
  // Esc returns 0 like an empty ENTER; the unchanged pattern is what tells them apart. The field
  // still shows what was typed.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.pattern, "old");
  EXPECT_EQ(r.field, "new");
  // The history still holds only the blank entry.
  r = Enter(p, {key::kUp, key::kEsc});
  EXPECT_EQ(r.field, "");
}

TEST_F(PatternEntry, EmptyEnterBlanksThePattern) {
  Pattern p = MakePattern("old");
  EntryResult r = Enter(p, {key::kCtrlBackspace, key::kEnter});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.pattern, "");
}

TEST_F(PatternEntry, FirstCallShowsOneBlankEntry) {
  Pattern p = MakePattern("");
  // With a single entry, moving either way wraps round to that same entry.
  EXPECT_EQ(Enter(p, {key::kUp, key::kEsc}).field, "");
  EXPECT_EQ(Enter(p, {key::kDown, key::kEsc}).field, "");
  EXPECT_EQ(Enter(p, {key::kUp, key::kUp, key::kDown, key::kEsc}).field, "");
}

TEST_F(PatternEntry, HistoryKeepsTheLastEight) {
  Pattern p = MakePattern("");
  // The history starts with one blank entry, so these eight fill it and push the blank one out.
  for (int k = 1; k <= 8; ++k) {
    Enter(p, Typed("p" + std::to_string(k)) + std::vector<std::uint16_t>{key::kEnter});
  }
  // The last entry is the one shown at first: Up goes to the one before, Down wraps to the
  // oldest, which is now p1 (the initial blank entry is gone).
  EXPECT_EQ(Enter(p, {key::kUp, key::kEsc}).field, "p7");
  EXPECT_EQ(Enter(p, {key::kDown, key::kEsc}).field, "p1");
  EXPECT_EQ(Enter(p, {key::kDown, key::kDown, key::kEsc}).field, "p2");
  // Eight steps through eight entries come full circle to p8. Leaving with Esc does not keep the
  // place, so each opening starts again from the newest entry.
  std::vector<std::uint16_t> eight_ups(8, key::kUp);
  EXPECT_EQ(Enter(p, eight_ups + std::vector<std::uint16_t>{key::kEsc}).field, "p8");

  // A ninth text takes the place of p1. Down from p9 therefore wraps to p2, now the oldest, and Up
  // gives p8.
  Enter(p, Typed("p9") + std::vector<std::uint16_t>{key::kEnter});
  EXPECT_EQ(Enter(p, {key::kDown, key::kEsc}).field, "p2");
  EXPECT_EQ(Enter(p, {key::kUp, key::kEsc}).field, "p8");
}

TEST_F(PatternEntry, LoadedEntryIsReplacedByTyping) {
  Pattern p = MakePattern("");
  Enter(p, Typed("first") + std::vector<std::uint16_t>{key::kEnter});
  Enter(p, Typed("second") + std::vector<std::uint16_t>{key::kEnter});
  // Up moves from "second" to "first", and ENTER makes "first" the newest entry again. After "z"
  // is entered it stands just before that, which is why the last load below finds "first" and not
  // "second".
  EntryResult r = Enter(p, {key::kUp, key::kEnter});
  EXPECT_EQ(r.pattern, "first");
  EXPECT_EQ(r.result, 5);
  r = Enter(p, {key::kUp, key::Char('z'), key::kEnter});
  EXPECT_EQ(r.pattern, "z");
  // Editing before a load is lost.
  r = Enter(p, {key::kHome, key::Char('q'), key::kUp, key::kEnter});
  EXPECT_EQ(r.pattern, "first");
}

TEST_F(PatternEntry, TextStopsGrowingAtSeventyOneCharacters) {
  std::string typed;
  // 75 different characters from '!' on, without a blank, so each place in the result shows which
  // one ended up there.
  for (int i = 0; i < 75; ++i)
    typed += static_cast<char>('!' + i);
  Pattern p = MakePattern("");
  EntryResult r = Enter(p, Typed(typed) + std::vector<std::uint16_t>{key::kEnter});
  EXPECT_EQ(r.result, 71);
  // Each character after the 71st goes to position 70 and pushes out the one that stood last.
  EXPECT_EQ(r.pattern, typed.substr(0, 69) + typed[74] + typed[73]);
  EXPECT_EQ(memory.cursor_column, 2 + 71) << "cursor after position 70";
}

TEST_F(PatternEntry, BoxRowsAndAttributes) {
  // Gives the cells around the box a known colour, 0x07, so the checks at the end can tell that
  // nothing was drawn outside it.
  FillUserScreen();
  Pattern p = MakePattern("abc");
  Enter(p, {key::kRight, key::kEsc});
  constexpr auto kTitle = Cp866(u8" Введите обpаз для поиска ");
  std::string top = "\xC9" + std::string(24, '\xCD') +
                    std::string(reinterpret_cast<const char*>(kTitle.bytes), kTitle.length) +
                    std::string(26, '\xCD') + "\xBB";
  // The corners, 24 and 26 line characters and a title of 26 make the 78 columns from 2 to 79.
  ASSERT_EQ(top.size(), 78u);
  // The title starts in column 27 and this letter is its twelfth character, so it falls in column
  // 38.
  EXPECT_EQ(CellChar(8, 38), 0x70) << "the Latin p of the title";
  for (int c = 2; c <= 79; ++c) {
    EXPECT_EQ(CellChar(8, c), static_cast<Byte>(top[c - 2])) << "column " << c;
    EXPECT_EQ(CellChar(10, c), c == 2 ? 0xC8 : c == 79 ? 0xBC : 0xCD) << "column " << c;
    // Between the side lines comes one blank at each end, columns 3 and 78, in the frame colour;
    // the proposal begins in column 4.
    Byte middle = c == 2 || c == 79 ? 0xBA : c == 3 || c == 78 ? ' ' : c <= 6 ? "abc"[c - 4] : ' ';
    EXPECT_EQ(CellChar(9, c), middle) << "column " << c;
    for (int row = 8; row <= 10; ++row) {
      bool field = row == 9 && c >= 4 && c <= 77;
      EXPECT_EQ(CellAttr(row, c), field ? 0x70 : 0x0B) << "row " << row << " column " << c;
    }
  }
  for (int row = 8; row <= 10; ++row) {
    EXPECT_EQ(CellAttr(row, 1), 0x07);
    EXPECT_EQ(CellAttr(row, 80), 0x07);
  }
  EXPECT_EQ(CellAttr(7, 40), 0x07);
  EXPECT_EQ(CellAttr(11, 40), 0x07);
  // Cursor after Right: position 2, column 5 (0-based row 8, column 4).
  EXPECT_EQ(memory.cursor_row, 8);
  // Position p of the text stands in column p + 3 counted from 1, thus p + 2 counted from 0:
  // position 2 gives 4.
  EXPECT_EQ(memory.cursor_column, 4);
}

}  // namespace

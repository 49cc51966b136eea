// The matching of the text search: letters without case, Latin and Cyrillic, everything else as
// it is.
#include "search/text_search.h"

#include <gtest/gtest.h>

#include <string>

#include "display/cp866.h"
#include "support/memory_platform.h"

namespace {

// The pairs of capital and small letters, by their Unicode characters.
TEST(FoldCase, CapitalsFoldToSmallLettersAndNothingElseChanges) {
  int capitals[256] = {};
  for (char32_t c = U'A'; c <= U'Z'; ++c)
    capitals[UnicodeToCp866(c)] = UnicodeToCp866(c - U'A' + U'a');
  for (char32_t c = U'А'; c <= U'Я'; ++c)
    capitals[UnicodeToCp866(c)] = UnicodeToCp866(c - U'А' + U'а');
  int folded = 0;
  for (int b = 0; b < 256; ++b) {
    const int want = capitals[b] != 0 ? capitals[b] : b;
    EXPECT_EQ(FoldCase(static_cast<Byte>(b)), want) << std::hex << b;
    folded += capitals[b] != 0;
  }
  EXPECT_EQ(folded, 26 + 32);
}

struct LineCase {
  const char* what;
  std::string line;     // UTF-8, blank padded to the line
  const char* pattern;  // UTF-8
  int from;
  int to;
  bool forwards;
  int column;  // 0: none
};

const LineCase kLineCases[] = {
    {"Latin, either case", "Press F7 to Search", "SEARCH", 1, 79, true, 13},
    {"Cyrillic, either case", "тут ЗоЛоТо", "золото", 1, 79, true, 5},
    {"Cyrillic р to я, after the pseudographics", "РЯБЬ", "рябь", 1, 79, true, 1},
    {"the Latin p is no Cyrillic р", "обpаз", "образ", 1, 79, true, 0},
    {"Ё is not folded", "Ёлка", "ёлка", 1, 79, true, 0},
    {"blanks count as they are", "a  b", "a b", 1, 79, true, 0},
    {"a blank before the pattern belongs to it", "x", " x", 1, 79, true, 0},
    {"forwards: the first", "ab ab ab", "ab", 1, 79, true, 1},
    {"backwards: the last", "ab ab ab", "ab", 1, 79, false, 7},
    {"from a column on", "ab ab ab", "ab", 2, 79, true, 4},
    {"before a column", "ab ab ab", "ab", 1, 7, false, 4},
    {"at the line's end", std::string(76, 'x') + "yz", "YZ", 1, 79, true, 77},
    {"not past the line's end", "", "x", 1, 79, true, 0},
};

std::string Line(const std::string& utf8) {
  std::string line = Cp866FromUtf8(utf8);
  line.resize(kLineWidth, ' ');
  return line;
}

TEST(FindInLine, FindsThePatternWithoutCase) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    const std::string line = Line(c.line);
    const std::string pattern = Cp866FromUtf8(c.pattern);
    EXPECT_EQ(FindInLine(reinterpret_cast<const Byte*>(line.data()), kLineWidth,
                         reinterpret_cast<const Byte*>(pattern.data()),
                         static_cast<int>(pattern.size()), c.from, c.to, c.forwards),
              c.column);
  }
}

// The quick test of a whole line, wherever a pattern of any length stands, its first and last
// characters in either case; and with one of its characters missing, the first, the last or one
// in between.
TEST(LineHoldsPattern, FindsThePatternAnywhereInTheLine) {
  const std::string alphabet =
      Cp866FromUtf8("абвгдежзийклмнопрстуфхцчшщъыьэюяABCDEFGHIJ 0123456789");
  for (int length = 1; length <= kLineWidth; ++length) {
    std::string pattern;
    for (int k = 0; k < length; ++k)
      pattern += alphabet[(k * 7 + length) % alphabet.size()];
    LinePattern prepared;
    PrepareLinePattern(reinterpret_cast<const Byte*>(pattern.data()), length, prepared);
    std::string capitals = pattern;
    capitals.front() = static_cast<char>(OtherCase(static_cast<Byte>(capitals.front())));
    capitals.back() = static_cast<char>(OtherCase(static_cast<Byte>(capitals.back())));
    for (int column = 1; column + length - 1 <= kLineWidth; ++column) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", column " << column);
      for (const std::string& stored : {pattern, capitals}) {
        std::string line(kLineWidth, '.');
        line.replace(column - 1, length, stored);
        EXPECT_TRUE(LineHoldsPattern(reinterpret_cast<const Byte*>(line.data()), prepared));
        for (int gone : {0, length - 1, length / 2}) {
          std::string broken = line;
          broken[column - 1 + gone] = '.';
          EXPECT_FALSE(LineHoldsPattern(reinterpret_cast<const Byte*>(broken.data()), prepared))
              << "without character " << gone + 1;
        }
      }
    }
  }
}

TEST(OtherCase, IsTheCharacterThatFoldsAlike) {
  const struct {
    const char* c;
    const char* other;
  } kCases[] = {{"a", "A"}, {"Z", "z"}, {"п", "П"}, {"Р", "р"}, {"я", "Я"}, {"ё", "ё"}, {"1", "1"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(OtherCase(static_cast<Byte>(Cp866FromUtf8(c.c)[0])),
              static_cast<Byte>(Cp866FromUtf8(c.other)[0]))
        << c.c;
  }
}

}  // namespace

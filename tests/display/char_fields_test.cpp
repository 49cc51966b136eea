#include "display/char_fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FindCase {
  const char* field;
  std::int16_t first, last, step;
  std::int16_t expected;
};

TEST(FindNotChar, FindsTheFirstPositionThatDiffers) {
  const FindCase cases[] = {
      {"abc   ", 6, 1, -1, 3},  // last non-blank
      {"abc   ", 1, 6, 1, 1},   // first non-blank
      {"      ", 6, 1, -1, 0},  // all blank, backwards
      {"      ", 1, 6, 1, 0},   // all blank, forwards
      {"  x   ", 5, 1, 1, 0},   // first beyond last: nothing examined
      {"  x y ", 1, 6, 2, 3},   // every second position: 1, 3, 5
      {"  x y ", 2, 6, 2, 0},   // 2, 4, 6 are blank
      {"x     ", 1, 1, 1, 1},   // a single position
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FindNotChar(reinterpret_cast<const Byte*>(c.field), kBlank, c.first, c.last, c.step),
              c.expected)
        << "'" << c.field << "' " << c.first << ".." << c.last << " step " << c.step;
  }
}

TEST(FindNotChar, LastNonBlankOfAFullLine) {
  Byte line[78];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "abc", 3);
  EXPECT_EQ(FindNotChar(line, kBlank, 78, 1, -1), 3);
  line[77] = 'z';
  EXPECT_EQ(FindNotChar(line, kBlank, 78, 1, -1), 78);
}

TEST(FillAndCopyChars, CountsBelowOneChangeNothing) {
  for (std::int16_t n : {0, -1, -100}) {
    Byte field[4] = {'a', 'b', 'c', 'd'};
    Byte source[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(FillChars('*', field, n), n);
    EXPECT_EQ(CopyChars(source, field, n), n);
    EXPECT_EQ(std::memcmp(field, "abcd", 4), 0);
  }
}

TEST(FillAndCopyChars, TouchOnlyTheFirstNPositions) {
  Byte field[5] = {'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(FillChars('*', field, 3), 3);
  EXPECT_EQ(std::memcmp(field, "***de", 5), 0);
  const Byte source[5] = {'1', '2', '3', '4', '5'};
  EXPECT_EQ(CopyChars(source, field, 4), 4);
  EXPECT_EQ(std::memcmp(field, "1234e", 5), 0);
}

TEST(MoveBytes, CopiesBetweenOffsets) {
  const Byte source[6] = {1, 2, 3, 4, 5, 6};
  Byte destination[6] = {0, 0, 0, 0, 0, 0};
  MoveBytes(source, 2, destination, 1, 3);
  const Byte expected[6] = {0, 3, 4, 5, 0, 0};
  EXPECT_EQ(std::memcmp(destination, expected, 6), 0);
  MoveBytes(source, 0, destination, 0, 0);
  EXPECT_EQ(std::memcmp(destination, expected, 6), 0);
}

}  // namespace

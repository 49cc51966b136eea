// The attributes on a terminal without colours.
#include "display/terminal/terminal_colours.h"

#include <gtest/gtest.h>

namespace {

struct MonochromeCase {
  Byte attribute;
  const char* use;
  attr_t expected;
};

constexpr MonochromeCase kAttributes[] = {
    {0x17, "text, frame", A_NORMAL},
    {0x79, "title line", A_REVERSE | A_BOLD},
    {0x1E, "references", A_BOLD},
    {0x70, "selected reference, help pages, edit field, scroll mark", A_REVERSE},
    {0x2F, "database title", A_BOLD},
    {0x74, "message boxes", A_REVERSE},
    {0x0B, "pattern box", A_BOLD},
    {0x3E, "opening screen", A_BOLD},
    {0x0F, "shell screen", A_BOLD},
    {0x07, "the user's plain text", A_NORMAL},
    {0x9F, "blinking", A_BLINK | A_BOLD},
    {0xF0, "blinking, reversed", A_BLINK | A_REVERSE},
};

TEST(MonochromeStyleTest, ShowsAttributesAsAMonochromeAdapterDoes) {
  for (const MonochromeCase& c : kAttributes) {
    EXPECT_EQ(MonochromeStyle(c.attribute), c.expected)
        << std::hex << int{c.attribute} << " " << c.use;
  }
}

// What stands side by side on one screen must not look the same.
TEST(MonochromeStyleTest, WhatStandsTogetherStaysApart) {
  struct Pair {
    Byte first;
    Byte second;
    const char* where;
  };
  constexpr Pair kTogether[] = {
      {0x17, 0x1E, "text and a reference"},
      {0x17, 0x70, "text and the selected reference"},
      {0x1E, 0x70, "a reference and the selected one"},
      {0x17, 0x79, "frame and title line"},
      {0x79, 0x70, "title line and the scroll mark's neighbours"},
      {0x0B, 0x70, "pattern box and its edit field"},
      {0x17, 0x74, "text and a message box"},
  };
  for (const Pair& p : kTogether) {
    EXPECT_NE(MonochromeStyle(p.first), MonochromeStyle(p.second)) << p.where;
  }
}

}  // namespace

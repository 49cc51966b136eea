// The attributes in the terminal's colours: the PC's palette on 256 colours, the terminal's
// own sixteen or eight, and without colours.
#include "display/terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The nearest colours worked out by hand: the cube's levels are 0, 95, 135, 175, 215, 255, so
// AAh goes to 175 (index 3), 55h to 95 (index 1), FFh to 255 (index 5); index = 16 + 36 r +
// 6 g + b. Greys go to the ramp where it is nearer: AAAAAAh to 168 (248), 555555h to 88 (240).
struct PaletteCase {
  int cga;
  const char* name;
  short expected;
};

constexpr PaletteCase kPalette[] = {
    {0, "black", 16},        {1, "blue", 19},
    {2, "green", 34},        {3, "cyan", 37},
    {4, "red", 124},         {5, "magenta", 127},
    {6, "brown", 130},       {7, "light grey", 248},
    {8, "dark grey", 240},   {9, "light blue", 63},
    {10, "light green", 83}, {11, "light cyan", 87},
    {12, "light red", 203},  {13, "light magenta", 207},
    {14, "yellow", 227},     {15, "white", 231},
};

TEST(FixedPaletteTest, EachPcColourHasItsNearestFixedColour) {
  for (const PaletteCase& c : kPalette) {
    EXPECT_EQ(kCgaToFixed.colour[c.cga], c.expected) << c.name;
  }
}

// A curses screen on a terminal type, writing to /dev/null.
class CursesScreen {
 public:
  explicit CursesScreen(const char* term)
      : output_(std::fopen("/dev/null", "w")), input_(std::fopen("/dev/null", "r")) {
    screen_ = newterm(term, output_, input_);
  }
  ~CursesScreen() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    std::fclose(output_);
    std::fclose(input_);
  }
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;
  bool started() const { return screen_ != nullptr; }

 private:
  FILE* output_;
  FILE* input_;
  SCREEN* screen_ = nullptr;
};

struct StyleCase {
  const char* term;
  bool theme_colours;
  Byte attribute;
  short foreground;  // the pair's colours
  short background;
  attr_t attrs;
};

constexpr StyleCase kStyles[] = {
    // The PC's palette.
    {"xterm-256color", false, 0x17, 248, 19, A_NORMAL},
    {"xterm-256color", false, 0x1E, 227, 19, A_NORMAL},
    {"xterm-256color", false, 0x79, 63, 248, A_NORMAL},
    {"xterm-256color", false, 0x70, 16, 248, A_NORMAL},
    {"xterm-256color", false, 0x2F, 231, 34, A_NORMAL},
    {"tmux-256color", false, 0x6E, 227, 130, A_NORMAL},
    {"tmux-256color", false, 0x9F, 231, 19, A_BLINK},
    // The terminal's own sixteen colours, by choice.
    {"xterm-256color", true, 0x17, COLOR_WHITE, COLOR_BLUE, A_NORMAL},
    {"xterm-256color", true, 0x1E, COLOR_YELLOW + 8, COLOR_BLUE, A_NORMAL},
    {"xterm-256color", true, 0x79, COLOR_BLUE + 8, COLOR_WHITE, A_NORMAL},
    {"tmux-256color", true, 0xC4, COLOR_RED, COLOR_RED, A_BLINK},
    // Eight colours: bright is bold.
    {"xterm", false, 0x1E, COLOR_YELLOW, COLOR_BLUE, A_BOLD},
    {"xterm", true, 0x63, COLOR_CYAN, COLOR_YELLOW, A_NORMAL},
};

TEST(CellStyleTest, ShowsAttributesInTheTerminalsColours) {
  for (const StyleCase& c : kStyles) {
    SCOPED_TRACE(testing::Message()
                 << c.term << (c.theme_colours ? " theme " : " ") << std::hex << int{c.attribute});
    CursesScreen screen(c.term);
    ASSERT_TRUE(screen.started());
    SetUpColours(c.theme_colours);
    attr_t attrs = A_NORMAL;
    short pair = 0;
    CellStyle(c.attribute, attrs, pair);
    EXPECT_EQ(attrs, c.attrs);
    short foreground = -1;
    short background = -1;
    ASSERT_EQ(pair_content(pair, &foreground, &background), OK);
    EXPECT_EQ(foreground, c.foreground);
    EXPECT_EQ(background, c.background);
  }
}

// The same attributes share a pair, different ones never do.
TEST(CellStyleTest, EachAttributeHasAPairOfItsOwn) {
  for (const char* term : {"xterm-256color", "xterm"}) {
    SCOPED_TRACE(term);
    CursesScreen screen(term);
    ASSERT_TRUE(screen.started());
    SetUpColours(false);
    short pair_of[128];
    for (int attribute = 0; attribute < 128; ++attribute) {
      attr_t attrs = A_NORMAL;
      CellStyle(static_cast<Byte>(attribute), attrs, pair_of[attribute]);
      if ((attrs & A_BOLD) != 0) pair_of[attribute] = static_cast<short>(pair_of[attribute] + 1000);
    }
    for (int a = 0; a < 128; ++a) {
      for (int b = a + 1; b < 128; ++b)
        EXPECT_NE(pair_of[a], pair_of[b]) << std::hex << a << " " << b;
    }
  }
}

TEST(CellStyleTest, WithoutColoursAsAMonochromeAdapter) {
  CursesScreen screen("vt100");
  ASSERT_TRUE(screen.started());
  SetUpColours(false);
  for (Byte attribute : {Byte{0x17}, Byte{0x70}, Byte{0x1E}, Byte{0x9F}}) {
    attr_t attrs = A_NORMAL;
    short pair = 1;
    CellStyle(attribute, attrs, pair);
    EXPECT_EQ(pair, 0);
    EXPECT_EQ(attrs, MonochromeStyle(attribute)) << std::hex << int{attribute};
  }
}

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

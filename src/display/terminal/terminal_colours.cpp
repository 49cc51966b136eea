#include "display/terminal/terminal_colours.h"

#include <cstring>

namespace {

enum class ColourMode { kNone, kEight, kPairs };

ColourMode colours;
short shown_as[16];          // the terminal's colour for each CGA colour, where pairs are made
bool pair_made[1 + 8 * 16];  // the colour pairs set up so far

// CGA colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr short kCgaToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

void SetUpColours(bool theme_colours) {
  colours = ColourMode::kNone;
  std::memset(pair_made, 0, sizeof pair_made);
  if (!has_colors() || start_color() == ERR) return;
  use_default_colors();
  if (COLORS >= 256 && COLOR_PAIRS > 128 && !theme_colours) {
    // The fixed part of the palette, which themes leave alone, shows the PC's own colours.
    for (int cga = 0; cga < 16; ++cga)
      shown_as[cga] = kCgaToFixed.colour[cga];
    colours = ColourMode::kPairs;  // each pair is made when first shown
  } else if (COLORS >= 16 && COLOR_PAIRS > 128) {
    for (int cga = 0; cga < 16; ++cga)
      shown_as[cga] = static_cast<short>(kCgaToAnsi[cga & 7] + (cga & 8));
    colours = ColourMode::kPairs;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    // With only 64 pairs, black on black (which the reader never shows) has pair 0, so that the
    // size notice, the surround and host cells stay in the terminal's own colours.
    int first = COLOR_PAIRS > 64 ? 1 : 0;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        int pair = first + bg * 8 + fg;
        if (pair > 0) init_pair(static_cast<short>(pair), kCgaToAnsi[fg], kCgaToAnsi[bg]);
      }
    }
    colours = ColourMode::kEight;
  }
}

void CellStyle(Byte attribute, attr_t& attrs, short& pair) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  attrs = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  switch (colours) {
    case ColourMode::kPairs:
      pair = static_cast<short>(1 + bg * 16 + fg);
      if (!pair_made[pair]) {
        init_pair(pair, shown_as[fg], shown_as[bg]);
        pair_made[pair] = true;
      }
      break;
    case ColourMode::kEight:
      pair = static_cast<short>((COLOR_PAIRS > 64 ? 1 : 0) + bg * 8 + (fg & 7));
      if ((fg & 8) != 0) attrs |= A_BOLD;
      break;
    case ColourMode::kNone:
      pair = 0;
      attrs = MonochromeStyle(attribute);
      break;
  }
}

attr_t MonochromeStyle(Byte attribute) {
  // The window's blue background is plain, so that the selected reference (black on light grey)
  // stands out of the text as reversed.
  attr_t attrs = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  if ((attribute & 0x70) == 0x70) attrs |= A_REVERSE;
  if ((attribute & 0x08) != 0) attrs |= A_BOLD;
  return attrs;
}

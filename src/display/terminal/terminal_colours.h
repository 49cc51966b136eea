// The PC's attributes in the colours the terminal has.
#pragma once

#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>

#include "base/pc_types.h"

// Chooses how attributes are shown from the colours the terminal has (after curses started):
// with 256 colours the PC's own palette, unless theme_colours keeps the terminal's sixteen.
void SetUpColours(bool theme_colours);

// The curses attributes and colour pair that show a PC attribute.
void CellStyle(Byte attribute, attr_t& attrs, short& pair);

// The curses attributes that show a PC attribute on a terminal without colours, the way a
// monochrome adapter shows it: a light grey background reversed, a bright foreground bold, bit 7
// blinking; any other background or foreground is plain.
attr_t MonochromeStyle(Byte attribute);

// --- The PC's sixteen colours in the fixed part of the 256-colour palette ---

// The sixteen colours as a VGA shows them (0xRRGGBB), in the CGA order.
inline constexpr int kVgaColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The colour (0xRRGGBB) of a palette index from 16 to 255: the 6x6x6 cube from 16, the grey
// ramp from 232. Terminal themes change only the indices below 16.
constexpr int FixedPaletteColour(int index) {
  constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    int grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
  }
  int cube = index - 16;
  return kCubeLevels[cube / 36] << 16 | kCubeLevels[cube / 6 % 6] << 8 | kCubeLevels[cube % 6];
}

// The index from 16 to 255 whose colour is nearest to an 0xRRGGBB colour (squared distance);
// on a tie the lower index.
constexpr short NearestFixedColour(int rgb) {
  short best = 16;
  int best_distance = -1;
  for (int index = 16; index <= 255; ++index) {
    int colour = FixedPaletteColour(index);
    int distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      int difference = (rgb >> shift & 0xFF) - (colour >> shift & 0xFF);
      distance += difference * difference;
    }
    if (best_distance < 0 || distance < best_distance) {
      best = static_cast<short>(index);
      best_distance = distance;
    }
  }
  return best;
}

struct FixedColours {
  short colour[16];
};

constexpr FixedColours NearestFixedColours() {
  FixedColours nearest{};
  for (int cga = 0; cga < 16; ++cga)
    nearest.colour[cga] = NearestFixedColour(kVgaColours[cga]);
  return nearest;
}

// Each CGA colour's palette index on a terminal with 256 colours.
inline constexpr FixedColours kCgaToFixed = NearestFixedColours();

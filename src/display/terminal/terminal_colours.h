// The PC's attributes in the colours the terminal has.
#pragma once

#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>

#include "database/help_types.h"

// Chooses how attributes are shown from the colours the terminal has (after curses started).
void SetUpColours();

// The curses attributes and colour pair that show a PC attribute.
void CellStyle(Byte attribute, attr_t& attrs, short& pair);

// The curses attributes that show a PC attribute on a terminal without colours, the way a
// monochrome adapter shows it: a light grey background reversed, a bright foreground bold, bit 7
// blinking; any other background or foreground is plain.
attr_t MonochromeStyle(Byte attribute);

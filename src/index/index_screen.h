// The index (i): the whole window listing every subsection that has text, its number and title,
// filtered as the user types, in the main window's frame and colours.
#pragma once

#include <cstdint>

#include "database/help_types.h"

// Shows the index of the open database's subsections (directory), with the frame's database
// title (title_field, title_length as the main frame draws them) and the list filtered by
// filter[0..filter_length) to begin with; current is selected while nothing is typed. Typing
// filters, Backspace takes a character back (Ctrl/Backspace all), the cursor keys move. Returns
// true with the subsection chosen by ENTER or a click, false on ESC. The caller draws the main
// window again either way.
bool RunIndex(const SubsectionDirectory& directory, const Byte* title_field, int title_length,
              std::int16_t current, const Byte* filter, int filter_length, std::int16_t& chosen);

// The viewer: the text area of the main window with its link cursor, paging and scrolling.
#pragma once

#include <cstdint>

#include "database/help_types.h"
#include "display/screen_service.h"

// Shows lines[1..line_count] in the window's text area with links[1..link_count] painted,
// handles the cursor and paging keys, and returns on ESC (command 0), ENTER (the selected
// link) or a function key (-1..-10 for F1..F10, -11 Shift/F7, -12 Ctrl/F7). top_line is written
// back on ENTER and the function keys; selected_link always holds the current selection.
void RunViewer(const TextLine* lines, std::int16_t line_count, const LinkEntry* links,
               std::int16_t link_count, const ScreenWindow& window, std::int16_t& top_line,
               std::int16_t& selected_link, CellAttribute text_attribute,
               CellAttribute link_attribute, CellAttribute selected_link_attribute,
               std::int16_t& command);

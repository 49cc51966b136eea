// The viewer: the text area of the main window with its link cursor, paging and scrolling.
#pragma once

#include <cstdint>

#include "database/help_types.h"
#include "display/screen_service.h"

// The window the reader shows its subsections in: the whole screen.
inline constexpr ScreenWindow kMainWindow{1, 1, 25, 80};

// The lines of text a window shows: its rows less the two frame lines and the title line.
constexpr int PageHeight(const ScreenWindow& window) {
  return window.bottom - window.top - 2;
}

// The top line of the page that shows line of a text of count lines in the main window, as a
// search shows what it found: the first page if the line is on it, else the page that begins with
// the line, but never past the last page.
constexpr std::int16_t TopLineShowing(int line, int count) {
  constexpr int h = PageHeight(kMainWindow);
  if (count <= h || line <= h) return 1;
  if (line + h - 1 <= count) return static_cast<std::int16_t>(line);
  return static_cast<std::int16_t>(count - (h - 1));  // the last page
}

// The bottom frame's key hints, " F1 - помощь ══ F10 - выход ", start this many columns right of
// the window's left edge; a click on " F1 - помощь " (the first 13 columns) or on "F10 - выход"
// (columns 17 to 27) acts as that key.
inline constexpr int kKeyHintOffset = 46;

// Has the next RunViewer show columns left..right of row in the match attribute (viewer/colours.h)
// once it has drawn the page, until the first key: the characters a text search found.
void MarkCellsOnce(std::int16_t row, std::int16_t left, std::int16_t right);

// The first line shown when the last RunViewer returned, whatever the key: the top line the
// reader ended on, which ESC does not write back.
std::int16_t LastShownTopLine();

// Shows lines[1..line_count] in the window's text area with links[1..link_count] painted,
// handles the cursor and paging keys (Space and b page too), and returns the Command
// (viewer/command.h) of ESC, ENTER (the selected link), a function key or a letter key beyond
// the DOS reader's (q as F10), or of a change of the database file read as a key. top_line is
// written back on every key but ESC; selected_link always holds the current selection. The mouse:
// the wheel is Up and Down, a click on a reference selects it and is ENTER, a click on a key hint
// is that key, any other click is a key the viewer ignores.
void RunViewer(const TextLine* lines, std::int16_t line_count, const LinkEntry* links,
               std::int16_t link_count, const ScreenWindow& window, std::int16_t& top_line,
               std::int16_t& selected_link, CellAttribute text_attribute,
               CellAttribute link_attribute, CellAttribute selected_link_attribute,
               std::int16_t& command);

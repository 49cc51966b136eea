// The reader's colours: the PC attributes of the main window's frame and title line, of the text
// and of its references. The reader, the HTML export and the export's tests all take them from
// here (the browser test reads this file), so that a colour changed here changes everywhere.
#pragma once

#include "display/screen_service.h"

inline constexpr CellAttribute kFrameAttribute = 0x17;
inline constexpr CellAttribute kFrameTitleAttribute = 0x2F;  // the database's title in the frame
inline constexpr CellAttribute kTitleLineAttribute = 0x79;   // the subsection's title
inline constexpr CellAttribute kTextAttribute = 0x17;
inline constexpr CellAttribute kLinkAttribute = 0x1E;
inline constexpr CellAttribute kSelectedLinkAttribute = 0x70;
// The characters a text search found, until the next key: yellow on red, apart from the text,
// the references, the selected one and the title line, and bold without reverse where a
// monochrome adapter shows it, where the selected reference and the title line are reversed.
inline constexpr CellAttribute kMatchAttribute = 0x4E;
// A notice in the bottom line of the frame (a rebuild of the database that failed): red on light
// grey, as the reader's message boxes.
inline constexpr CellAttribute kNoticeAttribute = 0x74;

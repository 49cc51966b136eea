// F2: the subsection on screen appended to the output text file.
#pragma once

#include <cstdint>

#include "database/help_types.h"

// Appends one block (heading, empty line, lines 1..line_count trimmed, the page-end line) to the
// file named by name (40 characters, blank padded), written at once. The first call of a run
// (open_flag 0) removes an old file or link of that name and creates the file exclusively;
// open_flag becomes 1. line_count is at most kMaxLines. Any failure ends the program with the
// I/O error report.
void WriteSubsectionToFile(std::int16_t& open_flag, const Byte* name, const Byte* centring_blanks,
                           const Byte* title, const TextLine* lines, std::int16_t line_count);

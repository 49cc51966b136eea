// Searching the references of the current subsection for a piece of their text.
#pragma once

#include <cstdint>

#include "database/help_types.h"

// command kNewSearchCode: ask for a pattern, then search forwards from the selected reference;
// kSearchOnCode: repeat forwards; kSearchBackCode: repeat backwards (viewer/command.h). A found
// reference becomes selected and top_line brings it into view; otherwise the not-found box is shown
// and nothing changes.
void SearchLinks(const TextLine* lines, std::int16_t line_count, const LinkEntry* links,
                 std::int16_t link_count, std::int16_t& top_line, std::int16_t& selected_link,
                 std::int16_t command);

// The remembered pattern as at the start of a run: blank.
void ResetSearchPattern();

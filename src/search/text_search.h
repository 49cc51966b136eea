// Searching the whole text of every subsection of the database: titles and lines, the
// additional-information block included, letters compared without case.
#pragma once

#include <cstdint>

#include "database/help_types.h"
#include "search/line_match.h"

// Where a text search found its pattern: line 0 is the title; column and length in characters.
struct TextMatch {
  std::int16_t subsection;
  std::int16_t line;
  std::int16_t column;
  std::int16_t length;
};

// command kTextSearchCode: ask for a pattern, then search forwards from the top line of the
// page; kTextSearchOnCode / kTextSearchBackCode: the last pattern again, forwards or backwards
// from the last match shown (viewer/command.h). Every subsection of directory is searched in
// number order from there, wrapping around, until the search comes back to where it started;
// a subsection whose stream cannot be read whole is skipped. On a match: true, with the match,
// the page's top line and the reference to select for showing it. Otherwise false: nothing
// to search (ESC, a blank pattern), or the not-found box has been shown.
bool SearchText(const SubsectionDirectory& directory, std::int16_t current, std::int16_t top_line,
                std::int16_t command, TextMatch& match, std::int16_t& match_top_line,
                std::int16_t& match_selected_link);

// The text search as at the start of a run: blank pattern, no match shown.
void ResetTextSearch();

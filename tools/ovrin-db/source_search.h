// ovrin-db search, refs and names on help sources: what they find is reported where it stands in
// the sources, as FILE:LINE:COL: and the source line (grep's form, which editors jump by), COL
// counting characters of the source line as the diagnostics do.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ovrin-db/source_format.h"

// Whether a file name is a help source's: it ends in ".ovh".
bool IsSourceFileName(const std::string& file);

// Whether operands[0 .. count) are all help sources (and count is at least 1).
bool NamesSources(const std::vector<std::string>& operands, std::size_t count);

// search on sources: every match of pattern (code page 866; small letters with ignore_case) in
// the titles and lines as stored, a line for each, or FILE:LINE:COUNT (the @section line) for each
// subsection with matches when count. Returns 0 found, 1 none, 2 a source not read or not UTF-8.
int SearchSources(const std::vector<std::string>& files, const std::string& pattern,
                  bool ignore_case, bool count, std::ostream& out, std::ostream& err);

// refs on sources: every reference to the section named target, or to the subsection numbered
// target, a line for each at its '['. Returns 0 found, 1 none, 2 an error (a source not read or
// not UTF-8, a target that is neither a section's name nor a number 1 to 4096).
int ListSourceRefs(const std::vector<std::string>& files, const std::string& target,
                   std::ostream& out, std::ostream& err);

// names on sources: "N<TAB>NAME<TAB>FILE:LINE<TAB>TITLE" for every subsection in number order,
// FILE:LINE its @section or @empty line. Returns 0, 1 when the sources have errors (reported on
// err, nothing listed), 2 when one could not be read.
int ListSourceNames(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

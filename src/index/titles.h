// The titles of the open database's subsections, for the index and for a TOPIC on the command
// line: read from the file once for each database opened, kept in number order, and compared
// with what the user typed letter by letter without case, as the text search compares.
#pragma once

#include <cstdint>

#include "database/help_types.h"

struct TitleEntry {
  std::int16_t subsection;
  std::int16_t length;    // characters of the title, the blanks at both its ends left out
  Byte text[kLineWidth];  // the title from its first character that is no blank, blank padded
};

struct TitleList {
  std::int16_t count;
  TitleEntry entries[kMaxSubsections + 1];  // entries[1] .. entries[count], by number
};

// The titles of every subsection of directory that has text and whose stream begins inside the
// open database, read at the first call for that database and kept.
const TitleList& DatabaseTitles(const SubsectionDirectory& directory);

// Reads those titles afresh into list: the characters before the stream's first FCh, at most 78,
// as the decoder keeps them.
void ReadTitles(const SubsectionDirectory& directory, TitleList& list);

// The first column of text[1..length] at which pattern[0..pattern_length) stands, letters
// compared without case; 0 when it stands nowhere (or pattern is empty).
int FindFolded(const Byte* text, int length, const Byte* pattern, int pattern_length);

// Whether an entry passes the index's filter: its title holds filter[0..length), letters without
// case, or, for a filter of digits alone, its number begins with them. An empty filter passes all.
bool PassesFilter(const TitleEntry& entry, const Byte* filter, int length);

enum class TitleMatch { kNone, kOne, kSeveral };

// The subsection whose title topic[0..length) names: a title equal to it, else one that begins
// with it, else one that holds it, letters without case; the first of these rules that exactly
// one title meets picks it (kOne, subsection set). kSeveral when titles hold it but no rule
// picks one, kNone when none holds it.
TitleMatch MatchTitle(const TitleList& list, const Byte* topic, int length,
                      std::int16_t& subsection);

// The TOPIC of the command line: which subsection of the open database it names.
#pragma once

#include <cstdint>

#include "database/help_types.h"

enum class TopicKind {
  kSubsection,  // one subsection, with a line of it or none
  kSeveral,     // several titles hold it: the index is shown, filtered by it
  kNoText,      // a number of a subsection without text
  kNone,        // no subsection
};

struct Topic {
  TopicKind kind;
  std::int16_t subsection;  // kSubsection, kNoText
  std::int16_t line;        // N:LINE's line (at least 1), else 0
  Byte filter[kLineWidth];  // kSeveral: the TOPIC in code page 866, blanks at the ends left out
  std::int16_t filter_length;
};

// For the bash completion of TOPIC (--list-titles): the titles of the database file named, or of
// the default one when file is null, one a line in UTF-8 on standard output, without the blanks
// at their ends. Returns the exit status: 0, or 1 without a word when it is no database.
int WriteTitleList(const char* file);

// Finds topic (UTF-8, as the command line has it) in the open database of directory: a number N
// from 1 to the directory's count, or N:LINE, names that subsection; anything else is a title
// (titles/MatchTitle), and a TOPIC of blanks alone is held by every title.
Topic FindTopic(const SubsectionDirectory& directory, const char* topic);

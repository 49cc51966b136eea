// The places the reader keeps between runs, for each database: the marks (m and a letter) and
// where the last run ended; and the text of the state file that holds them, read and written by
// plain routines over bytes. The text, one line each:
//   ovrin places 1
//   database <the database file's full name, bytes up to blank and '%' as %XX>
//   last <subsection> <top line> <selected link>
//   mark <letter> <subsection> <top line> <selected link>
// the lines of a database after its own, the most recently ended database first.
#pragma once

#include <cstdint>

#include "base/pc_types.h"

// A place in a database: subsection 0 is none.
struct Place {
  std::int16_t subsection;
  std::int16_t top_line;
  std::int16_t selected_link;
};

inline constexpr int kMarkCount = 52;  // a to z, A to Z

struct DatabasePlaces {
  Place last;
  Place marks[kMarkCount + 1];  // marks[1..52] by MarkNumber
};

inline constexpr int kIdentityCapacity = 1024;     // a longer name keeps no places
inline constexpr int kKeptDatabases = 32;          // the file forgets the least recent beyond these
inline constexpr int kStateCapacity = 160 * 1024;  // the longest text: 32 of the largest entries

// The mark of a letter, 1 to 52 (a to z, then A to Z); 0 for any other character.
int MarkNumber(Byte letter);

// The places of the database named identity[0..identity_length) in the state file's text
// text[0..length): every place none when the text is no state file or holds none for it. Lines
// that do not read as above, and places outside the database format's limits, are passed over.
void FindPlaces(const Byte* text, int length, const char* identity, int identity_length,
                DatabasePlaces& places);

// The state file's new text into out (at most capacity bytes): the places given for identity
// first, then the other databases of the old text as they read there, whole entries only, as
// many as fit in kKeptDatabases and capacity. Returns its length.
int WriteState(const Byte* old, int old_length, const char* identity, int identity_length,
               const DatabasePlaces& places, Byte* out, int capacity);

// The records shared by the whole reader: the database directory, the decoded subsection
// and its references. Positions, counts and numbers are 1-based; element 0 of the arrays
// indexed by them is unused.
#pragma once

#include <cstdint>

#include "base/pc_types.h"

inline constexpr int kMaxSubsections = 4096;
inline constexpr int kLineWidth = 78;
inline constexpr int kMaxLines = 218;
inline constexpr int kMaxLinks = 256;
inline constexpr int kMaxBlockLines = 16;
inline constexpr int kMaxBlockLinks = 16;

// Where a subsection's stream begins: record 1-based (0 = no text), position = bytes of that
// record before the first byte (2048 = the first byte of the next record).
struct DirectoryEntry {
  std::int16_t record;
  std::int16_t position;
};

struct SubsectionDirectory {
  std::int16_t count;                           // N as read from the header
  DirectoryEntry entries[kMaxSubsections + 1];  // entries[k] for subsection k; beyond N empty
};

// A line of text: 78 characters of code page 866, blank padded; character c is at [c - 1].
using TextLine = Byte[kLineWidth];

struct TextBuffer {
  TextLine title;
  std::int16_t count;             // number of lines
  TextLine lines[kMaxLines + 1];  // lines[1] .. lines[count]
};

struct LinkEntry {
  std::int16_t target;  // subsection number; 0 = no information
  std::int16_t length;  // characters of the highlighted chain
  std::int16_t line;    // line in the TextBuffer
  std::int16_t column;  // column of the chain's first character
};

struct LinkTable {
  std::int16_t count;
  LinkEntry entries[kMaxLinks + 1];  // entries[1] .. entries[count]
};

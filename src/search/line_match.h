// Matching a pattern in a line of text the way the reader's text search does: letters compared
// without case.
#pragma once

#include "database/help_types.h"

// The letter a character compares as: Latin A-Z as a-z, Cyrillic А-Я as а-я (code page 866);
// every other character as it is.
Byte FoldCase(Byte c);

// The other character that compares as c does (the capital of a small letter, the small letter
// of a capital), or c itself when there is none.
Byte OtherCase(Byte c);

// The first (forwards) or last (backwards) column j of a match of pattern[0..length) in the
// width characters of line, with from <= j < to; 0 when there is none. Both are folded alike.
int FindInLine(const Byte* line, int width, const Byte* pattern, int length, int from, int to,
               bool forwards);

// A pattern made ready to tell whether a line holds it anywhere, for a search that looks at
// every line of the database.
struct LinePattern {
  Byte text[kLineWidth];  // folded
  int length;             // 1 to 78
  // The characters that fold to its first and to its last: one of them is the folded one.
  Byte first_small, first_capital;
  Byte last_small, last_capital;
};

// pattern[0..length), length 1 to 78.
void PrepareLinePattern(const Byte* pattern, int length, LinePattern& prepared);

// Whether the line (78 characters) holds the pattern anywhere: FindInLine over the whole line,
// told sooner.
bool LineHoldsPattern(const Byte* line, const LinePattern& pattern);

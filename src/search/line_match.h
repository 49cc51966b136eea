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

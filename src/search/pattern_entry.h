// The box in which the search pattern is typed, with the history of the last eight patterns.
#pragma once

#include <cstdint>

#include "database/help_types.h"

inline constexpr int kPatternWidth = 74;
inline constexpr int kPatternHistorySize = 8;

// Edits pattern (74 characters, the proposal) in a box whose top row is top_row. Returns the
// text length on ENTER, which also stores the text in pattern and the history; 0 on ESC.
std::int16_t EnterPattern(Byte pattern[kPatternWidth], std::int16_t top_row);

// The same box with the text search's title; the history is the same one.
std::int16_t EnterTextPattern(Byte pattern[kPatternWidth], std::int16_t top_row);

// The history as at the start of a run: one blank entry.
void ResetPatternHistory();

// Scrolling a rectangle of the screen by one row, with one new line entering.
#pragma once

#include <cstdint>

#include "database/help_types.h"
#include "display/screen_service.h"

inline constexpr Byte kScrollTowardEnd = 0;    // rows move up, the line enters at the bottom
inline constexpr Byte kScrollTowardStart = 1;  // rows move down, the line enters at the top

// Moves rows top..bottom, columns left..right by one row in direction, cells and attributes
// together, and writes the first right - left + 1 characters of line into the free row in
// attribute. The cursor is hidden.
void ScrollTextArea(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                    const Byte* line, CellAttribute attribute, Byte direction);

// Helpers for character fields: fixed-length, blank-padded byte strings whose positions are
// counted from 1 (position i is field[i - 1]).
#pragma once

#include <cstdint>

#include "base/pc_types.h"

inline constexpr Byte kBlank = 0x20;

// Positions 1..n of field receive character; nothing happens when n < 1. Returns n.
std::int16_t FillChars(Byte character, Byte* field, std::int16_t n);

// Positions 1..n of destination receive those of source, first to last; nothing when n < 1.
std::int16_t CopyChars(const Byte* source, Byte* destination, std::int16_t n);

// The first of the positions first, first + step, ... (as many as (last - first + step) / step)
// whose character differs from character; 0 if there is none.
std::int16_t FindNotChar(const Byte* field, Byte character, std::int16_t first, std::int16_t last,
                         std::int16_t step);

// Forward copy of count bytes from source + source_offset to destination + destination_offset.
void MoveBytes(const Byte* source, std::uint16_t source_offset, Byte* destination,
               std::uint16_t destination_offset, std::uint16_t count);

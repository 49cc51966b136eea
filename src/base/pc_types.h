// The PC's scalar types, which every floor of the reader uses: the byte of a cell, of the code
// page and of the database file.
#pragma once

#include <cstdint>

using Byte = std::uint8_t;

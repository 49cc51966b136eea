#include "display/char_fields.h"

std::int16_t FillChars(Byte character, Byte* field, std::int16_t n) {
  for (int i = 1; i <= n; ++i)
    field[i - 1] = character;
  return n;
}

std::int16_t CopyChars(const Byte* source, Byte* destination, std::int16_t n) {
  for (int i = 1; i <= n; ++i)
    destination[i - 1] = source[i - 1];
  return n;
}

std::int16_t FindNotChar(const Byte* field, Byte character, std::int16_t first, std::int16_t last,
                         std::int16_t step) {
  if (step == 0) return 0;  // no position would ever be passed
  int count = (last - first + step) / step;
  int i = first;
  for (int k = 1; k <= count; ++k) {
    if (field[i - 1] != character) return static_cast<std::int16_t>(i);
    i += step;
  }
  return 0;
}

void MoveBytes(const Byte* source, std::uint16_t source_offset, Byte* destination,
               std::uint16_t destination_offset, std::uint16_t count) {
  for (unsigned k = 0; k < count; ++k)
    destination[destination_offset + k] = source[source_offset + k];
}

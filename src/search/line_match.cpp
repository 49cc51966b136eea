#include "search/line_match.h"

#include <algorithm>

namespace {

struct FoldTable {
  Byte to[256];
};

constexpr FoldTable MakeFoldTable() {
  FoldTable table{};
  for (int c = 0; c < 256; ++c)
    table.to[c] = static_cast<Byte>(c);
  for (int c = 'A'; c <= 'Z'; ++c)
    table.to[c] = static_cast<Byte>(c - 'A' + 'a');
  for (int c = 0x80; c <= 0x8F; ++c)  // А to П: а to п
    table.to[c] = static_cast<Byte>(c + 0x20);
  for (int c = 0x90; c <= 0x9F; ++c)  // Р to Я: р to я, after the pseudographics
    table.to[c] = static_cast<Byte>(c + 0x50);
  return table;
}

constexpr FoldTable kFold = MakeFoldTable();

}  // namespace

Byte FoldCase(Byte c) {
  return kFold.to[c];
}

Byte OtherCase(Byte c) {
  const Byte folded = kFold.to[c];
  for (int other = 0; other < 256; ++other) {
    if (other != c && kFold.to[other] == folded) return static_cast<Byte>(other);
  }
  return c;
}

int FindInLine(const Byte* line, int width, const Byte* pattern, int length, int from, int to,
               bool forwards) {
  const int first = std::max(from, 1);
  const int last = std::min(to - 1, width - length + 1);
  if (length <= 0 || first > last) return 0;
  for (int n = 0; n <= last - first; ++n) {
    const int j = forwards ? first + n : last - n;
    int k = 0;
    while (k < length && kFold.to[line[j - 1 + k]] == kFold.to[pattern[k]])
      ++k;
    if (k == length) return j;
  }
  return 0;
}

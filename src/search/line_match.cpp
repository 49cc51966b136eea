#include "search/line_match.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool MatchesAt(const Byte* line, const LinePattern& pattern) {
  for (int k = 0; k < pattern.length; ++k) {
    if (kFold.to[line[k]] != pattern.text[k]) return false;
  }
  return true;
}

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

void PrepareLinePattern(const Byte* pattern, int length, LinePattern& prepared) {
  prepared.length = std::clamp(length, 1, kLineWidth);
  for (int k = 0; k < prepared.length; ++k)
    prepared.text[k] = kFold.to[pattern[k]];
  prepared.first_small = prepared.text[0];
  prepared.first_capital = OtherCase(prepared.first_small);
  prepared.last_small = prepared.text[prepared.length - 1];
  prepared.last_capital = OtherCase(prepared.last_small);
}

bool LineHoldsPattern(const Byte* line, const LinePattern& pattern) {
  const int length = pattern.length;
#if defined(__SSE2__)
  // Sixteen columns at a time: only those whose character and the one the pattern's length on
  // are the pattern's first and last are compared whole. The last load ends with the line, the
  // columns it covers overlapping those before.
  constexpr int kLastLoad = kLineWidth - 16;
  if (length - 1 <= kLastLoad) {
    const int last_begin = kLineWidth - length;  // from 0
    const int last_at = kLastLoad - (length - 1);
    const __m128i first_small = _mm_set1_epi8(static_cast<char>(pattern.first_small));
    const __m128i first_capital = _mm_set1_epi8(static_cast<char>(pattern.first_capital));
    const __m128i last_small = _mm_set1_epi8(static_cast<char>(pattern.last_small));
    const __m128i last_capital = _mm_set1_epi8(static_cast<char>(pattern.last_capital));
    for (int from = 0;; from += 16) {
      const int at = std::min(from, last_at);
      const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
      const __m128i lasts =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at + length - 1));
      const __m128i both = _mm_and_si128(
          _mm_or_si128(_mm_cmpeq_epi8(firsts, first_small), _mm_cmpeq_epi8(firsts, first_capital)),
          _mm_or_si128(_mm_cmpeq_epi8(lasts, last_small), _mm_cmpeq_epi8(lasts, last_capital)));
      for (auto may = static_cast<unsigned>(_mm_movemask_epi8(both)); may != 0; may &= may - 1) {
        if (MatchesAt(line + at + __builtin_ctz(may), pattern)) return true;
      }
      if (at + 16 > last_begin) return false;
    }
  }
#endif
  for (int at = 0; at + length <= kLineWidth; ++at) {
    if (MatchesAt(line + at, pattern)) return true;
  }
  return false;
}

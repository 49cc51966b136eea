// What the parts of the source format share (source_parse.cpp, source_compile.cpp): the "did
// you mean" hint for a mistyped directive or subsection name. Private to those parts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ovrin-db/text_codes.h"

// Levenshtein distance between two texts, counted in characters.
inline int EditDistance(const std::string& a, const std::string& b) {
  const std::vector<DecodedCharacter> x = DecodeUtf8(a);
  const std::vector<DecodedCharacter> y = DecodeUtf8(b);
  std::vector<int> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j)
    row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= x.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= y.size(); ++j) {
      int above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1].code == y[j - 1].code ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

// Names longer than this neither get nor give a hint: comparing costs the product of the
// lengths, and so long a name is no slip of the hand.
inline constexpr int kMaxHintedLength = 64;

// The candidate nearest to word, if it is near enough to be a slip of the hand (about one
// character in three wrong); the first of equally near ones. Empty if none is.
template <typename Words>
std::string NearestWord(const std::string& word, const Words& candidates) {
  const int length = static_cast<int>(DecodeUtf8(word).size());
  const int limit = std::max(1, (length + 2) / 3);
  std::string best;
  int best_distance = limit + 1;
  if (length > kMaxHintedLength) return best;
  for (const auto& candidate : candidates) {
    // Surely longer than kMaxHintedLength characters (UTF-8 takes at most 4 bytes for one).
    if (std::string_view(candidate).size() > 4 * kMaxHintedLength) continue;
    int distance = EditDistance(word, candidate);
    if (distance > 0 && distance < best_distance && distance < length) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

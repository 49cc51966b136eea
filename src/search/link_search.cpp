#include "search/link_search.h"

#include <algorithm>

#include "display/char_fields.h"
#include "screens/message_boxes.h"
#include "search/pattern_entry.h"
#include "viewer/command.h"
#include "viewer/viewer.h"

namespace {

constexpr std::int16_t kBoxTopRow = 8;

// The pattern of the last search, kept for the whole run; blank at its start.
struct SearchPattern {
  Byte text[kPatternWidth];
};

constexpr SearchPattern BlankPattern() {
  SearchPattern pattern{};
  for (Byte& c : pattern.text)
    c = ' ';
  return pattern;
}

SearchPattern search_pattern = BlankPattern();

// Whether the first length characters of the pattern lie wholly inside the reference's chain.
// A chain said to reach past its line ends with the line.
bool ChainHolds(const TextLine& line, const LinkEntry& link, const Byte* pattern, int length) {
  if (length == 0) return true;
  if (link.column < 1 || link.column > kLineWidth) return false;
  int chain_length = std::min<int>(link.length, kLineWidth - link.column + 1);
  const Byte* chain = line + link.column - 1;
  for (int j = 1; j <= chain_length - length + 1; ++j) {
    if (std::equal(pattern, pattern + length, chain + j - 1)) return true;
  }
  return false;
}

}  // namespace

void SearchLinks(const TextLine* lines, std::int16_t line_count, const LinkEntry* links,
                 std::int16_t link_count, std::int16_t& top_line, std::int16_t& selected_link,
                 std::int16_t command) {
  if (command == kNewSearchCode && EnterPattern(search_pattern.text, kBoxTopRow) == 0) return;
  bool forwards = command == kNewSearchCode || command == kSearchOnCode;
  int step = forwards ? 1 : -1;
  int last = forwards ? link_count : 1;
  int length = FindNotChar(search_pattern.text, kBlank, kPatternWidth, 1, -1);
  // The selected reference itself is never examined, and the search does not wrap around.
  for (int k = selected_link + step; forwards ? k <= last : k >= last; k += step) {
    const LinkEntry& link = links[k];
    if (!ChainHolds(lines[link.line], link, search_pattern.text, length)) continue;
    selected_link = static_cast<std::int16_t>(k);
    top_line = TopLineShowing(link.line, line_count);
    return;
  }
  ShowNotFoundBox();
}

void ResetSearchPattern() {
  search_pattern = BlankPattern();
}

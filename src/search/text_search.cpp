#include "search/text_search.h"

#include <algorithm>
#include <cstring>

#include "database/database_file.h"
#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "display/char_fields.h"
#include "display/key_codes.h"
#include "display/platform.h"
#include "screens/message_boxes.h"
#include "search/pattern_entry.h"
#include "search/text_sweep.h"
#include "viewer/command.h"
#include "viewer/viewer.h"

namespace {

constexpr std::int16_t kBoxTopRow = 8;

// A position in a subsection's text, in the order the search goes: the title (line 0), then
// line after line, column after column.
constexpr int Position(int line, int column) {
  return line * (kLineWidth + 2) + column;
}
constexpr int kAfterAll = Position(kMaxLines + 1, 0);

// The pattern being searched for.
struct SearchPattern {
  const Byte* text;
  int length;
};

// The last pattern of a text search and the last match shown, kept for the whole run.
struct TextSearchState {
  Byte pattern[kPatternWidth];
  TextMatch last;  // subsection 0: none
};

// Before any search the pattern is blank, so that n and N, or ENTER on the untouched box, search
// nothing.
constexpr TextSearchState InitialState() {
  TextSearchState state{};
  for (Byte& c : state.pattern)
    c = kBlank;
  return state;
}

TextSearchState search = InitialState();

// The decoded text of the subsection being searched; the reader's own stays as it is.
struct SearchedText {
  RecordBuffer buffer;
  TextBuffer text;
  LinkTable links;
  int separator;
};

SearchedText searched;

// Keys pressed while the search works: ESC gives it up, and so does F10, which stays for the
// viewer to end the program with; any other key is not for the search and is dropped.
bool SearchGivenUp() {
  while (BiosKeyReady()) {
    const std::uint16_t key = BiosPeekKey();
    if (key == key::kF10) return true;
    BiosReadKey(false);
    if (key == key::kEsc) return true;
  }
  return false;
}

// The first (forwards) or last match in subsection text at a position from lo up to, not
// including, hi. Sets match and returns true when there is one.
bool FindInText(const TextBuffer& text, int separator, const SearchPattern& p, bool forwards,
                int lo, int hi, TextMatch& match) {
  const int count = text.count;
  for (int n = 0; n <= count; ++n) {
    const int line = forwards ? n : count - n;
    if (line != 0 && line == separator) continue;
    const int line_start = Position(line, 0);
    const int from = std::max(lo - line_start, 1);
    const int to = std::min(hi - line_start, kLineWidth + 1);
    if (from >= to) continue;
    const Byte* bytes = line == 0 ? text.title : text.lines[line];
    const int column = FindInLine(bytes, kLineWidth, p.text, p.length, from, to, forwards);
    if (column == 0) continue;
    match.line = static_cast<std::int16_t>(line);
    match.column = static_cast<std::int16_t>(column);
    match.length = static_cast<std::int16_t>(p.length);
    return true;
  }
  return false;
}

// Searches subsection number between positions lo and hi (see FindInText); only one whose text
// the sweep found holding the pattern is decoded, since only its stream can be read whole.
bool FindInSubsection(const SubsectionDirectory& directory, int number, const SearchPattern& p,
                      bool forwards, int lo, int hi, TextMatch& match) {
  if (!SweptHolds(number)) return false;
  const DirectoryEntry& entry = directory.entries[number];
  std::int16_t record = entry.record;
  DecodeSubsection(record, entry.position, searched.buffer, searched.text, searched.links);
  searched.separator = LastSeparatorLine();
  if (!FindInText(searched.text, searched.separator, p, forwards, lo, hi, match)) return false;
  match.subsection = static_cast<std::int16_t>(number);
  return true;
}

// Once round the database from subsection start at position at: forwards from it (included),
// or backwards from it (not included), back to it.
bool FindAround(const SubsectionDirectory& directory, int start, int at, const SearchPattern& p,
                bool forwards, TextMatch& match) {
  const int count = std::min<int>(directory.count, kMaxSubsections);
  if (forwards) {
    if (FindInSubsection(directory, start, p, true, at, kAfterAll, match)) return true;
  } else if (FindInSubsection(directory, start, p, false, 0, at, match)) {
    return true;
  }
  for (int n = 1; n < count; ++n) {
    const int number = forwards ? (start - 1 + n) % count + 1 : (start - 1 - n + count) % count + 1;
    if (FindInSubsection(directory, number, p, forwards, 0, kAfterAll, match)) return true;
  }
  if (forwards) return FindInSubsection(directory, start, p, true, 0, at, match);
  return FindInSubsection(directory, start, p, false, at, kAfterAll, match);
}

// The page and the reference a match is shown with: the page as the link search places it, the
// first reference that ends at or after the match, else the last one.
void PlaceMatch(const TextMatch& match, const TextBuffer& text, const LinkTable& links,
                std::int16_t& top_line, std::int16_t& selected_link) {
  const int line = match.line;
  top_line = TopLineShowing(line, text.count);
  selected_link = static_cast<std::int16_t>(std::max<int>(links.count, 1));
  for (int k = 1; k <= links.count; ++k) {
    const LinkEntry& link = links.entries[k];
    if (link.line > line || (link.line == line && link.column + link.length - 1 >= match.column)) {
      selected_link = static_cast<std::int16_t>(k);
      break;
    }
  }
}

}  // namespace

bool SearchText(const SubsectionDirectory& directory, std::int16_t current, std::int16_t top_line,
                std::int16_t command, TextMatch& match, std::int16_t& match_top_line,
                std::int16_t& match_selected_link) {
  const TextSearchState before = search;
  if (command == kTextSearchCode) {
    if (EnterTextPattern(search.pattern, kBoxTopRow) == 0) return false;
    search.last.subsection = 0;  // a new pattern starts from the page
  }
  const int length = FindNotChar(search.pattern, kBlank, kPatternWidth, 1, -1);
  if (length == 0) return false;
  const SearchPattern pattern{search.pattern, length};
  // Which subsections hold the pattern at all, in one pass over the file; given up with
  // nothing changed when the user asks.
  StartTextSweep(directory, search.pattern, length);
  while (StepTextSweep()) {
    if (SearchGivenUp()) {
      search = before;
      return false;
    }
  }

  const bool forwards = command != kTextSearchBackCode;
  int start = current;
  int at = Position(top_line, 1);
  const int count = std::min<int>(directory.count, kMaxSubsections);
  if (search.last.subsection >= 1 && search.last.subsection <= count) {
    start = search.last.subsection;
    at = Position(search.last.line, search.last.column) + (forwards ? 1 : 0);
  }
  if (start < 1 || start > count || !FindAround(directory, start, at, pattern, forwards, match)) {
    search.last.subsection = 0;
    ShowNotFoundBox();
    return false;
  }
  // The subsection found was the last one decoded.
  PlaceMatch(match, searched.text, searched.links, match_top_line, match_selected_link);
  search.last = match;
  return true;
}

void ResetTextSearch() {
  search = InitialState();
}

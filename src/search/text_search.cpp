#include "search/text_search.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "database/database_file.h"
#include "database/database_format.h"
#include "database/subsection_decoder.h"
#include "display/char_fields.h"
#include "screens/message_boxes.h"
#include "search/pattern_entry.h"
#include "viewer/command.h"
#include "viewer/viewer.h"

namespace {

constexpr std::int16_t kBoxTopRow = 8;

constexpr Byte kLinkData = 3;  // bytes after FBh: the target's two, the length's one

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

// A position in a subsection's text, in the order the search goes: the title (line 0), then
// line after line, column after column.
constexpr int Position(int line, int column) {
  return line * (kLineWidth + 2) + column;
}
constexpr int kAfterAll = Position(kMaxLines + 1, 0);

// The pattern being searched for, folded, and the longest piece of it without a blank, which
// every matching line holds as it is stored in the file.
struct FoldedPattern {
  Byte text[kPatternWidth];
  int length;
  const Byte* piece;
  int piece_length;
  // What a byte of a stream's lines means to the scan: 0 nothing to stop at, 1 a character that
  // may begin the piece, 2 the reference mark, 3 the end of the stream.
  Byte kind[256];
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

// Part of the database file, read far more than a record at a time: the scan reads every
// stream, and one read per record would cost more than the scan.
constexpr int kWindowBytes = 64 * 1024;
constexpr int kWindowMargin = 4096;  // a look ahead from a byte scanned rarely needs more

struct ReadWindow {
  Byte bytes[kWindowBytes];
  long long start;  // the file offset of bytes[0]
  int length;
  long long file_size;
};

ReadWindow window;

// The decoded text of the subsection being searched; the reader's own stays as it is.
struct SearchedText {
  RecordBuffer buffer;
  TextBuffer text;
  LinkTable links;
  int separator;
};

SearchedText searched;

void FoldPattern(const Byte* pattern, int length, FoldedPattern& folded) {
  folded.length = length;
  for (int k = 0; k < length; ++k)
    folded.text[k] = kFold.to[pattern[k]];
  folded.piece = folded.text;
  folded.piece_length = 0;
  for (int k = 0; k < length;) {
    if (folded.text[k] == kBlank) {
      ++k;
      continue;
    }
    int end = k;
    while (end < length && folded.text[end] != kBlank)
      ++end;
    if (end - k > folded.piece_length) {
      folded.piece = folded.text + k;
      folded.piece_length = end - k;
    }
    k = end;
  }
  std::memset(folded.kind, 0, sizeof folded.kind);
  for (int c = 0; c < 256; ++c) {
    // In the lines, F0h to FCh and FFh are codes; FDh and FEh are characters past a line's start.
    const bool character = c < kFirstBlankRun || c == kBlockMark || c == kCentreMark;
    if (character && kFold.to[c] == folded.piece[0]) folded.kind[c] = 1;
  }
  folded.kind[kLinkMark] = 2;
  folded.kind[kStreamEndCode] = 3;
}

// Makes the window hold offset and, short of the end of the file, more than want bytes from
// it on. False when offset lies at or past the end or the read fails.
bool WindowAt(long long offset, int want) {
  const long long end = window.start + window.length;
  if (offset >= window.start && offset < end && (end - offset > want || end == window.file_size)) {
    return true;
  }
  if (offset < 0 || offset >= window.file_size) return false;
  const int count = static_cast<int>(std::min<long long>(kWindowBytes, window.file_size - offset));
  const int got = ReadDatabaseBytes(offset, window.bytes, count);
  window.start = offset;
  window.length = std::max(got, 0);
  if (got >= 0 && got < count) window.file_size = offset + got;  // cut short since the search began
  return got > 0;
}

// Whether the piece follows at bytes[at] of a line, the references' marks skipped: 1 yes, 0 no,
// -1 when the bytes end before that is known.
int PieceAt(const FoldedPattern& p, const Byte* bytes, int at, int end) {
  int k = 0;
  while (k < p.piece_length) {
    if (at >= end) return -1;
    const Byte b = bytes[at];
    if (b == kLinkMark) {
      at += 1 + kLinkData;
      continue;
    }
    if (b >= kFirstBlankRun && b != kBlockMark && b != kCentreMark) return 0;
    if (kFold.to[b] != p.piece[k]) return 0;
    ++k;
    ++at;
  }
  return 1;
}

enum class Scan { kAbsent, kPresent, kDamaged };

// Reads the stream of entry as the decoder would, to its end, and tells whether the piece of the
// pattern occurs in its title or one of its lines. A stream that does not end inside whole
// records of the file, which the decoder could not read, is damaged.
Scan ScanStream(const DirectoryEntry& entry, const FoldedPattern& p) {
  if (entry.record < 1 || entry.position < 0 || entry.position > kRecordSize) {
    return Scan::kDamaged;
  }
  long long at = StreamOffset(entry.record, entry.position);
  bool present = false;
  // The title: only its first 78 characters are kept, and only FCh ends it.
  if (!WindowAt(at, kLineWidth)) return Scan::kDamaged;
  {
    const Byte* bytes = window.bytes + (at - window.start);
    const int left = static_cast<int>(window.start + window.length - at);
    const auto* end = static_cast<const Byte*>(std::memchr(bytes, kLineEndCode, left));
    const int title =
        std::min<int>(end != nullptr ? static_cast<int>(end - bytes) : left, kLineWidth);
    for (int j = 0; j + p.piece_length <= title && !present; ++j) {
      int k = 0;
      while (k < p.piece_length && kFold.to[bytes[j + k]] == p.piece[k])
        ++k;
      present = k == p.piece_length;
    }
  }
  for (;;) {
    if (!WindowAt(at, 1)) return Scan::kDamaged;
    const Byte* bytes = window.bytes + (at - window.start);
    const int left = static_cast<int>(window.start + window.length - at);
    const auto* end = static_cast<const Byte*>(std::memchr(bytes, kLineEndCode, left));
    if (end != nullptr) {
      at += end - bytes + 1;
      break;
    }
    at += left;
  }
  int skip = 0;  // data bytes of a reference still to come
  for (;;) {
    if (!WindowAt(at, kWindowMargin)) return Scan::kDamaged;
    const Byte* bytes = window.bytes;
    int i = static_cast<int>(at - window.start);
    const int end = window.length;
    const bool last = window.start + window.length == window.file_size;
    const int stop = last ? end : end - kWindowMargin;  // then read on from a fresh window
    if (skip > 0) {
      const int n = std::min(skip, end - i);
      i += n;
      skip -= n;
    }
    while (i < stop) {
      const Byte kind = p.kind[bytes[i]];
      if (kind == 0) {
        ++i;
      } else if (kind == 1) {
        if (!present && PieceAt(p, bytes, i, end) != 0) present = true;
        ++i;
      } else if (kind == 2) {
        i += 1 + kLinkData;
      } else {
        // The end: the decoder reads every record up to the one holding it, and each whole.
        const long long final_byte = window.start + i;
        const long long record = final_byte / kRecordSize + 1;
        if (record > INT16_MAX || record * kRecordSize > window.file_size) return Scan::kDamaged;
        return present ? Scan::kPresent : Scan::kAbsent;
      }
    }
    if (i > end) skip = i - end;
    at = window.start + std::min(i, end);
    if (last && i >= end) return Scan::kDamaged;  // the file ends before the stream
  }
}

// The first (forwards) or last match in subsection text at a position from lo up to, not
// including, hi. Sets match and returns true when there is one.
bool FindInText(const TextBuffer& text, int separator, const FoldedPattern& p, bool forwards,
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

// Searches subsection number between positions lo and hi (see FindInText); damaged ones and
// those without text have no match.
bool FindInSubsection(const SubsectionDirectory& directory, int number, const FoldedPattern& p,
                      bool forwards, int lo, int hi, TextMatch& match) {
  const DirectoryEntry& entry = directory.entries[number];
  if (entry.record == 0) return false;
  if (ScanStream(entry, p) != Scan::kPresent) return false;
  std::int16_t record = entry.record;
  DecodeSubsection(record, entry.position, searched.buffer, searched.text, searched.links);
  searched.separator = LastSeparatorLine();
  if (!FindInText(searched.text, searched.separator, p, forwards, lo, hi, match)) return false;
  match.subsection = static_cast<std::int16_t>(number);
  return true;
}

// Once round the database from subsection start at position at: forwards from it (included),
// or backwards from it (not included), back to it.
bool FindAround(const SubsectionDirectory& directory, int start, int at, const FoldedPattern& p,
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

Byte FoldCase(Byte c) {
  return kFold.to[c];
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

bool SearchText(const SubsectionDirectory& directory, std::int16_t current, std::int16_t top_line,
                std::int16_t command, TextMatch& match, std::int16_t& match_top_line,
                std::int16_t& match_selected_link) {
  if (command == kTextSearchCode) {
    if (EnterTextPattern(search.pattern, kBoxTopRow) == 0) return false;
    search.last.subsection = 0;  // a new pattern starts from the page
  }
  const int length = FindNotChar(search.pattern, kBlank, kPatternWidth, 1, -1);
  if (length == 0) return false;
  static FoldedPattern folded;
  FoldPattern(search.pattern, length, folded);

  const bool forwards = command != kTextSearchBackCode;
  int start = current;
  int at = Position(top_line, 1);
  const int count = std::min<int>(directory.count, kMaxSubsections);
  if (search.last.subsection >= 1 && search.last.subsection <= count) {
    start = search.last.subsection;
    at = Position(search.last.line, search.last.column) + (forwards ? 1 : 0);
  }
  window.start = 0;
  window.length = 0;  // the file is read afresh by every search
  window.file_size = DatabaseFileSize();
  if (start < 1 || start > count || !FindAround(directory, start, at, folded, forwards, match)) {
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

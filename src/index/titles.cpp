#include "index/titles.h"

#include <algorithm>
#include <cstring>

#include "database/database_file.h"
#include "database/database_format.h"
#include "display/char_fields.h"
#include "search/text_search.h"

namespace {

// Part of the file, read ahead. Streams mostly follow one another in number order, and reading
// on through the file costs far less than a read for each title; a title far from the last one
// read is read alone.
constexpr int kWindowBytes = 64 * 1024;
constexpr int kLoneRead = 256;

struct TitleWindow {
  Byte bytes[kWindowBytes];
  long long start;
  int length;
};

TitleWindow window;

TitleList titles;
std::uint32_t titles_opening;  // the database they are of; 0 = none read

// The title stored from offset: its first 78 characters before FCh; false when the file ends
// before the title does, so that the subsection could not be decoded.
bool ReadTitle(long long offset, long long file_size, TextLine title, int& length) {
  const long long end = window.start + window.length;
  const bool held =
      offset >= window.start && (offset + kLineWidth < end || (end == file_size && offset < end));
  if (!held) {
    const bool onward = offset >= window.start && offset - end < kWindowBytes;
    const int want = static_cast<int>(
        std::min<long long>(onward ? kWindowBytes : kLoneRead, file_size - offset));
    const int got = ReadDatabaseBytes(offset, window.bytes, want);
    window.start = offset;
    window.length = std::max(got, 0);
    if (got <= 0) return false;
  }
  const Byte* bytes = window.bytes + (offset - window.start);
  const int left =
      static_cast<int>(std::min<long long>(window.start + window.length - offset, kLineWidth + 1));
  const auto* stop = static_cast<const Byte*>(std::memchr(bytes, kLineEndCode, left));
  if (stop == nullptr && left <= kLineWidth) return false;  // the file ends inside the title
  length = stop != nullptr ? static_cast<int>(stop - bytes) : kLineWidth;
  std::memcpy(title, bytes, length);
  return true;
}

// Puts the title's characters into entry without the blanks at both ends.
void StoreTrimmed(const TextLine title, int length, TitleEntry& entry) {
  int first = 0;
  while (first < length && title[first] == kBlank)
    ++first;
  int last = length;
  while (last > first && title[last - 1] == kBlank)
    --last;
  FillChars(kBlank, entry.text, kLineWidth);
  std::memcpy(entry.text, title + first, last - first);
  entry.length = static_cast<std::int16_t>(last - first);
}

bool FoldedEqual(const Byte* a, const Byte* b, int length) {
  for (int k = 0; k < length; ++k) {
    if (FoldCase(a[k]) != FoldCase(b[k])) return false;
  }
  return true;
}

// Whether the decimal digits of number begin with digits[0..length).
bool NumberBeginsWith(int number, const Byte* digits, int length) {
  char text[8];
  int count = 0;
  for (int n = number; n > 0 && count < 8; n /= 10)
    text[count++] = static_cast<char>('0' + n % 10);
  if (length > count) return false;
  for (int k = 0; k < length; ++k) {
    if (digits[k] != text[count - 1 - k]) return false;
  }
  return true;
}

}  // namespace

const TitleList& DatabaseTitles(const SubsectionDirectory& directory) {
  if (titles_opening != DatabaseOpening()) {
    ReadTitles(directory, titles);
    titles_opening = DatabaseOpening();
  }
  return titles;
}

void ReadTitles(const SubsectionDirectory& directory, TitleList& list) {
  list.count = 0;
  window.start = 0;
  window.length = 0;
  const long long file_size = DatabaseFileSize();
  const int count = std::min<int>(directory.count, kMaxSubsections);
  for (int k = 1; k <= count; ++k) {
    const DirectoryEntry& entry = directory.entries[k];
    if (entry.record < 1 || entry.position < 0 || entry.position > kRecordSize) continue;
    const long long offset = StreamOffset(entry.record, entry.position);
    if (offset >= file_size) continue;
    TextLine title;
    int length = 0;
    if (!ReadTitle(offset, file_size, title, length)) continue;
    TitleEntry& stored = list.entries[++list.count];
    stored.subsection = static_cast<std::int16_t>(k);
    StoreTrimmed(title, length, stored);
  }
}

int FindFolded(const Byte* text, int length, const Byte* pattern, int pattern_length) {
  return FindInLine(text, length, pattern, pattern_length, 1, length + 1, true);
}

bool PassesFilter(const TitleEntry& entry, const Byte* filter, int length) {
  if (length <= 0) return true;
  if (FindFolded(entry.text, entry.length, filter, length) != 0) return true;
  for (int k = 0; k < length; ++k) {
    if (filter[k] < '0' || filter[k] > '9') return false;
  }
  return NumberBeginsWith(entry.subsection, filter, length);
}

TitleMatch MatchTitle(const TitleList& list, const Byte* topic, int length,
                      std::int16_t& subsection) {
  int equal = 0, beginning = 0, holding = 0;
  std::int16_t equal_one = 0, beginning_one = 0, holding_one = 0;
  for (int k = 1; k <= list.count; ++k) {
    const TitleEntry& entry = list.entries[k];
    if (FindFolded(entry.text, entry.length, topic, length) == 0) continue;
    ++holding;
    holding_one = entry.subsection;
    if (!FoldedEqual(entry.text, topic, length)) continue;
    ++beginning;
    beginning_one = entry.subsection;
    if (entry.length != length) continue;
    ++equal;
    equal_one = entry.subsection;
  }
  if (equal == 1) {
    subsection = equal_one;
  } else if (beginning == 1) {
    subsection = beginning_one;
  } else if (holding == 1) {
    subsection = holding_one;
  } else {
    return holding == 0 ? TitleMatch::kNone : TitleMatch::kSeveral;
  }
  return TitleMatch::kOne;
}

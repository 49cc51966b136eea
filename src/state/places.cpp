#include "state/places.h"

#include <algorithm>
#include <cstring>

#include "database/help_types.h"

namespace {

constexpr char kHeader[] = "ovrin places 1";
constexpr char kDatabaseWord[] = "database ";
constexpr char kLastWord[] = "last ";
constexpr char kMarkWord[] = "mark ";
constexpr char kHex[] = "0123456789ABCDEF";

// A line of the text: its bytes without the line end. Only lines that end count, so that a text
// cut short loses its last line rather than reading part of it.
struct Lines {
  const Byte* text;
  int length;
  int at;
};

bool NextLine(Lines& lines, const Byte*& line, int& count) {
  if (lines.at >= lines.length) return false;
  const auto* end = static_cast<const Byte*>(
      std::memchr(lines.text + lines.at, '\n', static_cast<std::size_t>(lines.length - lines.at)));
  if (end == nullptr) return false;
  line = lines.text + lines.at;
  count = static_cast<int>(end - line);
  lines.at += count + 1;
  return true;
}

bool StartsWith(const Byte* line, int count, const char* word, int& rest) {
  const int n = static_cast<int>(std::strlen(word));
  if (count < n || std::memcmp(line, word, n) != 0) return false;
  rest = n;
  return true;
}

int HexValue(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Escaped(Byte c) {
  return c <= ' ' || c == '%' || c == 0x7F;
}

// The name the line's bytes stand for, into name; false when they are no escaped name.
bool DecodeName(const Byte* bytes, int count, char* name, int& length) {
  length = 0;
  for (int k = 0; k < count; ++k) {
    Byte c = bytes[k];
    if (Escaped(c) && c != '%') return false;
    if (c == '%') {
      if (k + 2 >= count) return false;
      const int high = HexValue(bytes[k + 1]);
      const int low = HexValue(bytes[k + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<Byte>(high * 16 + low);
      k += 2;
    }
    if (length == kIdentityCapacity || c == '\0') return false;
    name[length++] = static_cast<char>(c);
  }
  return length > 0;
}

// Reads a number from 1 to limit at bytes[at], followed by a blank or the line's end.
bool ReadNumber(const Byte* bytes, int count, int& at, int limit, std::int16_t& value) {
  int n = 0;
  const int start = at;
  while (at < count && bytes[at] >= '0' && bytes[at] <= '9') {
    n = std::min(n * 10 + (bytes[at] - '0'), limit + 1);
    ++at;
  }
  if (at == start || n < 1 || n > limit) return false;
  if (at < count) {
    if (bytes[at] != ' ') return false;
    ++at;
  }
  value = static_cast<std::int16_t>(n);
  return true;
}

// The three numbers of a place, the rest of the line.
bool ReadPlace(const Byte* bytes, int count, int at, Place& place) {
  Place read{};
  if (!ReadNumber(bytes, count, at, kMaxSubsections, read.subsection)) return false;
  if (!ReadNumber(bytes, count, at, kMaxLines, read.top_line)) return false;
  if (!ReadNumber(bytes, count, at, kMaxLinks, read.selected_link)) return false;
  if (at != count || bytes[count - 1] == ' ') return false;
  place = read;
  return true;
}

// A last or mark line into places; false for any other line.
bool ReadPlaceLine(const Byte* line, int count, DatabasePlaces& places) {
  int rest = 0;
  if (StartsWith(line, count, kLastWord, rest)) return ReadPlace(line, count, rest, places.last);
  if (!StartsWith(line, count, kMarkWord, rest) || count < rest + 2 || line[rest + 1] != ' ') {
    return false;
  }
  const int mark = MarkNumber(line[rest]);
  return mark != 0 && ReadPlace(line, count, rest + 2, places.marks[mark]);
}

bool HasAny(const DatabasePlaces& places) {
  if (places.last.subsection != 0) return true;
  for (int k = 1; k <= kMarkCount; ++k) {
    if (places.marks[k].subsection != 0) return true;
  }
  return false;
}

// Text appended to a buffer that may run out: once it has, nothing more is added.
struct Output {
  Byte* bytes;
  int capacity;
  int length;
  bool full;
};

void Put(Output& out, const void* bytes, int count) {
  if (out.full || out.length + count > out.capacity) {
    out.full = true;
    return;
  }
  std::memcpy(out.bytes + out.length, bytes, count);
  out.length += count;
}

void PutText(Output& out, const char* text) {
  Put(out, text, static_cast<int>(std::strlen(text)));
}

void PutNumber(Output& out, int n) {
  char digits[8];
  int count = 0;
  do {
    digits[7 - count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 8);
  Put(out, digits + 8 - count, count);
}

void PutPlace(Output& out, const Place& place) {
  PutNumber(out, place.subsection);
  PutText(out, " ");
  PutNumber(out, place.top_line);
  PutText(out, " ");
  PutNumber(out, place.selected_link);
  PutText(out, "\n");
}

void PutName(Output& out, const char* name, int length) {
  for (int k = 0; k < length; ++k) {
    const auto c = static_cast<Byte>(name[k]);
    if (Escaped(c)) {
      const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      Put(out, escape, 3);
    } else {
      Put(out, &c, 1);
    }
  }
}

constexpr char kMarkLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
static_assert(sizeof kMarkLetters - 1 == kMarkCount);

// One database's entry, whole or not at all: false when it did not fit.
bool PutEntry(Output& out, const char* name, int length, const DatabasePlaces& places) {
  const int start = out.length;
  PutText(out, kDatabaseWord);
  PutName(out, name, length);
  PutText(out, "\n");
  if (places.last.subsection != 0) {
    PutText(out, kLastWord);
    PutPlace(out, places.last);
  }
  for (int k = 1; k <= kMarkCount; ++k) {
    if (places.marks[k].subsection == 0) continue;
    PutText(out, kMarkWord);
    Put(out, &kMarkLetters[k - 1], 1);
    PutText(out, " ");
    PutPlace(out, places.marks[k]);
  }
  if (!out.full) return true;
  out.length = start;
  return false;
}

// Whether out holds an entry of this name already: its database line after the header.
bool Holds(const Output& out, const char* name, int length) {
  Lines lines{out.bytes, out.length, 0};
  const Byte* line = nullptr;
  int count = 0;
  static char held[kIdentityCapacity];
  while (NextLine(lines, line, count)) {
    int rest = 0;
    int held_length = 0;
    if (StartsWith(line, count, kDatabaseWord, rest) &&
        DecodeName(line + rest, count - rest, held, held_length) && held_length == length &&
        std::memcmp(held, name, length) == 0) {
      return true;
    }
  }
  return false;
}

// Whether the text begins with the header line.
bool IsStateText(Lines& lines) {
  const Byte* line = nullptr;
  int count = 0;
  return NextLine(lines, line, count) && count == static_cast<int>(sizeof kHeader - 1) &&
         std::memcmp(line, kHeader, count) == 0;
}

}  // namespace

int MarkNumber(Byte letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 27;
  return 0;
}

void FindPlaces(const Byte* text, int length, const char* identity, int identity_length,
                DatabasePlaces& places) {
  places = DatabasePlaces{};
  Lines lines{text, length, 0};
  if (!IsStateText(lines)) return;
  static char name[kIdentityCapacity];
  const Byte* line = nullptr;
  int count = 0;
  bool ours = false;
  while (NextLine(lines, line, count)) {
    int rest = 0;
    if (StartsWith(line, count, kDatabaseWord, rest)) {
      if (ours) return;  // the first entry of the name is the one
      int name_length = 0;
      ours = DecodeName(line + rest, count - rest, name, name_length) &&
             name_length == identity_length && std::memcmp(name, identity, name_length) == 0;
    } else if (ours) {
      ReadPlaceLine(line, count, places);
    }
  }
}

int WriteState(const Byte* old, int old_length, const char* identity, int identity_length,
               const DatabasePlaces& places, Byte* out, int capacity) {
  Output output{out, capacity, 0, false};
  PutText(output, kHeader);
  PutText(output, "\n");
  if (output.full) return 0;
  int entries = 0;
  // A name that could not be read back is not written.
  const bool named = identity_length >= 1 && identity_length <= kIdentityCapacity &&
                     std::memchr(identity, '\0', identity_length) == nullptr;
  if (named && HasAny(places) && PutEntry(output, identity, identity_length, places)) ++entries;
  Lines lines{old, old_length, 0};
  if (!IsStateText(lines)) return output.length;
  // Each other database's entry is read whole, then written as it read.
  static char name[kIdentityCapacity];
  static DatabasePlaces other;
  int name_length = 0;
  bool in_entry = false;
  const auto end_entry = [&] {
    if (!in_entry || entries >= kKeptDatabases || !HasAny(other)) return;
    const bool ours =
        name_length == identity_length && std::memcmp(name, identity, name_length) == 0;
    if (ours || Holds(output, name, name_length)) return;
    output.full = false;
    if (PutEntry(output, name, name_length, other)) ++entries;
  };
  const Byte* line = nullptr;
  int count = 0;
  while (NextLine(lines, line, count)) {
    int rest = 0;
    if (StartsWith(line, count, kDatabaseWord, rest)) {
      end_entry();
      other = DatabasePlaces{};
      in_entry = DecodeName(line + rest, count - rest, name, name_length);
    } else if (in_entry) {
      ReadPlaceLine(line, count, other);
    }
  }
  end_entry();
  return output.length;
}

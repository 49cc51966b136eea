// Fuzz target: any bytes as the text of the state file (marks and last places). What is found
// for a database must lie within the format's limits; the text written from it must read back to
// the same places, stay within its capacity and databases, and be written again unchanged; and
// places given for a database must be what the new text then holds for it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/help_types.h"
#include "state/places.h"

namespace {

constexpr char kOurs[] = "/fuzz/a";
constexpr int kOursLength = sizeof kOurs - 1;

[[noreturn]] void Fail(const char* rule) {
  std::fprintf(stderr, "ovrin fuzz: state file text breaks a rule: %s\n", rule);
  std::abort();
}

void CheckPlace(const Place& place) {
  if (place.subsection == 0) {
    if (place.top_line != 0 || place.selected_link != 0) Fail("a place of none with a line");
    return;
  }
  if (place.subsection < 1 || place.subsection > kMaxSubsections) Fail("subsection out of range");
  if (place.top_line < 1 || place.top_line > kMaxLines) Fail("top line out of range");
  if (place.selected_link < 1 || place.selected_link > kMaxLinks) Fail("reference out of range");
}

DatabasePlaces Find(const Byte* text, int length) {
  DatabasePlaces places{};
  FindPlaces(text, length, kOurs, kOursLength, places);
  CheckPlace(places.last);
  for (int k = 1; k <= kMarkCount; ++k)
    CheckPlace(places.marks[k]);
  return places;
}

bool Same(const DatabasePlaces& a, const DatabasePlaces& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckText(const Byte* text, int length) {
  static constexpr char kHeader[] = "ovrin places 1\n";
  if (length < static_cast<int>(sizeof kHeader - 1) ||
      std::memcmp(text, kHeader, sizeof kHeader - 1) != 0) {
    Fail("a new text without its header");
  }
  if (text[length - 1] != '\n') Fail("a new text that does not end its last line");
  int entries = 0;
  for (int k = 0; k + 9 <= length; ++k) {
    if ((k == 0 || text[k - 1] == '\n') && std::memcmp(text + k, "database ", 9) == 0) ++entries;
  }
  if (entries > kKeptDatabases) Fail("more databases than are kept");
}

Byte written[kStateCapacity];
Byte again[kStateCapacity];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int length = static_cast<int>(std::min<std::size_t>(size, kStateCapacity));
  const DatabasePlaces found = Find(data, length);

  int n = WriteState(data, length, kOurs, kOursLength, found, written, kStateCapacity);
  if (n < 0 || n > kStateCapacity) Fail("a new text past its capacity");
  CheckText(written, n);
  if (!Same(Find(written, n), found)) Fail("the places do not read back");
  const int m = WriteState(written, n, kOurs, kOursLength, found, again, kStateCapacity);
  if (m != n || std::memcmp(written, again, n) != 0) Fail("a new text written again changes");

  // Places of our own, from the input's length, over whatever the text held.
  DatabasePlaces ours = found;
  const auto k = static_cast<std::int16_t>(size % kMaxSubsections + 1);
  ours.last = Place{k, static_cast<std::int16_t>(size % kMaxLines + 1), 1};
  ours.marks[size % kMarkCount + 1] = Place{k, 1, static_cast<std::int16_t>(k % kMaxLinks + 1)};
  n = WriteState(data, length, kOurs, kOursLength, ours, written, kStateCapacity);
  CheckText(written, n);
  if (!Same(Find(written, n), ours)) Fail("the places given are not what the new text holds");
  return 0;
}

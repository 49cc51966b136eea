// Fuzz target: terminal input through the key parser. The first byte gives how many sequences
// of the input join the table (up to 7, each a length byte and its bytes), with bit 3 that
// characters are typed in a single-byte set (Latin-1) instead of UTF-8, and with bit 4 that the
// Linux console's keys are bound; then come the bytes typed; FFh stands for the escape delay
// passing (and the longer delay of a mouse report begun). Every stretch between two delays is
// parsed twice, taking keys after each byte and after the whole stretch, and both must agree;
// once the delays have passed nothing may wait; and
// no more Esc keys come than ESC bytes that stood alone (last of the stretch, or before another
// ESC): ESC and any other byte is Alt with a key, never Esc. Mouse reports are given with their
// numbers in range, and count among what both ways must agree on.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/terminal/key_parser.h"

namespace {

// A table like the one curses gives for xterm, with keys the PC lacks among them.
constexpr const char* kEntry[] = {
    "\033OA",     "\033OB",    "\033OC",   "\033OD", "\033OH", "\033OF", "\033OP",  "\033[1;2B",
    "\033[18;2~", "\033[1;5D", "\033[23~", "\033Ox", "\033[<", "\177",   "\033[3~", "\033[5~"};

// What the parser gives: a key code, or a mouse report with its numbers above bit 16.
using Given = std::uint64_t;

bool InReportRange(int number) {
  return number >= 1 && number <= 9999;
}

// Takes what the parser gives; returns the step it stopped at.
KeyStep Drain(KeyParser& parser, std::vector<Given>& keys) {
  std::uint16_t key = 0;
  KeyStep step;
  while ((step = TakeKey(parser, key)) == KeyStep::kKey || step == KeyStep::kMouse) {
    if (step == KeyStep::kMouse) {
      const MouseReport& r = parser.report;
      if (r.button < 0 || r.button > 9999 || !InReportRange(r.column) || !InReportRange(r.row)) {
        std::abort();
      }
      keys.push_back(Given{1} << 16 | static_cast<Given>(r.button) << 17 |
                     static_cast<Given>(r.column) << 31 | static_cast<Given>(r.row) << 45 |
                     static_cast<Given>(r.release) << 59);
      continue;
    }
    if (key == 0) std::abort();
    keys.push_back(key);
  }
  if (parser.held_count < 0 || parser.held_count > kHeldKeyBytes) std::abort();
  if (step == KeyStep::kNone && parser.held_count != 0) std::abort();
  return step;
}

// Parses one stretch and lets the delay pass after it.
std::vector<Given> Parse(KeyParser& parser, const std::uint8_t* bytes, std::size_t size,
                         bool key_after_each_byte) {
  std::vector<Given> keys;
  for (std::size_t k = 0; k < size; ++k) {
    PutKeyByte(parser, bytes[k]);
    if (key_after_each_byte) Drain(parser, keys);
  }
  Drain(parser, keys);
  PassKeyDelay(parser);
  // Once the escape delay has passed only a mouse report begun may wait, and after its own
  // delay nothing.
  KeyStep step = Drain(parser, keys);
  if (step == KeyStep::kReportUnfinished) {
    PassReportDelay(parser);
    step = Drain(parser, keys);
  }
  if (step != KeyStep::kNone) std::abort();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto parser = std::make_unique<KeyParser>();
  static const auto table = std::make_unique<KeyParser>();
  ResetKeyParser(*table);
  std::uint16_t entry_key = 0x4700;
  for (const char* sequence : kEntry)
    BindKeySequence(*table, sequence, entry_key++, Binding::kAsGiven);
  std::size_t at = 0;
  if (size > 0 && (data[0] & 0x08) != 0) {
    char32_t latin1[256];
    for (int k = 0; k <= 0xFF; ++k)
      latin1[k] = static_cast<char32_t>(k);
    UseSingleByteCharacters(*table, latin1);
  }
  int added = size > 0 ? data[at++] % 8 : 0;
  for (; added > 0 && at < size; --added) {
    std::size_t length = data[at++] % (kMaxSequenceLength + 1);
    if (length > size - at) length = size - at;
    char sequence[kMaxSequenceLength + 1] = {};
    for (std::size_t k = 0; k < length; ++k)
      sequence[k] = static_cast<char>(data[at + k]);
    at += length;
    BindKeySequence(*table, sequence, static_cast<std::uint16_t>(0x3B00 + added),
                    added % 2 == 0 ? Binding::kAsGiven : Binding::kOverEntry);
  }
  BindFallbackKeys(*table);
  if (size > 0 && (data[0] & 0x10) != 0) BindLinuxConsoleKeys(*table);
  while (at <= size) {
    std::size_t end = at;
    while (end < size && data[end] != 0xFF)
      ++end;
    // Held bytes that find the store full are decided at once, so only a stretch that fits
    // must give the same keys both ways.
    *parser = *table;
    std::vector<Given> each = Parse(*parser, data + at, end - at, true);
    if (end - at <= static_cast<std::size_t>(kHeldKeyBytes)) {
      *parser = *table;
      if (Parse(*parser, data + at, end - at, false) != each) std::abort();
    }
    int lone_escapes = 0;
    for (std::size_t k = at; k < end; ++k) {
      if (data[k] == 0x1B && (k + 1 == end || data[k + 1] == 0x1B)) ++lone_escapes;
    }
    int escape_keys = 0;
    for (Given key : each) {
      if (key == 0x011B) ++escape_keys;
    }
    if (escape_keys > lone_escapes) std::abort();
    at = end + 1;
  }
  return 0;
}

#include "display/terminal/key_parser.h"

#include <algorithm>
#include <cstring>

#include "display/cp866.h"
#include "display/key_codes.h"
#include "display/terminal/key_translation.h"

namespace {

constexpr Byte kEscape = 0x1B;

struct Fallback {
  const char* sequence;
  std::uint16_t key;
};

// Shift/F7, Ctrl/F7 and Alt/F7 have no key of their own in terminal entries (F19 is Shift/F7 to
// xterm but Shift/F9 to the Linux console), so their sequences are bound even where the entry has
// them; so is xterm's Shift/Tab, which entries with a back tab of their own give another name.
constexpr Fallback kShiftedFunction[] = {
    {"\033[Z", key::kShiftTab},   {"\033[18;2~", key::kShiftF7},  // xterm
    {"\033[31~", key::kShiftF7},                                  // VT220, Linux console, rxvt
    {"\033[18;5~", key::kCtrlF7},                                 // xterm
    {"\033[18^", key::kCtrlF7},                                   // rxvt
    {"\033[18;3~", key::kAltF7},  // xterm's Alt/F7, F55 to curses: the text search
};

constexpr Fallback kFallbacks[] = {
    {"\033[1;5D", key::kCtrlLeft}, {"\033[1;5C", key::kCtrlRight},
    {"\033[1;5F", key::kCtrlEnd},  {"\033[1;5H", key::kCtrlHome},
    {"\033[1~", key::kHome},       {"\033[4~", key::kEnd},
    {"\033[7~", key::kHome},       {"\033[8~", key::kEnd},
    {"\033OH", key::kHome},        {"\033OF", key::kEnd},
    {"\033[H", key::kHome},        {"\033[F", key::kEnd},
    {"\033OP", key::F(1)},         {"\033OQ", key::F(2)},
    {"\033OR", key::F(3)},         {"\033OS", key::F(4)},
    {"\033[11~", key::F(1)},       {"\033[12~", key::F(2)},
    {"\033[13~", key::F(3)},       {"\033[14~", key::F(4)},
    {"\033[15~", key::F(5)},       {"\033[17~", key::F(6)},
    {"\033[18~", key::F(7)},       {"\033[19~", key::F(8)},
    {"\033[20~", key::F(9)},       {"\033[21~", key::F(10)},
    {"\033[A", key::kUp},          {"\033[B", key::kDown},
    {"\033[C", key::kRight},       {"\033[D", key::kLeft},
    {"\033OA", key::kUp},          {"\033OB", key::kDown},
    {"\033OC", key::kRight},       {"\033OD", key::kLeft},
    {"\033[2~", key::kIns},        {"\033[3~", key::kDel},
    {"\033[5~", key::kPgUp},       {"\033[6~", key::kPgDn},
    {"\033Ow", key::kHome},  // the keypad, Num Lock off
    {"\033Ox", key::kUp},          {"\033Oy", key::kPgUp},
    {"\033Ot", key::kLeft},        {"\033Ov", key::kRight},
    {"\033Oq", key::kEnd},         {"\033Or", key::kDown},
    {"\033Os", key::kPgDn},        {"\033Op", key::kIns},
    {"\033On", key::kDel},         {"\033OM", key::kEnter},  // keypad Enter
};

// Whether the first length bytes of a and b agree. Nearly all sequences begin alike (ESC [ or
// ESC O), so the last byte is compared first: it tells most of them apart at once.
bool SameStart(const Byte* a, const Byte* b, int length) {
  if (length == 0) return true;
  if (a[length - 1] != b[length - 1]) return false;
  for (int k = 0; k < length - 1; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

void DropHeld(KeyParser& parser, int count) {
  std::memmove(parser.held, parser.held + count,
               static_cast<std::size_t>(parser.held_count - count));
  parser.held_count -= count;
}

// The table's sequence that the held bytes from index from on begin with (the shortest, as curses
// reads them), or 0; longer: whether a sequence of the table may yet be completed by bytes to come.
int MatchSequence(const KeyParser& parser, int from, bool& longer) {
  const Byte* held = parser.held + from;
  const int count = parser.held_count - from;
  int found = 0;
  longer = false;
  for (int k = 1; k <= parser.count; ++k) {
    const KeySequence& sequence = parser.sequences[k];
    if (sequence.length > count) {
      longer = longer || SameStart(sequence.bytes, held, count);
    } else if (SameStart(sequence.bytes, held, sequence.length) &&
               (found == 0 || sequence.length < parser.sequences[found].length)) {
      found = k;
    }
  }
  return found;
}

// The bytes an escape sequence the table lacks takes from the front of the held bytes: ESC O
// and one byte, or ESC [ up to its final byte (40h to 7Eh); 0 if it has not ended yet.
int UnknownSequenceLength(const KeyParser& parser) {
  if (parser.held[1] == 'O') return parser.held_count >= 3 ? 3 : 0;
  for (int k = 3; k <= parser.held_count; ++k) {
    if (parser.held[k - 1] >= 0x40 && parser.held[k - 1] <= 0x7E) return k;
  }
  return 0;
}

constexpr int kMaxReportNumber = 9999;

// Whether the held bytes from index from on start a mouse report: ESC [ < or ESC [ M.
bool StartsMouseReport(const KeyParser& parser, int from = 0) {
  const Byte* held = parser.held + from;
  return parser.held_count - from >= 3 && held[0] == kEscape && held[1] == '[' &&
         (held[2] == '<' || held[2] == 'M');
}

enum class Report { kWhole, kUnfinished, kMalformed };

// The mouse report at the front of the held bytes: whole (its length in length, the report in
// parser.report), unfinished, or malformed (length: the bytes to drop, the whole report or the
// part before a byte that cannot be in one).
Report ReadMouseReport(KeyParser& parser, int& length) {
  const Byte* held = parser.held;
  if (held[2] == 'M') {  // three bytes follow, each its value plus 32
    if (parser.held_count < 6) return Report::kUnfinished;
    length = 6;
    parser.report = MouseReport{held[3] - 32, held[4] - 32, held[5] - 32, (held[3] & 3) == 3};
    bool valid = held[3] >= 32 && parser.report.column >= 1 && parser.report.row >= 1;
    return valid ? Report::kWhole : Report::kMalformed;
  }
  int numbers[3] = {0, 0, 0};
  int count = 1;
  bool malformed = false;  // then swallowed up to its final byte, as any unknown sequence
  for (int k = 3; k < parser.held_count; ++k) {
    const Byte byte = held[k];
    if (byte < 0x20 || byte > 0x7E) {
      length = k;  // a byte no escape sequence holds starts what follows
      return Report::kMalformed;
    }
    if (byte >= 0x40) {  // the final byte
      length = k + 1;
      if (malformed || count != 3 || (byte != 'M' && byte != 'm')) return Report::kMalformed;
      parser.report = MouseReport{numbers[0], numbers[1], numbers[2], byte == 'm'};
      return parser.report.column >= 1 && parser.report.row >= 1 ? Report::kWhole
                                                                 : Report::kMalformed;
    }
    if (byte >= '0' && byte <= '9') {
      numbers[count - 1] = std::min(numbers[count - 1] * 10 + (byte - '0'), kMaxReportNumber);
    } else if (byte == ';' && count < 3) {
      ++count;
    } else {
      malformed = true;
    }
  }
  return Report::kUnfinished;
}

// The typed character at the front of count bytes: how many bytes it takes (0 while it may yet
// be unfinished), the character kNotUtf8 where the bytes make none.
int TakeCharacter(const KeyParser& parser, const Byte* bytes, int count, bool now,
                  char32_t& character) {
  // The control bytes are the same in every character set.
  if (bytes[0] < 0x20 || bytes[0] == 0x7F) {
    character = bytes[0];
    return 1;
  }
  if (parser.single_byte) {
    character = parser.characters[bytes[0]] != 0 ? parser.characters[bytes[0]] : kNotUtf8;
    return 1;
  }
  if (!now && Utf8Unfinished(bytes, count)) return 0;
  return DecodeUtf8(bytes, count, character);
}

}  // namespace

void ResetKeyParser(KeyParser& parser) {
  parser.count = 0;
  parser.held_count = 0;
  parser.delay_passed = false;
  parser.report_delay_passed = false;
  parser.single_byte = false;
}

void UseSingleByteCharacters(KeyParser& parser, const char32_t characters[256]) {
  parser.single_byte = true;
  std::memcpy(parser.characters, characters, sizeof parser.characters);
}

bool BindKeySequence(KeyParser& parser, const char* sequence, std::uint16_t key, Binding binding) {
  const int length = static_cast<int>(std::strlen(sequence));
  if (length == 0 || length > kMaxSequenceLength) return false;
  const Byte* bytes = reinterpret_cast<const Byte*>(sequence);
  int same = 0;
  bool clash = false;
  for (int k = 1; k <= parser.count; ++k) {
    const KeySequence& other = parser.sequences[k];
    if (!SameStart(other.bytes, bytes, other.length < length ? other.length : length)) continue;
    if (other.length == length) {
      same = k;
    } else {
      clash = true;
    }
  }
  if (binding != Binding::kAsGiven && clash) return false;
  if (binding == Binding::kFallback && same != 0) return false;
  if (same == 0) {
    if (parser.count == kMaxKeySequences) return false;
    same = ++parser.count;
    std::memcpy(parser.sequences[same].bytes, bytes, static_cast<std::size_t>(length));
    parser.sequences[same].length = length;
  }
  parser.sequences[same].key = key;
  return true;
}

void BindFallbackKeys(KeyParser& parser) {
  for (const Fallback& fallback : kShiftedFunction)
    BindKeySequence(parser, fallback.sequence, fallback.key, Binding::kOverEntry);
  for (const Fallback& fallback : kFallbacks)
    BindKeySequence(parser, fallback.sequence, fallback.key, Binding::kFallback);
}

void BindLinuxConsoleKeys(KeyParser& parser) {
  BindKeySequence(parser, "\033[33~", key::kShiftF7, Binding::kOverEntry);
}

void PutKeyByte(KeyParser& parser, Byte byte) {
  if (parser.held_count == kHeldKeyBytes) return;
  parser.held[parser.held_count++] = byte;
  parser.delay_passed = false;
  parser.report_delay_passed = false;
}

void PassKeyDelay(KeyParser& parser) {
  parser.delay_passed = true;
}

void PassReportDelay(KeyParser& parser) {
  parser.delay_passed = true;
  parser.report_delay_passed = true;
}

KeyStep TakeKey(KeyParser& parser, std::uint16_t& key) {
  while (parser.held_count > 0) {
    // Full, the bytes cannot wait for more.
    const bool now = parser.delay_passed || parser.held_count == kHeldKeyBytes;
    const Byte* held = parser.held;
    // A sequence of the table ends at the first byte where one does, as curses reads them.
    bool longer = false;
    const int found = MatchSequence(parser, 0, longer);
    if (found != 0) {
      DropHeld(parser, parser.sequences[found].length);
      key = parser.sequences[found].key;
      if (key != 0) return KeyStep::kKey;
      continue;
    }
    if (longer && !now) return KeyStep::kUnfinished;
    // The mouse's reports, which the terminal platform leaves out of the table: no key starts as
    // they do, and a report's bytes must never become keys, even when its rest comes late (over
    // a slow line); only the longer delay of a report gives it up.
    if (StartsMouseReport(parser)) {
      int length = 0;
      const Report report = ReadMouseReport(parser, length);
      if (report == Report::kUnfinished) {
        if (!parser.report_delay_passed && parser.held_count < kHeldKeyBytes) {
          return KeyStep::kReportUnfinished;
        }
        DropHeld(parser, parser.held_count);
        continue;
      }
      DropHeld(parser, length);
      if (report == Report::kWhole) return KeyStep::kMouse;
      continue;
    }
    if (held[0] == kEscape) {
      // An escape sequence the table does not know must not act as ESC: it is swallowed.
      if (parser.held_count >= 2 && (held[1] == '[' || held[1] == 'O')) {
        int length = UnknownSequenceLength(parser);
        if (length == 0 && !now) return KeyStep::kUnfinished;
        DropHeld(parser, length != 0 ? length : parser.held_count);
        continue;
      }
      if (parser.held_count == 1 && !now) return KeyStep::kUnfinished;
      // Terminals that send Meta as ESC (rxvt-unicode) give Alt with a special key as ESC and the
      // key's sequence at once.
      if (held[1] == kEscape) {
        if (parser.held_count == 2 && !now) return KeyStep::kUnfinished;
        bool after_longer = false;
        const int after = MatchSequence(parser, 1, after_longer);
        if (after == 0 && after_longer && !now) return KeyStep::kUnfinished;
        if (after != 0) {
          DropHeld(parser, 1 + parser.sequences[after].length);
          key = key::AltOf(parser.sequences[after].key);
          if (key != 0) return KeyStep::kKey;
          continue;
        }
      }
      // ESC alone, or before another ESC that starts no key's sequence, is the Esc key.
      if (parser.held_count == 1 || held[1] == kEscape) {
        DropHeld(parser, 1);
        key = key::kEsc;
        return KeyStep::kKey;
      }
      // Any other byte at once after ESC is a key pressed with Alt, as terminals send it.
      char32_t character = 0;
      const int length = TakeCharacter(parser, held + 1, parser.held_count - 1, now, character);
      if (length == 0) return KeyStep::kUnfinished;
      DropHeld(parser, 1 + length);
      key = character == kNotUtf8 ? 0 : TranslateAltKey(static_cast<std::uint32_t>(character));
      if (key != 0) return KeyStep::kKey;
      continue;
    }
    char32_t character = 0;
    const int length = TakeCharacter(parser, held, parser.held_count, now, character);
    if (length == 0) return KeyStep::kUnfinished;
    DropHeld(parser, length);
    if (character == kNotUtf8) continue;
    key = TranslateKey(false, static_cast<std::uint32_t>(character));
    if (key != 0) return KeyStep::kKey;
  }
  return KeyStep::kNone;
}

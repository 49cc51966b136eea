#include "display/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/memory_platform.h"

namespace {

// Key sequences as curses has them from three terminal entries (0 = a key the PC lacks).
struct EntryKey {
  const char* sequence;
  std::uint16_t key;
};

const std::vector<EntryKey> kXterm = {
    {"\033OA", key::kUp}, {"\033OB", key::kDown},   {"\033OP", key::F(1)},
    {"\033[1;2B", 0},     {"\033[18;2~", 0},                        // F19 to curses
    {"\033[1;5D", 0},     {"\033[23~", 0},          {"\033Ox", 0},  // keypad 8, no PC key
    {"\033[<", 0},        {"\177", key::kBackspace}};
const std::vector<EntryKey> kLinux = {
    {"\033[[A", key::F(1)},
    {"\033[A", key::kUp},
    {"\033[1~", key::kHome},
    {"\032", 0},         // the suspend key
    {"\033\t", 0x0F00},  // back tab
    {"\033[33~", 0},     // F19
    {"\033[Z", 0}};      // an extended key of the entry, with no PC key
// Find and Select, with the keys the key translation gives them.
const std::vector<EntryKey> kVt220 = {{"\010", key::kBackspace},
                                      {"\033[1~", key::kHome},
                                      {"\033[4~", key::kEnd},
                                      {"\033[A", key::kUp}};

enum class Entry { kXterm, kLinux, kVt220 };

// The table as the terminal platform builds it: the entry, Ctrl/Left as its kLFT5, then the
// fallbacks, and the Linux console's own.
void BuildTable(KeyParser& parser, Entry entry) {
  ResetKeyParser(parser);
  const std::vector<EntryKey>& keys = entry == Entry::kXterm   ? kXterm
                                      : entry == Entry::kLinux ? kLinux
                                                               : kVt220;
  for (const EntryKey& k : keys)
    ASSERT_TRUE(BindKeySequence(parser, k.sequence, k.key, Binding::kAsGiven));
  if (entry == Entry::kXterm) BindKeySequence(parser, "\033[1;5D", 0x7300, Binding::kOverEntry);
  BindFallbackKeys(parser);
  if (entry == Entry::kLinux) BindLinuxConsoleKeys(parser);
}

// Feeds one burst byte by byte, taking the keys as they come, as the terminal platform does.
void Feed(KeyParser& parser, const std::string& burst, std::vector<std::uint16_t>& keys) {
  for (char c : burst) {
    PutKeyByte(parser, static_cast<Byte>(c));
    std::uint16_t key = 0;
    while (TakeKey(parser, key) == KeyStep::kKey)
      keys.push_back(key);
  }
}

void PassDelay(KeyParser& parser, std::vector<std::uint16_t>& keys) {
  PassKeyDelay(parser);
  std::uint16_t key = 0;
  KeyStep step;
  while ((step = TakeKey(parser, key)) == KeyStep::kKey)
    keys.push_back(key);
  EXPECT_EQ(step, KeyStep::kNone);  // once the delay has passed nothing waits
}

struct ParseCase {
  const char* name;
  Entry entry;
  std::vector<std::string> bursts;  // the escape delay passes after each
  std::vector<std::uint16_t> keys;
};

const std::uint16_t kEsc = key::kEsc;

const ParseCase kParseCases[] = {
    {"the entry's Up", Entry::kXterm, {"\033OA"}, {key::kUp}},
    {"a fallback Up", Entry::kXterm, {"\033[A"}, {key::kUp}},
    {"ESC alone, after the delay", Entry::kXterm, {"\033"}, {kEsc}},
    // Meta sent as ESC (rxvt-unicode): ESC and a whole key's sequence at once is Alt with it.
    {"ESC then Down in one burst is Alt/Down, which the PC lacks",
     Entry::kXterm,
     {"\033\033[Bb"},
     {0x3062}},
    {"ESC then F7 in one burst is Alt/F7", Entry::kXterm, {"\033\033[18~"}, {key::kAltF7}},
    {"ESC then F1 and F10 in one burst",
     Entry::kXterm,
     {"\033\033OP\033\033[21~"},
     {0x6800, 0x7100}},
    {"ESC, the delay, then Down are two keys",
     Entry::kXterm,
     {"\033", "\033[B"},
     {kEsc, key::kDown}},
    {"ESC then a key's sequence cut off by the delay",
     Entry::kXterm,
     {"\033\033[1", "b"},
     {kEsc, 0x3062}},
    {"ESC then an unknown sequence", Entry::kXterm, {"\033\033[1;9Xb"}, {kEsc, 0x3062}},
    {"ESC ESC", Entry::kXterm, {"\033\033"}, {kEsc, kEsc}},
    {"ESC ESC ESC", Entry::kXterm, {"\033\033\033"}, {kEsc, kEsc, kEsc}},
    {"the second ESC of two starts afresh", Entry::kXterm, {"\033\033x"}, {kEsc, 0x2D00}},
    {"ESC then a letter is Alt with it", Entry::kXterm, {"\033x"}, {0x2D00}},
    {"ESC then a capital is Alt with its key", Entry::kXterm, {"\033X"}, {0x2D00}},
    {"ESC then a digit is Alt with it", Entry::kXterm, {"\0331\033="}, {0x7800, 0x8300}},
    {"ESC then a shifted digit is Alt with its key", Entry::kXterm, {"\033!"}, {0x7800}},
    {"ESC then a Cyrillic letter is Alt with its key", Entry::kXterm, {"\033ч"}, {0x2D00}},
    {"Alt with a key the standard read has no Alt code for",
     Entry::kXterm,
     {"\033ж\033;\033\r\033\177\033 b"},
     {0x3062}},
    {"ESC and a letter apart are two keys", Entry::kXterm, {"\033", "x"}, {kEsc, 0x2D78}},
    {"an unknown CSI sequence is swallowed", Entry::kXterm, {"\033[1;9Xb"}, {0x3062}},
    {"an unknown SS3 sequence is swallowed", Entry::kXterm, {"\033Ozb"}, {0x3062}},
    {"an unknown SS3 sequence takes one byte whatever it is", Entry::kXterm, {"\033O1b"}, {0x3062}},
    {"ESC [ cut off by the delay", Entry::kXterm, {"\033[", "b"}, {0x3062}},
    {"ESC O cut off by the delay", Entry::kXterm, {"\033O", "b"}, {0x3062}},
    {"a known start cut off by the delay", Entry::kXterm, {"\033[1;5", "b"}, {0x3062}},
    {"ESC [ [ ends an unknown sequence at the second [", Entry::kXterm, {"\033[[A"}, {0x1E41}},
    {"the entry's own key the PC lacks gives nothing", Entry::kXterm, {"\033[23~b"}, {0x3062}},
    {"a prefix of a report is the entry's key, the rest typed",
     Entry::kXterm,
     {"\033[<0"},
     {0x0B30}},
    {"the modified key over the entry's", Entry::kXterm, {"\033[1;5D"}, {key::kCtrlLeft}},
    {"Shift/F7 over the entry's F19", Entry::kXterm, {"\033[18;2~"}, {key::kShiftF7}},
    {"Ctrl/F7 as a fallback", Entry::kXterm, {"\033[18;5~"}, {key::kCtrlF7}},
    {"Alt/F7 as xterm sends it", Entry::kXterm, {"\033[18;3~"}, {0x6E00}},
    {"a fallback the entry gives no key stays none", Entry::kXterm, {"\033Ox"}, {}},
    {"Backspace from the entry", Entry::kXterm, {"\177"}, {key::kBackspace}},
    {"BS is Ctrl/Backspace where the entry has DEL",
     Entry::kXterm,
     {"\010"},
     {key::kCtrlBackspace}},
    {"typed ahead, with a key among them",
     Entry::kXterm,
     {"aж\033OAb"},
     {0x1E61, 0x00A6, key::kUp, 0x3062}},
    {"two keys in one burst", Entry::kXterm, {"\033OA\033OB"}, {key::kUp, key::kDown}},
    {"a character the code page lacks", Entry::kXterm, {"€b"}, {0x3062}},
    {"a lead byte cut off by the delay", Entry::kXterm, {"\xD0", "\xB6", "b"}, {0x3062}},
    {"malformed UTF-8",
     Entry::kXterm,
     {"\xFF\xC1\xBF"
      "b"},
     {0x3062}},
    {"NUL is Ctrl/2", Entry::kXterm, {std::string(1, '\0') + "b"}, {0x0300, 0x3062}},
    {"the control bytes beside the letters",
     Entry::kXterm,
     {"\034\035\036\037"},
     {0x2B1C, 0x1B1D, 0x071E, 0x0C1F}},
    {"Shift/Tab as a fallback", Entry::kVt220, {"\033[Z"}, {0x0F00}},
    {"Shift/Tab over an entry's key of another name", Entry::kLinux, {"\033[Z"}, {0x0F00}},
    {"the Linux console's F1", Entry::kLinux, {"\033[[A"}, {key::F(1)}},
    {"the Linux console's suspend key gives nothing", Entry::kLinux, {"\032b"}, {0x3062}},
    {"the Linux console's back tab is its key, not Alt/Tab", Entry::kLinux, {"\033\t"}, {0x0F00}},
    {"the Linux console's Shift/F7 of console-setup", Entry::kLinux, {"\033[33~"}, {key::kShiftF7}},
    {"ESC [33~ elsewhere is F19, no key", Entry::kXterm, {"\033[33~b"}, {0x3062}},
    {"Ctrl/Z elsewhere", Entry::kXterm, {"\032"}, {0x2C1A}},
    {"the VT220's Backspace is BS", Entry::kVt220, {"\010"}, {key::kBackspace}},
    {"the VT220's Find and Select are Home and End",
     Entry::kVt220,
     {"\033[1~\033[4~"},
     {key::kHome, key::kEnd}},
    {"the Linux console's Home", Entry::kLinux, {"\033[1~"}, {key::kHome}},
};

class KeyParserTest : public testing::TestWithParam<ParseCase> {};

TEST_P(KeyParserTest, GivesThePcKeys) {
  const ParseCase& c = GetParam();
  static KeyParser parser;
  BuildTable(parser, c.entry);
  std::vector<std::uint16_t> keys;
  for (const std::string& burst : c.bursts) {
    Feed(parser, burst, keys);
    PassDelay(parser, keys);
  }
  EXPECT_EQ(keys, c.keys) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Bursts, KeyParserTest, testing::ValuesIn(kParseCases));

// xterm's entry has Alt/F7 as F55, a key the PC lacks: the PC's Alt/F7 goes over it.
TEST(KeyParserAltF7Test, GoesOverTheEntrysF55) {
  static KeyParser parser;
  ResetKeyParser(parser);
  ASSERT_TRUE(BindKeySequence(parser, "\033[18;3~", 0, Binding::kAsGiven));
  BindFallbackKeys(parser);
  std::vector<std::uint16_t> keys;
  Feed(parser, "\033[18;3~", keys);
  PassDelay(parser, keys);
  EXPECT_EQ(keys, std::vector<std::uint16_t>({0x6E00}));
}

TEST(KeyParserWaitTest, WaitsForTheDelayOnlyWhereMoreBytesCouldFollow) {
  struct WaitCase {
    const char* held;
    KeyStep step;
  };
  const WaitCase cases[] = {
      {"\033", KeyStep::kUnfinished},         {"\033[", KeyStep::kUnfinished},
      {"\033[1;5", KeyStep::kUnfinished},     {"\033[9", KeyStep::kUnfinished},
      {"\033O", KeyStep::kUnfinished},        {"\xD0", KeyStep::kUnfinished},
      {"\xE2\x95", KeyStep::kUnfinished},     {"", KeyStep::kNone},
      {"\033\xD1", KeyStep::kUnfinished},     {"\033x", KeyStep::kKey},
      {"\033\033", KeyStep::kUnfinished},     {"\033\033[1", KeyStep::kUnfinished},
      {"\033[M", KeyStep::kReportUnfinished}, {"\033[M !", KeyStep::kReportUnfinished},
  };
  static KeyParser parser;
  for (const WaitCase& c : cases) {
    BuildTable(parser, Entry::kXterm);
    for (const char* b = c.held; *b != '\0'; ++b)
      PutKeyByte(parser, static_cast<Byte>(*b));
    std::uint16_t key = 0;
    EXPECT_EQ(TakeKey(parser, key), c.step) << testing::PrintToString(std::string(c.held));
  }
}

TEST(KeyParserWaitTest, ABurstLongerThanTheBytesHeldIsDecidedWithoutTheDelay) {
  static KeyParser parser;
  BuildTable(parser, Entry::kXterm);
  std::vector<std::uint16_t> keys;
  Feed(parser, "\033[" + std::string(kHeldKeyBytes - 2, '1'), keys);
  Feed(parser, "b", keys);
  EXPECT_EQ(keys, std::vector<std::uint16_t>({0x3062}));
}

struct BindCase {
  const char* name;
  const char* sequence;
  Binding binding;
  bool bound;
  std::uint16_t key;  // what ESC [ A gives afterwards
};

// On a table holding ESC [ A (Up) and ESC [ 2 ~ (Ins).
const BindCase kBindCases[] = {
    {"a new sequence as fallback", "\033[Z", Binding::kFallback, true, key::kUp},
    {"the same sequence as fallback", "\033[A", Binding::kFallback, false, key::kUp},
    {"the same sequence over the entry", "\033[A", Binding::kOverEntry, true, key::kRight},
    {"a longer clashing one over the entry", "\033[AB", Binding::kOverEntry, false, key::kUp},
    {"a shorter clashing one over the entry", "\033[", Binding::kOverEntry, false, key::kUp},
    {"a shorter clashing one as fallback", "\033[2", Binding::kFallback, false, key::kUp},
    {"a clashing one as given", "\033[", Binding::kAsGiven, true, key::kRight},
    {"the empty sequence", "", Binding::kAsGiven, false, key::kUp},
    {"too long", "\033[11111111111111111~", Binding::kAsGiven, false, key::kUp},
};

class BindKeySequenceTest : public testing::TestWithParam<BindCase> {};

TEST_P(BindKeySequenceTest, BindsUnlessItClashes) {
  const BindCase& c = GetParam();
  static KeyParser parser;
  ResetKeyParser(parser);
  BindKeySequence(parser, "\033[A", key::kUp, Binding::kAsGiven);
  BindKeySequence(parser, "\033[2~", 0x5200, Binding::kAsGiven);
  EXPECT_EQ(BindKeySequence(parser, c.sequence, key::kRight, c.binding), c.bound) << c.name;
  for (const char* b = "\033[A"; *b != '\0'; ++b)
    PutKeyByte(parser, static_cast<Byte>(*b));
  PassKeyDelay(parser);
  std::uint16_t key = 0;
  EXPECT_EQ(TakeKey(parser, key), KeyStep::kKey) << c.name;
  EXPECT_EQ(key, c.key) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Bindings, BindKeySequenceTest, testing::ValuesIn(kBindCases));

TEST(BindKeySequenceTest, AFullTableBindsNoMore) {
  static KeyParser parser;
  ResetKeyParser(parser);
  char sequence[8];
  for (int k = 1; k <= kMaxKeySequences; ++k) {
    std::snprintf(sequence, sizeof sequence, "\033[%d~", k);
    ASSERT_TRUE(BindKeySequence(parser, sequence, key::kUp, Binding::kAsGiven));
  }
  EXPECT_FALSE(BindKeySequence(parser, "\033[Z", key::kUp, Binding::kAsGiven));
  EXPECT_TRUE(BindKeySequence(parser, "\033[7~", key::kDown, Binding::kAsGiven));  // replaced
}

}  // namespace

// In a single-byte locale (KOI8-R here) each byte is a character of its own, as the locale's
// table says; a byte the table lacks types nothing. Alt and the control bytes are the same as
// in UTF-8.
TEST(KeyParser, TakesSingleByteCharactersFromTheLocaleTable) {
  static KeyParser parser;
  BuildTable(parser, Entry::kXterm);
  char32_t koi8[256] = {};
  koi8['b'] = U'b';
  koi8[0xE6] = U'Ф';
  koi8[0xC6] = U'ф';
  UseSingleByteCharacters(parser, koi8);
  std::vector<std::uint16_t> keys;
  Feed(parser, "\xE6\xC6\xD0\xB6\033OAb\033b" + std::string(1, '\0'), keys);
  PassDelay(parser, keys);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x0094, 0x00E4, key::kUp, 0x3062, 0x3000, 0x0300}));
}

// Among the bursts of ParseWithReports: the longer delay of a mouse report passes.
constexpr char kReportDelayPasses[] = "(the report delay)";

// The mouse's reports, in both of xterm's forms, among keys: what the parser gives, in order,
// as "key XXXX" and "mouse BUTTON COLUMN ROW press|release". The table holds the fallbacks only:
// the terminal platform leaves the entry's mouse report out of it.
std::vector<std::string> ParseWithReports(const std::vector<std::string>& bursts) {
  static KeyParser parser;
  ResetKeyParser(parser);
  BindFallbackKeys(parser);
  std::vector<std::string> given;
  auto take = [&] {
    std::uint16_t key = 0;
    for (KeyStep step; (step = TakeKey(parser, key)) == KeyStep::kKey || step == KeyStep::kMouse;) {
      char text[64];
      const MouseReport& r = parser.report;
      if (step == KeyStep::kKey) {
        std::snprintf(text, sizeof text, "key %04X", key);
      } else {
        std::snprintf(text, sizeof text, "mouse %d %d %d %s", r.button, r.column, r.row,
                      r.release ? "release" : "press");
      }
      given.push_back(text);
    }
  };
  for (const std::string& burst : bursts) {
    if (burst == kReportDelayPasses) {
      PassReportDelay(parser);
      take();
      continue;
    }
    for (char c : burst) {
      PutKeyByte(parser, static_cast<Byte>(c));
      take();
    }
    PassKeyDelay(parser);
    take();
  }
  return given;
}

TEST(KeyParserMouseTest, GivesWholeReportsAndNeverKeysFromTheirBytes) {
  struct ReportCase {
    const char* name;
    std::vector<std::string> bursts;  // the escape delay passes after each
    std::vector<std::string> given;
  };
  const ReportCase cases[] = {
      {"SGR press", {"\033[<0;12;5M"}, {"mouse 0 12 5 press"}},
      {"SGR release", {"\033[<0;12;5m"}, {"mouse 0 12 5 release"}},
      {"SGR wheel among keys", {"a\033[<65;1;1Mb"}, {"key 1E61", "mouse 65 1 1 press", "key 3062"}},
      {"SGR numbers too large are held at 9999", {"\033[<0;99999;5M"}, {"mouse 0 9999 5 press"}},
      {"X10 press", {"\033[M !\""}, {"mouse 0 1 2 press"}},
      {"X10 release", {"\033[M#!!"}, {"mouse 3 1 1 release"}},
      {"X10 beyond column 95", {"\033[M \xFF!"}, {"mouse 0 223 1 press"}},
      // A report's rest that comes after the escape delay (over a slow line) is still its own.
      {"SGR split by the escape delay", {"\033[<0;8", ";5M"}, {"mouse 0 8 5 press"}},
      {"X10 split by the escape delay", {"\033[M", " /%"}, {"mouse 0 15 5 press"}},
      {"X10 split twice", {"\033[M ", "/", "%b"}, {"mouse 0 15 5 press", "key 3062"}},
      {"SGR given up after its own delay", {"\033[<0;8", kReportDelayPasses, "x"}, {"key 2D78"}},
      {"X10 given up after its own delay", {"\033[M ", kReportDelayPasses, "x"}, {"key 2D78"}},
      {"SGR broken off by a key's ESC", {"\033[<0;8\033[B"}, {"key 5000"}},
      {"SGR with another final byte", {"\033[<0;8;5Xb"}, {"key 3062"}},
      {"SGR with two numbers", {"\033[<0;8Mb"}, {"key 3062"}},
      {"SGR with four numbers", {"\033[<0;8;5;1Mb"}, {"key 3062"}},
      {"SGR at column 0", {"\033[<0;0;5Mb"}, {"key 3062"}},
      {"X10 with a control byte for the button", {"\033[M\020!!b"}, {"key 3062"}},
      {"X10 at row 0", {"\033[M ! b"}, {"key 3062"}},
  };
  for (const ReportCase& c : cases)
    EXPECT_EQ(ParseWithReports(c.bursts), c.given) << c.name;
}

// What each terminal type sends for the keys the reader uses, through the key parser as the
// terminal platform fills it: the terminfo entry's key strings first (as curses gives them), its
// Ctrl/arrow strings over them, then the fallbacks. The sequences come from the entries and from
// the terminals' own documentation (the modified keys, and Alt with Meta sent as ESC).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/terminal/key_parser.h"
#include "display/terminal/key_translation.h"
#include "support/memory_platform.h"

// Last: term.h defines macros named after terminal capabilities.
#include <curses.h>
#include <term.h>

namespace {

struct Capability {
  const char* name;
  int code;  // curses' key code
};

// The key strings of an entry and the curses keys they stand for; F11 to F63 stand for keys the
// PC lacks, and some entries give Shift/F7 such a name (F19 to xterm, F17 to rxvt).
std::vector<Capability> EntryCapabilities() {
  std::vector<Capability> capabilities = {
      {"kcuu1", KEY_UP},    {"kcud1", KEY_DOWN}, {"kcub1", KEY_LEFT},    {"kcuf1", KEY_RIGHT},
      {"khome", KEY_HOME},  {"kend", KEY_END},   {"kpp", KEY_PPAGE},     {"knp", KEY_NPAGE},
      {"kich1", KEY_IC},    {"kdch1", KEY_DC},   {"kbs", KEY_BACKSPACE}, {"kfnd", KEY_FIND},
      {"kslt", KEY_SELECT}, {"kcbt", KEY_BTAB},  {"ka1", KEY_A1},        {"kent", KEY_ENTER}};
  static char names[64][6];
  for (int n = 1; n <= 63; ++n) {
    std::snprintf(names[n], sizeof names[n], "kf%d", n);
    capabilities.push_back({names[n], KEY_F(n)});
  }
  return capabilities;
}

// The parser's table for a terminal type, or false when terminfo has no entry for it.
bool BuildTableFor(const std::string& term, KeyParser& parser) {
  int error = 0;
  std::FILE* null = std::fopen("/dev/null", "w");
  const bool found = setupterm(term.c_str(), fileno(null), &error) == OK;
  std::fclose(null);
  if (!found) return false;
  ResetKeyParser(parser);
  for (const Capability& c : EntryCapabilities()) {
    const char* value = tigetstr(c.name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    BindKeySequence(parser, value, TranslateKey(true, static_cast<std::uint32_t>(c.code)),
                    Binding::kAsGiven);
  }
  const Capability modified[] = {{"kLFT5", key::kCtrlLeft},
                                 {"kRIT5", key::kCtrlRight},
                                 {"kEND5", key::kCtrlEnd},
                                 {"kHOM5", key::kCtrlHome}};
  for (const Capability& c : modified) {
    const char* value = tigetstr(c.name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    BindKeySequence(parser, value, static_cast<std::uint16_t>(c.code), Binding::kOverEntry);
  }
  BindFallbackKeys(parser);
  if (term.rfind("linux", 0) == 0) BindLinuxConsoleKeys(parser);
  del_curterm(cur_term);
  return true;
}

// The keys one burst gives once the escape delay has passed after it.
std::vector<std::uint16_t> Keys(KeyParser& parser, const std::string& burst) {
  std::vector<std::uint16_t> keys;
  std::uint16_t key = 0;
  for (char c : burst) {
    PutKeyByte(parser, static_cast<Byte>(c));
    while (TakeKey(parser, key) == KeyStep::kKey)
      keys.push_back(key);
  }
  PassKeyDelay(parser);
  while (TakeKey(parser, key) == KeyStep::kKey)
    keys.push_back(key);
  return keys;
}

struct Sent {
  const char* key;
  const char* bytes;
  std::vector<std::uint16_t> keys;  // none: a key the reader ignores
};

struct Terminal {
  const char* term;
  std::vector<Sent> sent;
};

const std::uint16_t kAltF1 = key::Extended(scan::kAltF1);

const Terminal kTerminals[] = {
    {"xterm",
     {{"F1", "\033OP", {key::F(1)}},
      {"F7", "\033[18~", {key::F(7)}},
      {"F10", "\033[21~", {key::F(10)}},
      {"Shift/F7", "\033[18;2~", {key::kShiftF7}},
      {"Ctrl/F7", "\033[18;5~", {key::kCtrlF7}},
      {"Alt/F7", "\033[18;3~", {key::kAltF7}},
      {"Alt/F7 with metaSendsEscape", "\033\033[18~", {key::kAltF7}},
      {"Alt/F1 with metaSendsEscape", "\033\033OP", {kAltF1}},
      {"Home", "\033OH", {key::kHome}},
      {"End", "\033OF", {key::kEnd}},
      {"Up", "\033OA", {key::kUp}},
      {"Up in normal cursor mode", "\033[A", {key::kUp}},
      {"Ctrl/Left", "\033[1;5D", {key::kCtrlLeft}},
      {"Ctrl/Home", "\033[1;5H", {key::kCtrlHome}},
      {"Alt/Up", "\033[1;3A", {}},
      {"Backspace", "\177", {key::kBackspace}},
      {"Enter", "\r", {key::kEnter}}}},
    {"rxvt-unicode",
     {{"F1", "\033[11~", {key::F(1)}},
      {"F7", "\033[18~", {key::F(7)}},
      {"Shift/F7", "\033[31~", {key::kShiftF7}},
      {"Ctrl/F7", "\033[18^", {key::kCtrlF7}},
      {"Alt/F7", "\033\033[18~", {key::kAltF7}},
      {"Alt/Up", "\033\033[A", {}},
      {"Home", "\033[7~", {key::kHome}},
      {"End", "\033[8~", {key::kEnd}},
      {"Ctrl/Left", "\033Od", {key::kCtrlLeft}},
      {"Alt/x", "\033x", {key::Alt(0x2D)}}}},
    {"screen",
     {{"F1", "\033OP", {key::F(1)}},
      {"F7", "\033[18~", {key::F(7)}},
      {"Shift/F7 of an xterm outside", "\033[18;2~", {key::kShiftF7}},
      {"Home", "\033[1~", {key::kHome}},
      {"End", "\033[4~", {key::kEnd}},
      {"Up", "\033OA", {key::kUp}},
      {"PgDn", "\033[6~", {key::kPgDn}}}},
    {"linux",
     {{"F1", "\033[[A", {key::F(1)}},
      {"F7", "\033[18~", {key::F(7)}},
      {"Shift/F7", "\033[33~", {key::kShiftF7}},
      {"Home", "\033[1~", {key::kHome}},
      {"End", "\033[4~", {key::kEnd}},
      {"Up", "\033[A", {key::kUp}}}},
    {"vt220",
     {{"F7", "\033[18~", {key::F(7)}},
      {"Shift/F7", "\033[31~", {key::kShiftF7}},
      {"Find, where Home is", "\033[1~", {key::kHome}},
      {"Select, where End is", "\033[4~", {key::kEnd}},
      {"Backspace", "\010", {key::kBackspace}},
      {"Up", "\033[A", {key::kUp}}}},
};

TEST(TerminalKeys, EachTerminalTypesKeysAreThePcKeys) {
  static KeyParser parser;
  for (const Terminal& terminal : kTerminals) {
    if (!BuildTableFor(terminal.term, parser)) {
      std::cout << "no terminfo entry for " << terminal.term << ", not tried\n";
      continue;
    }
    for (const Sent& sent : terminal.sent) {
      EXPECT_EQ(Keys(parser, sent.bytes), sent.keys) << terminal.term << ": " << sent.key;
    }
    // A lone ESC, and ESC typed twice, stay ESC on every type.
    EXPECT_EQ(Keys(parser, "\033"), std::vector<std::uint16_t>{key::kEsc}) << terminal.term;
    EXPECT_EQ(Keys(parser, "\033\033"), (std::vector<std::uint16_t>{key::kEsc, key::kEsc}))
        << terminal.term;
  }
}

}  // namespace

// The terminal platform end to end: the key probe in tmux, under several terminal types.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <string>

#include "support/tmux_session.h"

namespace {

const char* const kTerms[] = {"tmux-256color", "xterm-256color", "screen"};
// The Linux console has no alternate screen, but its keys are read like the others.
const char* const kKeyTerms[] = {"tmux-256color", "xterm-256color", "screen", "linux"};
// And the VT220, whose Home and End are Find and Select, and which has neither colours nor an
// alternate screen.
const char* const kAltKeyTerms[] = {"tmux-256color", "xterm-256color", "screen", "linux", "vt220"};
const char* const kMonochromeTerms[] = {"vt220", "vt100"};

// Whether the terminal type has an alternate screen, to give the user's screen back from.
bool HasAlternateScreen(const std::string& term) {
  return term != "linux" && term != "vt220" && term != "vt100";
}

// The pane runs the probe between two marks, and shows the terminal's modes afterwards.
std::string WrappedProbe(const std::string& arguments = "") {
  return "trap true INT; printf 'before-probe\\n'; '" KEY_PROBE "' " + arguments +
         "; echo \"probe-exit $?\"; stty -a; echo modes-shown; read line";
}

class TerminalTest : public testing::TestWithParam<const char*> {
 protected:
  TmuxOptions Options(const std::string& command) {
    TmuxOptions options;
    options.command = command;
    options.term = GetParam();
    return options;
  }

  // Sends one key and waits for the probe to show it as key number count.
  void ExpectKey(TmuxSession& session, const std::string& send, bool literal,
                 const std::string& code, int count) {
    if (literal) {
      session.SendText(send);
    } else {
      session.SendKeys({send});
    }
    std::string shown = "key " + code + " (" + std::to_string(count) + ")";
    EXPECT_TRUE(session.WaitForText(" (" + std::to_string(count) + ")")) << send << " gave no key\n"
                                                                         << session.Capture();
    EXPECT_TRUE(session.Capture().find(shown) != std::string::npos)
        << send << ": expected " << shown << "\n"
        << session.Capture();
  }

  // After the probe's end: the shell's normal screen is back, and so are its modes.
  void ExpectTerminalGivenBack(TmuxSession& session, int status) {
    ASSERT_TRUE(session.WaitForText("probe-exit " + std::to_string(status))) << session.Capture();
    ASSERT_TRUE(session.WaitForText("modes-shown")) << session.Capture();
    std::string screen = session.Capture();
    EXPECT_EQ(session.Format("#{alternate_on}"), "0");
    EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
    if (HasAlternateScreen(GetParam())) {
      EXPECT_NE(screen.find("before-probe"), std::string::npos) << screen;
      EXPECT_EQ(screen.find("Проверка"), std::string::npos) << screen;
    }
    for (const char* mode : {"icanon", "echo", "icrnl", "isig"}) {
      std::regex on(std::string("(^|\\s)") + mode + "(\\s|$)");
      std::regex off(std::string("(^|\\s)-") + mode + "(\\s|$)");
      EXPECT_TRUE(std::regex_search(screen, on)) << mode << "\n" << screen;
      EXPECT_FALSE(std::regex_search(screen, off)) << mode << "\n" << screen;
    }
    session.SendKeys({"Enter"});
    EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
  }
};

// The colours and attributes in force where text first stands in a capture with escape
// sequences, as tmux writes them (SGR only).
struct Style {
  int foreground = -1;  // ANSI colour 0 to 15, -1 the default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Style&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Style& style) {
  return out << "fg " << style.foreground << " bg " << style.background
             << (style.bold ? " bold" : "") << (style.blink ? " blink" : "")
             << (style.reverse ? " reverse" : "");
}

Style StyleAt(const std::string& capture, const std::string& text) {
  std::size_t end = capture.find(text);
  Style style;
  if (end == std::string::npos) return Style{-2, -2, false, false};
  std::size_t at = 0;
  while (at < end) {
    if (capture[at] != '\x1b' || capture[at + 1] != '[') {
      ++at;
      continue;
    }
    std::size_t stop = capture.find('m', at);
    std::string parameters = capture.substr(at + 2, stop - at - 2);
    at = stop + 1;
    std::vector<int> numbers;
    std::size_t from = 0;
    for (;;) {
      std::size_t semicolon = parameters.find(';', from);
      std::string number = parameters.substr(from, semicolon - from);
      numbers.push_back(number.empty() ? 0 : std::stoi(number));
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      int n = numbers[k];
      if (n == 0) style = Style{};
      if (n == 1) style.bold = true;
      if (n == 5) style.blink = true;
      if (n == 22) style.bold = false;
      if (n == 25) style.blink = false;
      if (n == 7) style.reverse = true;
      if (n == 27) style.reverse = false;
      if (n >= 30 && n <= 37) style.foreground = n - 30;
      if (n == 39) style.foreground = -1;
      if (n >= 40 && n <= 47) style.background = n - 40;
      if (n == 49) style.background = -1;
      if (n >= 90 && n <= 97) style.foreground = n - 90 + 8;
      if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
        (n == 38 ? style.foreground : style.background) = numbers[k + 2];
        k += 2;
      }
    }
  }
  return style;
}

class TerminalKeyTest : public TerminalTest {};

struct KeyCase {
  const char* send;  // a tmux key name, or literal text
  bool literal;
  const char* code;
};

constexpr KeyCase kKeys[] = {
    {"Escape", false, "011B"}, {"Enter", false, "1C0D"},  {"BSpace", false, "0E08"},
    {"C-h", false, "0E7F"},    {"F1", false, "3B00"},     {"F2", false, "3C00"},
    {"F3", false, "3D00"},     {"F4", false, "3E00"},     {"F5", false, "3F00"},
    {"F6", false, "4000"},     {"F7", false, "4100"},     {"F8", false, "4200"},
    {"F9", false, "4300"},     {"F10", false, "4400"},    {"S-F7", false, "5A00"},
    {"C-F7", false, "6400"},   {"Home", false, "4700"},   {"Up", false, "4800"},
    {"PPage", false, "4900"},  {"Left", false, "4B00"},   {"Right", false, "4D00"},
    {"End", false, "4F00"},    {"Down", false, "5000"},   {"NPage", false, "5100"},
    {"DC", false, "5300"},     {"C-Left", false, "7300"}, {"C-Right", false, "7400"},
    {"C-End", false, "7500"},  {"C-Home", false, "7700"}, {"a", true, "1E61"},
    {"Z", true, "2C5A"},       {"ж", true, "00A6"},       {"Я", true, "009F"},
    {"р", true, "00E0"},       {"Escape", false, "011B"},
};

TEST_P(TerminalKeyTest, EveryKeyGivesItsPcCode) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  int count = 0;
  for (const KeyCase& key : kKeys)
    ExpectKey(session, key.send, key.literal, key.code, ++count);
}

class TerminalAltKeyTest : public TerminalTest {};

// Alt and a key, the control bytes beside the letters, Shift/Tab, Home and End: each arrives as
// the PC's key, and none of them as Esc.
TEST_P(TerminalAltKeyTest, AltAndControlKeysGiveThePcCodes) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  constexpr KeyCase kAltKeys[] = {
      {"M-x", false, "2D00"},  {"M-1", false, "7800"},     {"M-ч", false, "2D00"},
      {"C-\\", false, "2B1C"}, {"C-]", false, "1B1D"},     {"C-^", false, "071E"},
      {"C-_", false, "0C1F"},  {"C-Space", false, "0300"}, {"BTab", false, "0F00"},
      {"Home", false, "4700"}, {"End", false, "4F00"},     {"Escape", false, "011B"},
  };
  int count = 0;
  for (const KeyCase& key : kAltKeys)
    ExpectKey(session, key.send, key.literal, key.code, ++count);
  session.SendKeys({"C-x"});
  ExpectTerminalGivenBack(session, 0);
}

// What console-setup's keymaps send for Shift/F7; another terminal's F19, no key of the PC.
TEST(TerminalLinuxConsoleTest, EscBracket33TildeIsShiftF7OnlyThere) {
  for (const char* term : {"linux", "xterm-256color"}) {
    TmuxOptions options;
    options.command = KEY_PROBE;
    options.term = term;
    TmuxSession session(options);
    ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
    session.SendText("\033[33~");
    if (std::string(term) != "linux") session.SendText("b");
    std::string shown = std::string(term) == "linux" ? "key 5A00 (1)" : "key 3062 (1)";
    EXPECT_TRUE(session.WaitForText(shown)) << term << "\n" << session.Capture();
  }
}

// Ctrl/L draws the whole terminal again, whatever else wrote to it, and is a key as on the PC.
TEST_P(TerminalTest, CtrlLDrawsTheWholeScreenAgain) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  std::string whole = session.WaitUntilStable();
  std::string tty = session.Format("#{pane_tty}");
  {
    std::ofstream junk(tty);
    junk << "\033[H\033[2JJUNK-ON-THE-SCREEN";
  }
  ASSERT_TRUE(session.WaitForText("JUNK-ON-THE-SCREEN")) << session.Capture();
  session.SendKeys({"C-l"});
  ASSERT_TRUE(session.WaitForText("key 260C (1)")) << session.Capture();
  std::string screen = session.WaitUntilStable();
  EXPECT_EQ(screen.find("JUNK"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Проверка клавиш"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Ctrl/X ends"), std::string::npos) << screen;
  session.SendKeys({"C-x"});
  ExpectTerminalGivenBack(session, 0);
}

TEST_P(TerminalKeyTest, KeysTheTableLacksDoNotActAsEsc) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendKeys({"S-Up", "C-S-Right", "€"});
  ExpectKey(session, "b", true, "3062", 1);
}

TEST_P(TerminalKeyTest, KeysTypedAheadAreAllRead) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendText("abcdefghijklmnopqrstuvwxyz");
  ASSERT_TRUE(session.WaitForText("key 2C7A (26)")) << session.Capture();
}

TEST_P(TerminalTest, ShowsCharactersAndColours) {
  // With 256 colours, the PC's palette and, by choice, the terminal's own sixteen colours.
  bool palette = std::string(GetParam()).ends_with("256color");
  for (bool theme_colours : {false, true}) {
    if (theme_colours && !palette) break;
    SCOPED_TRACE(theme_colours ? "theme colours" : "default colours");
    TmuxSession session(
        Options(std::string("'") + KEY_PROBE + "'" + (theme_colours ? " --theme-colours" : "")));
    ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
    std::string screen = session.WaitUntilStable();
    EXPECT_EQ(session.Format("#{alternate_on}"), "1");
    EXPECT_NE(screen.find("╔══════"), std::string::npos) << screen;
    EXPECT_NE(screen.find("═╗\n║ Проверка клавиш"), std::string::npos) << screen;
    EXPECT_NE(screen.find("arrows ↑ ↓"), std::string::npos) << screen;
    EXPECT_NE(screen.find("┌─┬─┐ │ ├─┼─┤ └─┴─┘ ░▒▓█"), std::string::npos) << screen;
    EXPECT_NE(screen.find("╚══════"), std::string::npos) << screen;

    std::string colours = session.Capture(true);
    // The palette: the fixed colours nearest to the VGA's (blue 19, light grey 248, green 34,
    // light blue 63, red 124, light cyan 87, cyan 37, yellow 227, white 231, black 16). The
    // terminal's own: CGA colours in ANSI order (blue is 4, brown 3, red 1, cyan 6), bright ones
    // as colours 8 to 15 or, with eight colours, bold.
    struct Sample {
      const char* text;
      Style palette;
      Style sixteen;
      Style eight;
    };
    const Sample samples[] = {
        {"[17]", {248, 19, false, false}, {7, 4, false, false}, {7, 4, false, false}},
        {"[79]", {63, 248, false, false}, {12, 7, false, false}, {4, 7, true, false}},
        {"[1E]", {227, 19, false, false}, {11, 4, false, false}, {3, 4, true, false}},
        {"[70]", {16, 248, false, false}, {0, 7, false, false}, {0, 7, false, false}},
        {"[2F]", {231, 34, false, false}, {15, 2, false, false}, {7, 2, true, false}},
        {"[74]", {124, 248, false, false}, {1, 7, false, false}, {1, 7, false, false}},
        {"[0B]", {87, 16, false, false}, {14, 0, false, false}, {6, 0, true, false}},
        {"[3E]", {227, 37, false, false}, {11, 6, false, false}, {3, 6, true, false}},
        {"[9F]", {231, 19, false, true}, {15, 4, false, true}, {7, 4, true, true}},
    };
    for (const Sample& sample : samples) {
      const Style& expected = !palette        ? sample.eight
                              : theme_colours ? sample.sixteen
                                              : sample.palette;
      EXPECT_EQ(StyleAt(colours, sample.text), expected) << sample.text << "\n" << colours;
    }
  }
}

class MonochromeTerminalTest : public TerminalTest {};

// Without colours the attributes are shown as a monochrome adapter shows them, so that the
// text, the references, the selected one and the title line each look different.
TEST_P(MonochromeTerminalTest, ShowsAttributesAsAMonochromeAdapter) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.WaitUntilStable();
  std::string colours = session.Capture(true);
  struct Sample {
    const char* text;
    Style style;
  };
  const Sample samples[] = {
      {"[17]", {-1, -1, false, false, false}}, {"[79]", {-1, -1, true, false, true}},
      {"[1E]", {-1, -1, true, false, false}},  {"[70]", {-1, -1, false, false, true}},
      {"[2F]", {-1, -1, true, false, false}},  {"[74]", {-1, -1, false, false, true}},
      {"[0B]", {-1, -1, true, false, false}},  {"[3E]", {-1, -1, true, false, false}},
      {"[0F]", {-1, -1, true, false, false}},  {"[9F]", {-1, -1, true, true, false}},
  };
  for (const Sample& sample : samples)
    EXPECT_EQ(StyleAt(colours, sample.text), sample.style) << sample.text << "\n" << colours;
  session.SendKeys({"C-x"});
  ExpectTerminalGivenBack(session, 0);
}

TEST_P(TerminalTest, ASmallTerminalShowsTheSizeNeededUntilItGrows) {
  TmuxOptions options = Options(KEY_PROBE);
  options.rows = 24;
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("80x25; it is 80x24")) << session.Capture();
  session.SendText("x");  // typed blind: dropped
  session.Resize(79, 30);
  ASSERT_TRUE(session.WaitForText("it is 79x30")) << session.Capture();
  session.Resize(90, 27);
  ASSERT_TRUE(session.WaitForText("Проверка клавиш")) << session.Capture();
  std::string screen = session.WaitUntilStable();
  EXPECT_EQ(screen.find("80x25"), std::string::npos) << screen;
  // The 80x25 screen stands in the middle, (90 - 80) / 2 columns and (27 - 25) / 2 rows in; the
  // rest is blank.
  const std::vector<std::string> rows = ScreenRows(screen);
  ASSERT_GE(rows.size(), 27u) << screen;
  std::string frame = "╔";
  for (int i = 0; i < 78; ++i)
    frame += "═";
  frame += "╗";
  EXPECT_EQ(rows[0].find_first_not_of(' '), std::string::npos) << screen;
  EXPECT_EQ(rows[1].substr(0, 5 + frame.size()), std::string(5, ' ') + frame) << screen;
  EXPECT_EQ(rows[1].find_first_not_of(' ', 5 + frame.size()), std::string::npos) << screen;
  EXPECT_EQ(rows[26].find_first_not_of(' '), std::string::npos) << screen;
  ExpectKey(session, "y", true, "1579", 1);
}

TEST_P(TerminalTest, TheEndGivesTheTerminalBack) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  EXPECT_EQ(session.Format("#{alternate_on}"), "1");
  session.SendKeys({"C-x"});
  ExpectTerminalGivenBack(session, 0);
}

TEST_P(TerminalTest, AnEndingSignalGivesTheTerminalBack) {
  struct SignalCase {
    int number;
    int status;
  };
  for (SignalCase signal_case :
       {SignalCase{SIGTERM, 128 + SIGTERM}, SignalCase{SIGHUP, 128 + SIGHUP},
        SignalCase{SIGINT, 128 + SIGINT}}) {
    TmuxSession session(Options(WrappedProbe()));
    ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
    std::smatch pid;
    std::string screen = session.Capture();
    ASSERT_TRUE(std::regex_search(screen, pid, std::regex("pid ([0-9]+)"))) << screen;
    ASSERT_EQ(kill(std::stoi(pid[1]), signal_case.number), 0);
    ExpectTerminalGivenBack(session, signal_case.status);
  }
}

TEST_P(TerminalTest, CtrlCEndsAsTheInterruptWould) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendKeys({"C-c"});
  ExpectTerminalGivenBack(session, 128 + SIGINT);
}

TEST_P(TerminalTest, AllHostCellsShowTheUsersOwnScreen) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendKeys({"C-u"});
  ASSERT_TRUE(session.WaitForText("before-probe")) << session.Capture();
  EXPECT_EQ(session.Format("#{alternate_on}"), "0");
  EXPECT_EQ(session.Capture().find("Проверка"), std::string::npos);
  session.SendKeys({"Up"});  // ends the view; read without echo
  ASSERT_TRUE(session.WaitForText("Проверка клавиш")) << session.Capture();
  EXPECT_EQ(session.Format("#{alternate_on}"), "1");
  ExpectKey(session, "b", true, "3062", 2);
  session.SendKeys({"C-x"});
  ExpectTerminalGivenBack(session, 0);
  EXPECT_EQ(session.Capture().find("[A"), std::string::npos) << session.Capture();
}

TEST_P(TerminalTest, TheConsoleReadsALineOnTheNormalScreen) {
  TmuxSession session(Options(WrappedProbe()));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendKeys({"C-t"});
  ASSERT_TRUE(session.WaitForText("line> ")) << session.Capture();
  EXPECT_EQ(session.Format("#{alternate_on}"), "0");
  EXPECT_NE(session.Capture().find("before-probe"), std::string::npos);
  session.SendText("abcdefghij");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("line 8 (1): abcdefgh")) << session.Capture();
  EXPECT_EQ(session.Format("#{alternate_on}"), "1");
  session.SendKeys({"C-t"});
  ASSERT_TRUE(session.WaitForText("line> abcdefghij\nline> ")) << session.Capture();
  session.SendText("жx");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("line 2 (2): жx")) << session.Capture();
  session.SendKeys({"C-x"});
  ExpectTerminalGivenBack(session, 0);
}

TEST_P(TerminalTest, WaitingForAKeyCostsNoProcessorTime) {
  TmuxSession session(Options(WrappedProbe("--wait")));
  ASSERT_TRUE(session.WaitForText("probe-exit 0", Milliseconds(60000))) << session.Capture();
  std::smatch used;
  std::string screen = session.Capture();
  ASSERT_TRUE(std::regex_search(screen, used, std::regex("cpu ([0-9]+) ms"))) << screen;
  EXPECT_LT(std::stoi(used[1]), 50) << screen;
  ExpectTerminalGivenBack(session, 0);
}

std::string TermName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTest, testing::ValuesIn(kTerms), TermName);
INSTANTIATE_TEST_SUITE_P(Terms, TerminalKeyTest, testing::ValuesIn(kKeyTerms), TermName);
INSTANTIATE_TEST_SUITE_P(Terms, TerminalAltKeyTest, testing::ValuesIn(kAltKeyTerms), TermName);
INSTANTIATE_TEST_SUITE_P(Terms, MonochromeTerminalTest, testing::ValuesIn(kMonochromeTerms),
                         TermName);

}  // namespace

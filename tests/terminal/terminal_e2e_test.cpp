// The terminal platform end to end: the key probe in tmux, under several terminal types.
#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/tmux_session.h"

namespace {

const char* const kTerms[] = {"tmux-256color", "xterm-256color", "screen"};

// The pane runs the probe between two marks, and shows the terminal's modes afterwards.
std::string WrappedProbe(const std::string& arguments = "") {
  return "printf 'before-probe\\n'; '" KEY_PROBE "' " + arguments +
         "; echo \"probe-exit $?\"; stty -a";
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
    ASSERT_EQ(session.WaitForExit(), 0) << session.Capture();
    std::string screen = session.Capture();
    EXPECT_EQ(session.Format("#{alternate_on}"), "0");
    EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
    EXPECT_NE(screen.find("before-probe"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Проверка"), std::string::npos) << screen;
    for (const char* mode : {"icanon", "echo", "icrnl", "isig"}) {
      std::regex on(std::string("(^|\\s)") + mode + "(\\s|$)");
      std::regex off(std::string("(^|\\s)-") + mode + "(\\s|$)");
      EXPECT_TRUE(std::regex_search(screen, on)) << mode << "\n" << screen;
      EXPECT_FALSE(std::regex_search(screen, off)) << mode << "\n" << screen;
    }
  }
};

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

TEST_P(TerminalTest, EveryKeyGivesItsPcCode) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  int count = 0;
  for (const KeyCase& key : kKeys)
    ExpectKey(session, key.send, key.literal, key.code, ++count);
}

TEST_P(TerminalTest, KeysTheTableLacksDoNotActAsEsc) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendKeys({"S-Up", "C-S-Right", "€"});
  ExpectKey(session, "b", true, "3062", 1);
}

TEST_P(TerminalTest, KeysTypedAheadAreAllRead) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  session.SendText("abcdefghijklmnopqrstuvwxyz");
  ASSERT_TRUE(session.WaitForText("key 2C7A (26)")) << session.Capture();
}

TEST_P(TerminalTest, ShowsCharactersAndColours) {
  TmuxSession session(Options(KEY_PROBE));
  ASSERT_TRUE(session.WaitForText("ready")) << session.Capture();
  std::string screen = session.WaitUntilStable();
  EXPECT_EQ(session.Format("#{alternate_on}"), "1");
  EXPECT_NE(screen.find("╔══════"), std::string::npos) << screen;
  EXPECT_NE(screen.find("═╗\n║ Проверка клавиш"), std::string::npos) << screen;
  EXPECT_NE(screen.find("arrows ↑ ↓"), std::string::npos) << screen;
  EXPECT_NE(screen.find("┌─┬─┐ │ ├─┼─┤ └─┴─┘ ░▒▓█"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╚══════"), std::string::npos) << screen;

  std::string colours = session.Capture(true);
  bool sixteen = std::string(GetParam()) != "screen";
  // CGA colours in ANSI order: blue is 4, brown 3, red 1, cyan 6; bright ones 9x or bold.
  struct Sample {
    const char* text;
    std::regex sixteen;
    std::regex eight;
  };
  const Sample samples[] = {
      {"[1E]", std::regex("\\x1b\\[93m\\x1b\\[44m\\[1E\\]"),
       std::regex("\\x1b\\[1m\\x1b\\[33m\\x1b\\[44m\\[1E\\]")},
      {"[79]", std::regex("\\x1b\\[94m\\x1b\\[47m\\[79\\]"),
       std::regex("\\x1b\\[1m\\x1b\\[34m\\x1b\\[47m\\[79\\]")},
      {"[74]", std::regex("\\x1b\\[31m\\[74\\]"), std::regex("\\x1b\\[31m\\[74\\]")},
      {"[3E]", std::regex("\\x1b\\[93m\\x1b\\[46m\\[3E\\]"),
       std::regex("\\x1b\\[1m\\x1b\\[33m\\x1b\\[46m\\[3E\\]")},
      {"[9F]", std::regex("\\x1b\\[5m\\x1b\\[97m\\x1b\\[44m\\[9F\\]"),
       std::regex("\\x1b\\[1;5m\\x1b\\[37m\\x1b\\[44m\\[9F\\]")},
  };
  for (const Sample& sample : samples) {
    EXPECT_TRUE(std::regex_search(colours, sixteen ? sample.sixteen : sample.eight))
        << sample.text << "\n"
        << colours;
  }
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
  // The 80x25 screen stands at the top left, the rest is blank.
  EXPECT_EQ(
      screen.substr(0, screen.find('\n')), "╔" + [] {
        std::string line;
        for (int i = 0; i < 78; ++i)
          line += "═";
        return line;
      }() + "╗" + std::string(10, ' '));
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

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTest, testing::ValuesIn(kTerms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace

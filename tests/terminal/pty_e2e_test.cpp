// The real reader on a bare pseudo-terminal, exact bytes in and out with no emulator between:
// what an end leaves in the input for the next program, mouse reports split by a delay, Alt with
// a special key sent as ESC and the key's sequence, the size notice's colours, where the exit
// message goes on a terminal without an alternate screen, a start that never shows the normal
// screen, the bytes each key costs, a resize answered at once, and a rebuild of the database
// shown without a key, where the reader reads the terminal itself and where curses does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/reader_install.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr char kMenuText[] = "Разделы:";
constexpr char kTextBoxTitle[] = "Введите текст для поиска";
constexpr char kAfterTheReader[] = "after-the-reader";

// Whether terminfo has an entry for the terminal type here; a test says so of those it skips.
bool Known(const std::string& term) {
  if (std::system(("infocmp '" + term + "' >/dev/null 2>&1").c_str()) == 0) return true;
  std::cout << "no terminfo entry for " << term << ", not tried\n";
  return false;
}

// The reports of the left button at a 1-based place of the terminal, pressed or released, in the
// form the reader asks the terminal type for: SGR for xterm's entries, the normal form else.
std::string Report(const std::string& term, int row, int column, bool release) {
  if (term.rfind("xterm", 0) == 0) {
    return "\033[<0;" + std::to_string(column) + ";" + std::to_string(row) + (release ? "m" : "M");
  }
  return std::string("\033[M") + static_cast<char>(32 + (release ? 3 : 0)) +
         static_cast<char>(32 + column) + static_cast<char>(32 + row);
}

class PtyTest : public testing::Test {
 protected:
  void SetUp() override {
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
  }

  // The reader, and after it what is left in the terminal's input, as a shell's next command
  // would read it: od's characters after "after-the-reader", then "end".
  std::unique_ptr<PtySession> Start(const std::string& term, int columns = 80, int rows = 25) {
    PtyOptions options;
    options.command = {"/bin/sh", "-c",
                       "\"$0\"; s=$?; stty -icanon -echo min 0 time 5; echo; echo " +
                           std::string(kAfterTheReader) + " $s; od -An -c; echo end",
                       reader_.string()};
    options.term = term;
    options.columns = columns;
    options.rows = rows;
    return std::make_unique<PtySession>(options);
  }

  // What the shell's next command read, od's characters with their blanks taken out.
  static std::string LeftInInput(const PtySession& session) {
    const std::string& out = session.output();
    const std::size_t at = out.find(kAfterTheReader);
    if (at == std::string::npos) return "(the reader did not end)";
    std::string left;
    const std::size_t line = out.find('\n', at);
    for (std::size_t k = line; k < out.size() && out.compare(k, 3, "end") != 0; ++k) {
      if (out[k] != ' ' && out[k] != '\n' && out[k] != '\r') left += out[k];
    }
    return left;
  }

  ScratchDirectory root_;
  fs::path reader_;
};

// A click on "F10 - выход" ends the reader on its press; the release, which comes a moment later,
// is taken with it, and the keys typed after it still reach the next program.
TEST_F(PtyTest, AClickThatEndsTheReaderLeavesNoReportInTheInput) {
  for (const std::string term : {"xterm-256color", "xterm", "rxvt-unicode"}) {
    SCOPED_TRACE(term);
    if (!Known(term)) continue;
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
    session->WaitUntilQuiet();
    session->Write(Report(term, 25, 73, false));
    session->ReadFor(milliseconds(100));
    session->Write(Report(term, 25, 73, true) + "ab");
    ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
    ASSERT_TRUE(session->WaitForOutput("end")) << session->output();
    EXPECT_EQ(LeftInInput(*session), "ab");
  }
}

// The keys beyond the DOS reader are bytes as typed: i and Cyrillic letters typed as UTF-8 into
// the index, ENTER, then q, which ends the reader as F10 does and leaves the rest of the input
// for the next program.
TEST_F(PtyTest, TheIndexTypedIntoAndQOnABarePty) {
  auto session = Start("xterm-256color");
  ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
  session->WaitUntilQuiet();
  session->Write("i");
  ASSERT_TRUE(session->WaitForOutput("Указатель разделов")) << session->output();
  session->WaitUntilQuiet();
  session->Write("пои");  // only "Поиск" holds it: the other titles go
  session->WaitUntilQuiet();
  session->Write("\r");
  ASSERT_TRUE(session->WaitForOutput("альфа")) << session->output();
  session->WaitUntilQuiet();
  session->Write("qab");
  ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
  ASSERT_TRUE(session->WaitForOutput("end")) << session->output();
  EXPECT_EQ(LeftInInput(*session), "ab");
}

// F10 from the keyboard takes nothing more from the input.
TEST_F(PtyTest, KeysTypedAfterF10ReachTheNextProgram) {
  auto session = Start("xterm-256color");
  ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
  session->WaitUntilQuiet();
  session->Write("\033[21~ab");
  ASSERT_TRUE(session->WaitForOutput("end")) << session->output();
  EXPECT_EQ(LeftInInput(*session), "ab");
}

// The rest of a report that comes after the escape delay is still the report's, whatever its
// bytes would be as keys: "#/%" is a release at column 15 and row 5, not #, / (the text search)
// and %; "0;5M" is not typed into the pattern box.
TEST_F(PtyTest, AReportSplitByADelayIsNoKeys) {
  for (const std::string term : {"rxvt-unicode", "xterm-256color"}) {
    SCOPED_TRACE(term);
    if (!Known(term)) continue;
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
    session->WaitUntilQuiet();
    const std::string report = Report(term, 5, 15, true);
    session->Write(report.substr(0, 3));
    session->ReadFor(milliseconds(200));  // well past the escape delay
    session->Write(report.substr(3));
    session->WaitUntilQuiet(milliseconds(500));
    EXPECT_EQ(session->output().find(kTextBoxTitle), std::string::npos) << session->output();
    session->Write("\033[18~");  // F7: the references' pattern box
    ASSERT_TRUE(session->WaitForOutput("Введите обpаз для поиска")) << session->output();
    session->WaitUntilQuiet();
    session->Write("\033[<0;");
    session->ReadFor(milliseconds(200));
    // The report's rest, then ENTER: with nothing typed the box searches nothing; "5;9M" typed
    // would be searched for and not found.
    session->Write("5;9M\r");
    session->WaitUntilQuiet(milliseconds(800));
    EXPECT_EQ(session->output().find("ОБРАЗ НЕ НАЙДЕН"), std::string::npos) << session->output();
  }
}

// Alt/F7 as terminals that send Meta as ESC give it (rxvt-unicode): ESC and F7's sequence at
// once opens the text search, rather than going back (on the main menu: ending the reader) and
// opening the references' search.
TEST_F(PtyTest, EscAndASpecialKeyAtOnceIsAltWithIt) {
  auto session = Start(Known("rxvt-unicode") ? "rxvt-unicode" : "xterm-256color");
  ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
  session->WaitUntilQuiet();
  session->Write("\033\033[18~");
  EXPECT_TRUE(session->WaitForOutput(kTextBoxTitle)) << session->output();
  session->Write("\033");  // the box goes
  session->WaitUntilQuiet();
  session->Write("\033\033[A");  // Alt/Up: the PC has no code for it, nothing happens
  session->WaitUntilQuiet(milliseconds(500));
  session->Write("\033[21~");
  ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
}

// The colours the text of the size notice is written in, as the SGR sequences before it set
// them: "default" for the terminal's own, else the numbers of the last foreground and background.
std::string NoticeColours(const std::string& out) {
  const std::size_t notice = out.find("The terminal must be at least");
  if (notice == std::string::npos) return "(no notice)";
  std::string foreground = "default";
  std::string background = "default";
  for (std::size_t k = 0; k + 1 < notice; ++k) {
    if (out[k] != '\033' || out[k + 1] != '[') continue;
    std::size_t end = k + 2;
    while (end < notice && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';'))
      ++end;
    if (end >= notice || out[end] != 'm') continue;
    std::string parameters = out.substr(k + 2, end - k - 2);
    std::vector<int> numbers;
    for (std::size_t from = 0; from <= parameters.size();) {
      const std::size_t semicolon = std::min(parameters.find(';', from), parameters.size());
      const std::string number = parameters.substr(from, semicolon - from);
      numbers.push_back(number.empty() ? 0 : std::stoi(number));
      from = semicolon + 1;
    }
    for (std::size_t n = 0; n < numbers.size(); ++n) {
      const int p = numbers[n];
      if (p == 0 || p == 39) foreground = "default";
      if (p == 0 || p == 49) background = "default";
      if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) foreground = std::to_string(p);
      if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) background = std::to_string(p);
      if ((p == 38 || p == 48) && n + 2 < numbers.size() && numbers[n + 1] == 5) {
        (p == 38 ? foreground : background) =
            std::to_string(p) + ";5;" + std::to_string(numbers[n + 2]);
        n += 2;
      }
    }
  }
  return foreground + " on " + background;
}

// The notice and the surround are in the terminal's own colours on every terminal type: on the
// eight-colour ones (xterm's default entry, screen, linux) too, where they were black on black.
TEST_F(PtyTest, TheSizeNoticeIsInTheTerminalsOwnColours) {
  for (const std::string term :
       {"xterm", "xterm-256color", "screen", "screen-256color", "linux", "rxvt-unicode", "vt220"}) {
    SCOPED_TRACE(term);
    if (!Known(term)) continue;
    auto session = Start(term, 80, 24);
    ASSERT_TRUE(session->WaitForOutput("F10, ESC or Ctrl-C quits.")) << session->output();
    EXPECT_EQ(NoticeColours(session->output()), "default on default") << session->output();
    session->Write("\033[21~");
    ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
  }
}

// Without an alternate screen the reader's last picture stays, and the exit message goes on a
// line of its own below it, not over the frame's bottom line.
TEST_F(PtyTest, WithoutAnAlternateScreenTheExitMessageIsOnAFreshLine) {
  for (const std::string term : {"linux", "vt220", "vt100"}) {
    SCOPED_TRACE(term);
    if (!Known(term)) continue;
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
    session->WaitUntilQuiet();
    session->Write("\033");  // ESC on the main menu ends the reader
    ASSERT_TRUE(session->WaitForOutput("Return code 007")) << session->output();
    const std::string& out = session->output();
    const std::size_t message = out.find("Return code 007");
    // After the last cursor move of the picture, a line feed, then the message.
    const std::size_t last_move = out.rfind("\033[", message);
    ASSERT_NE(last_move, std::string::npos);
    EXPECT_NE(out.substr(last_move, message - last_move).find('\n'), std::string::npos)
        << testing::PrintToString(out.substr(last_move, message - last_move));
  }
}

// The reader starts on the alternate screen and stays there until the end: curses is left once
// before the first picture (for its updates to go out in one write each) with its output going
// nowhere, so that the terminal sees neither the normal screen nor its modes switched.
TEST_F(PtyTest, TheStartNeverShowsTheNormalScreen) {
  for (const std::string term : {"xterm-256color", "tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    if (!Known(term)) {
      std::cout << "no terminfo entry for " << term << ", not tried\n";
      continue;
    }
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
    session->WaitUntilQuiet();
    const std::string& out = session->output();
    EXPECT_NE(out.find("\033[?1049h"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("\033[?1049l"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("\033[?1l"), std::string::npos) << "the keypad left";
    session->Write("\033[21~");
    ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
  }
}

// What a key costs the terminal, byte for byte, on the fixture's main menu: the link cursor
// moved, the link search's box opened, a letter typed into it, the box closed; each key's bytes
// as the reader writes them, ncurses' optimisation included. A change here is a change of what
// every key sends (bench/run prices each beside its lower bound).
TEST_F(PtyTest, EachKeyCostsItsBytes) {
  struct Case {
    const char* term;
    const char* keys[4];
    int bytes[4];
  };
  const Case cases[] = {
      {"xterm-256color", {"\033OB", "\033[18~", "a", "\033"}, {118, 566, 36, 77}},
      {"screen", {"\033OB", "\033[18~", "a", "\033"}, {106, 615, 23, 286}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    if (!Known(c.term)) {
      std::cout << "no terminfo entry for " << c.term << ", not tried\n";
      continue;
    }
    auto session = Start(c.term);
    ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
    session->WaitUntilQuiet();
    for (int k = 0; k < 4; ++k) {
      const std::size_t before = session->output().size();
      session->Write(c.keys[k]);
      session->WaitUntilQuiet();
      EXPECT_EQ(static_cast<int>(session->output().size() - before), c.bytes[k])
          << testing::PrintToString(session->output().substr(before));
    }
    session->Write("\033[21~");
    ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
  }
}

// A resize ends the wait for a key at once, through the reader's own SIGWINCH handler: too small
// a terminal shows the size notice, the size back shows the picture again.
TEST_F(PtyTest, AResizeIsAnsweredAtOnce) {
  auto session = Start("xterm-256color");
  ASSERT_TRUE(session->WaitForOutput(kMenuText)) << session->output();
  session->WaitUntilQuiet();
  session->Resize(79, 25);
  ASSERT_TRUE(session->WaitForOutput("it is 79x25", milliseconds(2000))) << session->output();
  const std::size_t shown = session->output().size();
  session->Resize(80, 25);
  for (int k = 0; k < 40 && session->output().find(kMenuText, shown) == std::string::npos; ++k)
    session->ReadFor(milliseconds(50));
  EXPECT_NE(session->output().find(kMenuText, shown), std::string::npos) << session->output();
  session->Write("\033[21~");
  ASSERT_TRUE(session->WaitForOutput(std::string(kAfterTheReader) + " 7")) << session->output();
}

// The database rebuilt under the reader is shown without a key: on xterm's entry the watch wakes
// the reader's own wait, on the Linux console's (where curses reads, for gpm) it is looked at
// between slices of curses' wait.
TEST_F(PtyTest, ARebuildIsShownWithoutAKey) {
  for (const std::string term : {"xterm-256color", "linux"}) {
    if (!Known(term)) continue;
    SCOPED_TRACE(term);
    ScratchDirectory directory;
    const auto build = [&](const std::string& text) {
      directory.Write("help.ovh", "@database Справка\n@section main: Меню\n  " + text + "\n");
      const std::string command = std::string("'") + OVRIN_DB_TOOL + "' build '" + directory.path +
                                  "help.ovh' -o '" + directory.path + "help.db'";
      return std::system(command.c_str());
    };
    ASSERT_EQ(build("Первая строка"), 0);
    PtyOptions options;
    options.command = {OVRIN_READER, directory.path + "help.db"};
    options.term = term;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForOutput("Первая строка")) << session.output();
    session.WaitUntilQuiet();
    ASSERT_EQ(build("ЖЖЖЖЖЖЖЖЖЖЖЖЖ"), 0);
    EXPECT_TRUE(session.WaitForOutput("ЖЖЖЖЖЖЖЖЖЖЖЖЖ", milliseconds(5000))) << session.output();
    session.Write("\033[21~");
    EXPECT_EQ(session.WaitForExit(), 7) << session.output();
  }
}

}  // namespace

// The real reader with its standard streams redirected, without a terminal it can drive, and
// with signals and limits that break writes: it draws on its terminal all the same, standard
// output gets only the exit message, and every end gives the terminal back.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "reliability/hostile_databases.h"
#include "reliability/reader_session.h"

namespace {

const char* const kTerms[] = {"xterm-256color", "screen"};

class StreamsTest : public testing::TestWithParam<const char*> {
 protected:
  // Starts the reader with the options given and, when it should show one, waits for its main
  // menu on the alternate screen.
  std::unique_ptr<ReaderSession> Start(ReaderOptions options, bool menu = true) {
    options.term = GetParam();
    auto reader = std::make_unique<ReaderSession>(options);
    if (menu) {
      EXPECT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
      reader->tmux().WaitUntilStable();
      EXPECT_EQ(reader->tmux().Format("#{alternate_on}"), "1");
    }
    return reader;
  }

  static ReaderOptions Launch(const std::string& launch) {
    ReaderOptions options;
    options.database = SoundDatabaseFile();
    options.launch = launch;
    return options;
  }

  // Waits until a file of the reader's directory holds something; its text.
  static std::string WaitForFile(ReaderSession& reader, const std::string& name) {
    for (int i = 0; i < 300; ++i) {
      std::string text = reader.ReadFile(name);
      if (!text.empty()) return text;
      std::this_thread::sleep_for(Milliseconds(30));
    }
    return "";
  }
};

// Whatever descriptors 0 to 2 are, the screen and the keys are the terminal's.
TEST_P(StreamsTest, RedirectedOrClosedStandardStreams) {
  struct Case {
    const char* launch;
    const char* standard_output;  // what out.txt holds afterwards
  };
  const Case cases[] = {
      {"exec ./ovrin >out.txt", "Return code 007\r\n"},
      {"exec ./ovrin </dev/null", ""},  // no spin at the end of input, F10 reaches it
      {"exec ./ovrin <&-", ""},         // the database is not taken for standard input
      {"exec ./ovrin <&- >&- 2>&-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launch);
    auto reader = Start(Launch(c.launch));
    reader->Press("Enter");  // keys arrive: the reference is followed
    EXPECT_TRUE(reader->tmux().WaitForText("Back to the menu")) << reader->tmux().Capture();
    reader->Press("F10");
    EXPECT_EQ(reader->WaitForStatus(), 7);
    EXPECT_EQ(reader->ReadFile("out.txt"), c.standard_output);
    reader->ExpectTerminalGivenBack();
  }
}

// The F9 prompt and its line are on the terminal; the command writes where the reader's standard
// output goes.
TEST_P(StreamsTest, TheShellPromptIsOnTheTerminalWhenOutputIsRedirected) {
  auto reader = Start(Launch("exec ./ovrin >out.txt"));
  reader->Press("F9");
  ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
  reader->tmux().SendText("echo from-the-command");
  reader->Press("Enter");
  ASSERT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  EXPECT_EQ(reader->ReadFile("out.txt"), "from-the-command\nReturn code 007\r\n");
  reader->ExpectTerminalGivenBack();
}

// Standard output into a pipe whose reader has gone, or onto a full disk: the exit message
// fails and the failure is reported, the reader does not die of SIGPIPE, and the end keeps its
// status.
TEST_P(StreamsTest, AFailedExitMessageIsReported) {
  struct Case {
    const char* launch;
    const char* reason;
  };
  const Case cases[] = {
      {"{ ./ovrin; echo $? >ovrin.status; } | true", "Broken pipe"},
      {"./ovrin >/dev/full; echo $? >ovrin.status", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launch);
    auto reader = Start(Launch(c.launch));
    reader->Press("Down");
    reader->Press("F10");
    EXPECT_EQ(WaitForFile(*reader, "ovrin.status"), "7\n");
    EXPECT_EQ(reader->Stderr(), std::string("ovrin: write standard output: ") + c.reason + "\n");
    reader->ExpectTerminalGivenBack();
  }
}

TEST_P(StreamsTest, WithoutAControllingTerminal) {
  auto reader = Start(Launch("exec setsid -w ./ovrin"), false);
  EXPECT_EQ(reader->WaitForStatus(), 1) << reader->tmux().Capture();
  EXPECT_EQ(reader->Stderr(), "ovrin: open terminal: No such device or address\n");
  reader->ExpectTerminalGivenBack();
}

// The message follows what the line showed before, as the terminal's cursor stood.
TEST_P(StreamsTest, TheExitMessageContinuesAnUnfinishedLine) {
  ReaderOptions options = Launch("exec ./ovrin");
  options.marker_line_end = false;
  auto reader = Start(options);
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  EXPECT_TRUE(reader->tmux().WaitForText("before-ovrinReturn code 007\n"))
      << reader->tmux().Capture();
  reader->ExpectTerminalGivenBack();
}

// After the end of input at the prompt, the next prompt's blank line is a line of its own.
TEST_P(StreamsTest, EndOfInputAtTheShellPrompt) {
  auto reader = Start(Launch("exec ./ovrin"));
  for (int prompt = 1; prompt <= 2; ++prompt) {
    reader->Press("F9");
    ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
    if (prompt == 2) break;
    reader->Press("C-d");
    ASSERT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
  }
  std::istringstream screen(reader->tmux().WaitUntilStable());
  int prompts = 0;
  for (std::string line; std::getline(screen, line);) {
    if (line.rfind("DOS> ", 0) == 0) ++prompts;
    EXPECT_EQ(line.find("OS>"), line.rfind("DOS>", 0) == 0 ? 1u : std::string::npos) << line;
  }
  EXPECT_EQ(prompts, 2) << reader->tmux().Capture();
  reader->Press("C-d");
  ASSERT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  reader->ExpectTerminalGivenBack();
}

// Ctrl+\ is not the terminal's quit signal while the reader runs.
TEST_P(StreamsTest, CtrlBackslashDoesNotQuit) {
  auto reader = Start(Launch("exec ./ovrin"));
  reader->Press("C-\\");
  EXPECT_FALSE(reader->Ended());
  EXPECT_EQ(reader->tmux().Format("#{alternate_on}"), "1");
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  reader->ExpectTerminalGivenBack();
}

// At the prompt of F9, too, Ctrl+\ types nothing and sends no SIGQUIT; SIGINT (Ctrl+C, which
// would end the test's shell too) there ends the reader, and the terminal gets its quit
// character back either way.
TEST_P(StreamsTest, CtrlBackslashAtTheShellPromptDoesNotQuit) {
  auto reader = Start(Launch("exec ./ovrin"));
  reader->Press("F9");
  ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
  reader->Press("C-\\");
  EXPECT_FALSE(reader->Ended());
  reader->tmux().SendText("stty -a >modes.txt");
  reader->Press("Enter");
  ASSERT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
  EXPECT_NE(reader->ReadFile("modes.txt").find("quit = ^\\;"), std::string::npos)
      << reader->ReadFile("modes.txt");
  reader->Press("F9");
  ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
  ASSERT_EQ(kill(reader->Pid(), SIGINT), 0);
  EXPECT_EQ(reader->WaitForStatus(), 128 + SIGINT);
  reader->ExpectTerminalGivenBack();
}

// The command of F9 runs in the shell's modes, its quit character among them; the reader's own
// modes, without it, come back afterwards.
TEST_P(StreamsTest, TheShellCommandHasTheQuitCharacter) {
  auto reader = Start(Launch("exec ./ovrin"));
  reader->Press("F9");
  ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
  reader->tmux().SendText("stty -a >modes.txt");
  reader->Press("Enter");
  ASSERT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
  EXPECT_NE(reader->ReadFile("modes.txt").find("quit = ^\\;"), std::string::npos)
      << reader->ReadFile("modes.txt");
  reader->Press("C-\\");
  EXPECT_FALSE(reader->Ended());
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  reader->ExpectTerminalGivenBack();
}

// Past the file size limit, F2's write fails and is reported; the file keeps whole blocks only.
TEST_P(StreamsTest, F2PastTheFileSizeLimit) {
  auto reader = Start(Launch("ulimit -f 1; exec ./ovrin"));
  for (int press = 1; press <= 40 && !reader->Ended(); ++press)
    reader->Press("F2");
  EXPECT_EQ(reader->WaitForStatus(), 1) << reader->tmux().Capture();
  EXPECT_EQ(reader->Stderr(), "ovrin: write vatrek.txt: File too large\n");
  std::string saved = reader->ReadFile("vatrek.txt");
  std::string block = saved.substr(0, saved.find("\f\r\n") + 3);
  ASSERT_NE(saved.find("MENU\r\n"), std::string::npos) << saved;
  for (std::size_t at = 0; at < saved.size(); at += block.size())
    EXPECT_EQ(saved.substr(at, block.size()), block) << at;
  reader->ExpectTerminalGivenBack();
}

// A terminal that hangs up while its hang-up signal is ignored: the reader ends instead of
// waiting on it for ever.
TEST_P(StreamsTest, AHungUpTerminalEndsTheReader) {
  auto reader = Start(Launch("trap \"\" HUP; exec ./ovrin"));
  int pid = reader->Pid();
  ASSERT_NE(pid, 0);
  reader->tmux().Kill();
  EXPECT_EQ(WaitForFile(*reader, "ovrin.stderr"), "ovrin: read terminal: Input/output error\n");
  kill(pid, SIGKILL);  // should it still run
}

// A FIFO or a directory in the database's place is a database that cannot be opened.
TEST_P(StreamsTest, ADatabaseThatIsNotARegularFile) {
  const std::function<void(const std::string&)> layouts[] = {
      [](const std::string& directory) { mkfifo((directory + "zor.#h#").c_str(), 0600); },
      [](const std::string& directory) {
        std::filesystem::create_directory(directory + "zor.#h#");
      },
  };
  for (const auto& layout : layouts) {
    ReaderOptions options;
    options.prepare = layout;
    auto reader = Start(options, false);
    ASSERT_TRUE(reader->tmux().WaitForText("zor.#h#")) << reader->tmux().Capture();
    EXPECT_EQ(reader->tmux().Format("#{alternate_on}"), "1");
    reader->Press("Enter");  // closes the open-error box
    EXPECT_EQ(reader->WaitForStatus(), 7);
    EXPECT_TRUE(reader->tmux().WaitForText("Return code 007"));
    reader->ExpectTerminalGivenBack();
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, StreamsTest, testing::ValuesIn(kTerms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Terminals the reader cannot drive are refused before anything is written to them.
TEST(RefusedTerminalTest, TermWithoutCursorAddressingOrUnknown) {
  struct Case {
    const char* term;
    const char* reason;
  };
  const Case cases[] = {
      {"dumb", "the terminal cannot move its cursor (see TERM)"},
      // Cursor addressing, but paper: the entry of the test's own below.
      {"ovrin-hardcopy", "the terminal cannot move its cursor (see TERM)"},
      {"no-such-terminal", "not a terminal that curses can drive (see TERM)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ReaderOptions options;
    options.database = SoundDatabaseFile();
    options.term = c.term;
    options.launch = "TERMINFO=$PWD/terminfo exec ./ovrin";
    options.prepare = [](const std::string& directory) {
      std::ofstream(directory + "hardcopy.src")
          << "ovrin-hardcopy|paper terminal that claims cursor addressing,\n"
          << "\thc, cols#80, lines#25, cr=\\r, cup=\\E[%i%p1%d;%p2%dH,\n";
      std::string compile = "tic -o '" + directory + "terminfo' '" + directory + "hardcopy.src'";
      ASSERT_EQ(std::system(compile.c_str()), 0);
    };
    ReaderSession reader(options);
    EXPECT_EQ(reader.WaitForStatus(), 1) << reader.tmux().Capture();
    EXPECT_EQ(reader.Stderr(), std::string("ovrin: open terminal: ") + c.reason + "\n");
    reader.ExpectTerminalGivenBack();
  }
}

}  // namespace

// Every way the real reader ends gives the terminal back: normal screen, cursor, modes; each
// with its own exit status. And a kill loses nothing that F2 already wrote.
#include <signal.h>

#include <gtest/gtest.h>

#include "reliability/hostile_databases.h"
#include "reliability/reader_session.h"

namespace {

const char* const kTerms[] = {"tmux-256color", "xterm-256color", "screen"};

class EndingTest : public testing::TestWithParam<const char*> {
 protected:
  // Starts the reader and waits for its main menu.
  std::unique_ptr<ReaderSession> Start(std::optional<std::string> database = SoundDatabaseFile(),
                                       std::vector<std::pair<std::string, std::string>> env = {}) {
    ReaderOptions options;
    options.database = std::move(database);
    options.term = GetParam();
    options.environment = std::move(env);
    auto reader = std::make_unique<ReaderSession>(options);
    pid = reader->Pid();
    EXPECT_NE(pid, 0);
    if (options.database) {
      EXPECT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
      reader->tmux().WaitUntilStable();
      EXPECT_EQ(reader->tmux().Format("#{alternate_on}"), "1");
      EXPECT_EQ(reader->tmux().Format("#{mouse_any_flag}"), "1");
    }
    return reader;
  }

  int pid = 0;
};

TEST_P(EndingTest, F10) {
  auto reader = Start();
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  EXPECT_TRUE(reader->tmux().WaitForText("Return code 007"));
  reader->ExpectTerminalGivenBack();
}

TEST_P(EndingTest, EscOnTheFirstSubsection) {
  auto reader = Start();
  reader->Press("Escape");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  EXPECT_TRUE(reader->tmux().WaitForText("Return code 007"));
  reader->ExpectTerminalGivenBack();
}

TEST_P(EndingTest, NoDatabase) {
  auto reader = Start(std::nullopt);
  ASSERT_TRUE(reader->tmux().WaitForText("zor.#h#")) << reader->tmux().Capture();
  reader->Press("Enter");  // closes the open-error box before its time-out
  EXPECT_EQ(reader->WaitForStatus(), 7);
  EXPECT_TRUE(reader->tmux().WaitForText("Return code 007"));
  reader->ExpectTerminalGivenBack();
}

TEST_P(EndingTest, ReadFailureMidRun) {
  // Subsection 2, which the first reference names, lies in record 60 of a one-record file.
  auto reader = Start(WithWord(SoundDatabaseFile(), 94 + 4, 60));
  reader->Press("Enter");
  EXPECT_EQ(reader->WaitForStatus(), 1);
  EXPECT_EQ(reader->Stderr(),
            "ovrin: read " + reader->directory() + "zor.#h#: record past the end of the file\n");
  reader->ExpectTerminalGivenBack();
}

TEST_P(EndingTest, F9WithoutAnInterpreter) {
  auto reader = Start(SoundDatabaseFile(), {{"COMSPEC", "/nonexistent"}});
  reader->Press("F9");
  ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
  reader->tmux().SendText("echo never");
  reader->Press("Enter");
  EXPECT_EQ(reader->WaitForStatus(), 0);
  EXPECT_TRUE(reader->tmux().WaitForText("Could not run COMMAND.COM"));
  reader->ExpectTerminalGivenBack();
}

TEST_P(EndingTest, ACrashOfTheCommandLeavesTheReaderWorking) {
  auto reader = Start();
  reader->Press("F9");
  ASSERT_TRUE(reader->tmux().WaitForText("DOS> ")) << reader->tmux().Capture();
  reader->tmux().SendText("sh -c 'kill -SEGV $$'");
  reader->Press("Enter");
  ASSERT_TRUE(reader->tmux().WaitForText("Topic two")) << reader->tmux().Capture();
  EXPECT_EQ(reader->tmux().Format("#{alternate_on}"), "1");
  reader->Press("Enter");  // still reads keys: follows the reference
  EXPECT_TRUE(reader->tmux().WaitForText("Back to the menu")) << reader->tmux().Capture();
  reader->Press("F10");
  EXPECT_EQ(reader->WaitForStatus(), 7);
  reader->ExpectTerminalGivenBack();
}

TEST_P(EndingTest, EndingSignals) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    auto reader = Start();
    ASSERT_EQ(kill(pid, signal_number), 0);
    EXPECT_EQ(reader->WaitForStatus(), 128 + signal_number) << reader->tmux().Capture();
    reader->ExpectTerminalGivenBack();
  }
}

TEST_P(EndingTest, AKillLosesNoBlockWrittenByF2) {
  auto reader = Start();
  reader->Press("F2");
  reader->Press("Enter");  // to subsection 2
  ASSERT_TRUE(reader->tmux().WaitForText("Back to the menu")) << reader->tmux().Capture();
  reader->Press("F2");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_EQ(reader->WaitForStatus(), 128 + SIGKILL);
  std::string saved = reader->ReadFile("vatrek.txt");
  std::size_t menu = saved.find("MENU\r\n");
  std::size_t two = saved.find("Back to the menu\r\n");
  EXPECT_NE(menu, std::string::npos) << saved;
  EXPECT_NE(two, std::string::npos) << saved;
  EXPECT_LT(menu, two) << saved;
}

INSTANTIATE_TEST_SUITE_P(Terms, EndingTest, testing::ValuesIn(kTerms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace

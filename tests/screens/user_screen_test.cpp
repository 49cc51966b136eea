/*
 * Checks the two ways back to the user's side: viewing the saved screen and running one typed
 * command. Both work on the simulated platform in the global memory, which is reset before each
 * case. For the first, a saved screen is covered and ShowUserScreen must bring back the same bytes
 * until a key or the time-out. For the second, lines are queued as console input and RunDosShell
 * is judged by the cleared screen, the prompt and the commands passed to the interpreter.
 */
#include "screens/user_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/drawing.h"
#include "screens/opening_screen.h"
#include "support/memory_platform.h"

namespace {

// The user's screen saved as at start-up, then covered by the reader's own.
void SaveAndCoverUserScreen(Byte* saved) {
  // The order counts: the copy for comparison is taken after FillUserScreen and before
  // ShowOpeningScreen overwrites the cells. The caller's array must hold kScreenBytes.
  ResetMemoryPlatform();
  FillUserScreen();
  SaveScreen(1, 1, 25, 80);
  std::copy(std::begin(memory.cells), std::end(memory.cells), saved);
  ShowOpeningScreen();
}

TEST(ShowUserScreen, ShowsTheSavedScreenUntilAKeyWhichItConsumes) {
  Byte saved[kScreenBytes];
  SaveAndCoverUserScreen(saved);
  // Of the two queued keys the Esc alone may be taken; it comes back in last_key with its shift
  // state, and Down stays in the queue.
  PressKey(key::kEsc, 300, 0x0020);
  PressKey(key::kDown, 500);
  KeyRecord last_key{};
  ShowUserScreen(32000, last_key);
  EXPECT_TRUE(std::equal(std::begin(saved), std::end(saved), std::begin(memory.cells)));
  EXPECT_EQ(last_key.code, key::kEsc);
  EXPECT_EQ(last_key.shift, 0x0020);
  ASSERT_EQ(memory.keys.size(), 1u) << "the Esc does not reach the viewer";
  EXPECT_EQ(memory.keys.front().code, key::kDown);
  EXPECT_GE(memory.cursor_row, kScreenRows) << "the cursor is hidden";
}

TEST(ShowUserScreen, ComesBackByItselfAfterTheTimeOut) {
  Byte saved[kScreenBytes];
  SaveAndCoverUserScreen(saved);
  std::uint32_t start = memory.clock;
  // The record starts with other values than zero, so the zeros expected below prove that a
  // time-out clears it. With no key queued, the clock is what ends the wait.
  KeyRecord last_key{0x1C0D, 0x1234};
  ShowUserScreen(32000, last_key);
  EXPECT_TRUE(std::equal(std::begin(saved), std::end(saved), std::begin(memory.cells)));
  EXPECT_GE(memory.clock - start, 32000u);
  EXPECT_EQ(last_key.code, 0);
  EXPECT_EQ(last_key.shift, 0);
}

// What a single RunDosShell writes before it reads a line; two calls give it twice.
const std::string kPromptOutput = " \r\nDOS> ";

// RowAttributes gives two hex digits a cell, so a row in 0x0F reads as 80 times "0F". A failed
// ASSERT leaves just this helper, and the calling test continues.
void ExpectScreenCleared() {
  std::string attributes;
  for (int c = 1; c <= kScreenColumns; ++c)
    attributes += "0F";
  for (int r = 1; r <= kScreenRows; ++r) {
    ASSERT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
    ASSERT_EQ(RowAttributes(r), attributes) << "row " << r;
  }
}

TEST(RunDosShell, RunsTheTypedCommandUpToItsLastNonBlank) {
  // 79 letters and the b make 80 characters, so the b is the last one kept.
  const std::string long_line = std::string(79, 'a') + "bREST-OF-THE-LINE";
  struct {
    const char* name;
    std::string typed;
    std::string command;
  } const cases[] = {
      {"longer than 80: the first 80 (and a shorter one next)", long_line, long_line.substr(0, 80)},
      {"plain", "dir /w", "dir /w"},
      {"trailing blanks dropped", "ls -l    ", "ls -l"},
      {"leading blanks kept", "  echo hi", "  echo hi"},
      {"code page 866 bytes as typed", "echo \x8F\xE0\xA8\xA2\xA5\xE2",
       "echo \x8F\xE0\xA8\xA2\xA5\xE2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMemoryPlatform();
    FillUserScreen();
    memory.console_input.push_back(c.typed);
    RunDosShell();
    ExpectScreenCleared();
    EXPECT_EQ(memory.console_output, kPromptOutput);
    // Comparing with a list of one command also rules out a second call.
    EXPECT_EQ(memory.interpreter_calls, std::vector<std::string>{c.command});
    EXPECT_TRUE(memory.console_input.empty());
  }
}

// The rest of a long line is gone with it: the next F9 meets the end of input and runs nothing.
TEST(RunDosShell, RestOfALongLineIsNotASecondCommand) {
  ResetMemoryPlatform();
  memory.console_input.push_back(std::string(80, 'x') + "; rm -rf something");
  RunDosShell();
  RunDosShell();
  EXPECT_EQ(memory.interpreter_calls, std::vector<std::string>{std::string(80, 'x')});
  EXPECT_EQ(memory.console_output, kPromptOutput + kPromptOutput);
}

TEST(RunDosShell, ReturnsWithoutRunningOnAnEmptyLineOrEndOfInput) {
  struct {
    const char* name;
    std::vector<std::string> input;
  } const cases[] = {
      {"empty line", {""}},
      {"blanks only", {"      "}},
      {"end of input", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMemoryPlatform();
    FillUserScreen();
    // An empty list is end of input, with no line to read, whereas {""} holds one line without
    // characters.
    memory.console_input.assign(c.input.begin(), c.input.end());
    RunDosShell();
    ExpectScreenCleared();
    EXPECT_EQ(memory.console_output, kPromptOutput);
    EXPECT_TRUE(memory.interpreter_calls.empty());
  }
}

TEST(RunDosShell, InterpreterThatCannotStartEndsTheProgramWithStatusZero) {
  ResetMemoryPlatform();
  memory.interpreter_fails = true;
  memory.console_input.push_back("edit notes.txt");
  // Stays at -1 if no exit is thrown, which tells that apart from the expected status 0.
  int status = -1;
  try {
    RunDosShell();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 0);
  // The attempt is recorded although it fails, and the message follows the prompt on the console.
  EXPECT_EQ(memory.interpreter_calls, std::vector<std::string>{"edit notes.txt"});
  EXPECT_EQ(memory.console_output, kPromptOutput + "Could not run COMMAND.COM\r\n");
  ExpectScreenCleared();
}

}  // namespace

/*
 * Runs the whole reader on the in-memory platform and checks how it starts and how it ends. A test
 * resets the platform, installs a one-subsection database or points the program at an empty
 * directory, queues its keys and then calls RunReader, which gives 7 when the program ended and -1
 * when the keys ran out first. The checks then read two globals, the reader's state and the
 * platform's memory, so the reset has to come before anything is queued or filled in.
 */
#include "control/startup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

// Shared by the tests and not cleared between them, so the starting values checked below must be
// set by the run itself.
ProgramState state;

WriterDatabase OneSubsection(const std::string& title) {
  WriterDatabase db;
  db.title = title;
  db.subsections.push_back(NumberedSubsection(1, "Меню", 3));
  return db;
}

struct TitleCase {
  std::string title;
  int expected_length;
};

// The length runs from the blank at index 0 to the last non-blank character: "ABC" gives 1 + 3 =
// 4, and "  x" also 4, as its own leading blanks count. A title of blanks alone gives 0, not 1.
TEST(StartUp, TitleLengthCountsTheLeadingBlank) {
  const TitleCase cases[] = {
      {std::string(32, ' '), 0},
      {std::string(32, 'T'), 33},
      {"ABC", 4},
      {"  x", 4},
  };
  for (const TitleCase& c : cases) {
    ResetReader();
    ScratchDirectory directory = InstallDatabase(OneSubsection(c.title));
    PressKey(key::F(10));
    EXPECT_EQ(RunReader(state), 7);
    EXPECT_EQ(state.title_length, c.expected_length) << "'" << c.title << "'";
    EXPECT_EQ(state.title_field[0], ' ');
    EXPECT_EQ(state.title_field[33], ' ');
  }
}

TEST(StartUp, StartsOnSubsectionOneWithTheInitialState) {
  ResetReader();
  ScratchDirectory directory = InstallDatabase(OneSubsection("Справка"));
  EXPECT_EQ(RunReader(state), -1);  // waiting for the first key
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_EQ(state.top_line, 1);
  EXPECT_EQ(state.selected_link, 1);
  EXPECT_EQ(state.key_wait_timeout, 32000);
  // Compares all 40 bytes, so the blanks padding the name count too.
  EXPECT_EQ(std::memcmp(state.output_file_name, "vatrek.txt                              ", 40), 0);
  EXPECT_EQ(state.output_file_open, 0);
  EXPECT_EQ(state.text.count, 3);
}

TEST(LeaveProgram, F10GivesTheUsersScreenBackAndReturnCode7) {
  ResetReader();
  ScratchDirectory directory = InstallDatabase(OneSubsection("Справка"));
  FillUserScreen();
  Byte before[kScreenBytes];
  std::memcpy(before, memory.cells, sizeof before);
  PressKey(key::F(10));
  EXPECT_EQ(RunReader(state), 7);
  EXPECT_EQ(memory.console_output, "Return code 007\r\n");
  EXPECT_EQ(std::memcmp(memory.cells, before, sizeof before), 0);
  EXPECT_GT(memory.cursor_row, 24);  // left hidden
}

TEST(LeaveProgram, FinishesAnUnfinishedConsoleLineFirst) {
  ResetReader();
  ScratchDirectory directory = InstallDatabase(OneSubsection("Справка"));
  memory.console_input.clear();  // F9 meets the end of input after its prompt
  PressKey(key::F(9));
  PressKey(key::F(10));
  EXPECT_EQ(RunReader(state), 7);
  // The prompt leaves its line open, hence the extra line end before the return code.
  EXPECT_EQ(memory.console_output, " \r\nDOS> \r\nReturn code 007\r\n");
}

TEST(StartUp, WithoutTheDatabaseShowsTheBoxAndEndsWith7) {
  ResetReader();
  ScratchDirectory empty;
  memory.program_path = empty.path + "ovrin";
  FillUserScreen();
  Byte before[kScreenBytes];
  std::memcpy(before, memory.cells, sizeof before);
  std::uint32_t started = memory.clock;
  EXPECT_EQ(RunReader(state), 7);
  EXPECT_EQ(memory.tones, 2);
  // The clock counts hundredths of a second.
  EXPECT_GE(memory.clock - started, 500u);  // the box waited its 5 seconds
  EXPECT_EQ(memory.console_output, "Return code 007\r\n");
  EXPECT_EQ(std::memcmp(memory.cells, before, sizeof before), 0);
  // At the second tone the box stood over the opening screen.
  const Byte* shown = memory.cells_at_last_tone;
  EXPECT_EQ(shown[0], 0xB0);
  EXPECT_EQ(shown[1], 0x3E);
  // A row takes 160 bytes, a character and an attribute for each of 80 columns; the final + 1
  // picks the attribute, at offset 1440 + 52 + 1 = 1493.
  EXPECT_EQ(shown[160 * 9 + 2 * 26 + 1], 0x74);  // row 10, column 27
}

}  // namespace

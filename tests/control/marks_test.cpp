// Marks (m, ') and the last place (--resume) in the whole reader, with the state file in a
// scratch directory: where they lead, that they last from run to run, and what a database
// changed since makes of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/command_loop.h"
#include "control/startup.h"
#include "state/state_file.h"
#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kM = key::Char('m', 0x32);
constexpr std::uint16_t kQuote = key::Char('\'', 0x28);
constexpr std::uint16_t kA = key::Char('a', 0x1E);
constexpr std::uint16_t kZ = key::Char('Z', 0x2C);

// Subsection 1 leads to 2 (45 lines, references on lines 5, 30 and 40) and to 3 (short).
WriterDatabase MarksDatabase(int long_lines = 45, bool third = true) {
  WriterDatabase db;
  db.title = Cp866FromUtf8("Метки");
  db.count = 3;
  WriterSubsection menu;
  menu.number = 1;
  menu.title = Cp866FromUtf8("Главное меню");
  menu.lines.push_back(TextLineWith("  Длинный   Короткий", {{2, "Длинный"}, {3, "Короткий"}}));
  db.subsections.push_back(menu);
  std::vector<LineRef> references;
  for (int line : {5, 30, 40}) {
    if (line <= long_lines) references.push_back({line, 1, "меню"});
  }
  db.subsections.push_back(NumberedSubsection(2, "Длинный", long_lines, references));
  if (third) db.subsections.push_back(NumberedSubsection(3, "Короткий", 3));
  return db;
}

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

#ifdef _WIN32
constexpr char kBaseVariable[] = "LOCALAPPDATA";
#else
constexpr char kBaseVariable[] = "XDG_STATE_HOME";
#endif

class MarksTest : public testing::Test {
 protected:
  void SetUp() override {
    SetVariable(kBaseVariable, (fs::path(NativePath(directory_.path)) / "state").string().c_str());
    file_ = directory_.path + "marks.db";
    WriteDatabaseFile(MarksDatabase(), file_);
    state_ = std::make_unique<ProgramState>();
  }
  void TearDown() override {
    SetVariable(kBaseVariable, nullptr);
    UsePlaces(nullptr);
  }

  // One run on the database with keys: -1 when they ran out, else its status.
  int Run(const std::vector<std::uint16_t>& keys, bool resume = false, bool keep = true,
          const char* topic = nullptr) {
    ResetReader();
    for (std::uint16_t k : keys)
      PressKey(k);
    return RunReader(*state_, StartRequest{file_.c_str(), topic, resume, keep, false});
  }

  ScratchDirectory directory_;
  std::string file_;
  std::unique_ptr<ProgramState> state_;
};

// Into the long subsection, its second page with the reference on line 40 selected.
const std::vector<std::uint16_t> kToTheMark = {key::kEnter, key::kPgDn, key::kRight};

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                     const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(MarksTest, AMarkLeadsBackWithAHistoryStep) {
  const std::vector<std::uint16_t> marked = kToTheMark + std::vector<std::uint16_t>{kM, kA};
  ASSERT_EQ(Run(marked + std::vector<std::uint16_t>{key::F(8)}), -1);
  const std::int16_t top = state_->top_line;
  const std::int16_t selected = state_->selected_link;
  ASSERT_EQ(state_->current_subsection, 2);
  ASSERT_EQ(top, 23);
  ASSERT_EQ(selected, 3);
  const std::vector<std::uint16_t> back =
      marked + std::vector<std::uint16_t>{key::F(5), key::kDown, kQuote, kA};
  EXPECT_EQ(Run(back), -1);
  EXPECT_EQ(state_->current_subsection, 2);
  EXPECT_EQ(state_->top_line, top);
  EXPECT_EQ(state_->selected_link, selected);
  // ESC comes back to the main menu, on the reference it had.
  EXPECT_EQ(Run(back + std::vector<std::uint16_t>{key::kEsc}), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  EXPECT_EQ(state_->selected_link, 2);
}

TEST_F(MarksTest, ThePromptShowsInTheFrameAndAnyOtherKeyGivesUp) {
  EXPECT_EQ(Run({key::kEnter, kM}), -1);
  EXPECT_EQ(CompareScreen(OVRIN_SCENARIO_DIR, "mark_prompt", memory.cells), "");
  EXPECT_EQ(Run({key::kEnter, key::F(8)}), -1);
  const std::string before = ScreenDump(memory.cells);
  for (std::uint16_t other : {key::kEsc, key::kEnter, key::Char('1', 0x02), key::kDown}) {
    EXPECT_EQ(Run({key::kEnter, kM, other, key::F(8)}), -1);
    EXPECT_EQ(ScreenDump(memory.cells), before);
    EXPECT_EQ(Run({key::kEnter, kQuote, other, key::F(8)}), -1);
    EXPECT_EQ(ScreenDump(memory.cells), before);
    EXPECT_EQ(memory.tones, 0);
  }
  // A letter without a mark: the tone, and nothing else.
  EXPECT_EQ(Run({key::kEnter, kQuote, kZ, key::F(8)}), -1);
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(ScreenDump(memory.cells), before);
}

TEST_F(MarksTest, MarksAndTheLastPlaceLastFromRunToRun) {
  ASSERT_EQ(Run(kToTheMark + std::vector<std::uint16_t>{kM, kZ, key::F(10)}), 7);
  EXPECT_EQ(Run({kQuote, kZ}), -1);
  EXPECT_EQ(state_->current_subsection, 2);
  EXPECT_EQ(state_->top_line, 23);
  EXPECT_EQ(state_->selected_link, 3);
  // That run ended where the mark led, and q records it as F10 does.
  EXPECT_EQ(Run({kQuote, kZ, key::kDown, key::Char('q', 0x10)}), 7);
  EXPECT_EQ(Run({}, true), -1);
  EXPECT_EQ(state_->current_subsection, 2);
  EXPECT_EQ(state_->top_line, 24);
  EXPECT_EQ(state_->selected_link, 3);
  // The main menu is beneath the last place, as beneath a TOPIC.
  EXPECT_EQ(Run({key::kEsc}, true), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  // Without --resume the start is as ever; ESC ending at the main menu is recorded too.
  EXPECT_EQ(Run({key::kDown, key::kEsc}), 7);
  EXPECT_EQ(Run({}, true), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  EXPECT_EQ(state_->selected_link, 2);
  EXPECT_EQ(Run({key::kEsc}, true), 7) << "nothing beneath subsection 1";
  // A TOPIC beats --resume.
  EXPECT_EQ(Run({}, true, true, "3"), -1);
  EXPECT_EQ(state_->current_subsection, 3);
}

TEST_F(MarksTest, WithoutTheStateFileMarksLastTheRunOnly) {
  EXPECT_EQ(
      Run(kToTheMark + std::vector<std::uint16_t>{kM, kA, key::F(5), kQuote, kA}, false, false),
      -1);
  EXPECT_EQ(state_->current_subsection, 2);
  EXPECT_FALSE(fs::exists(directory_.path + "state"));
  EXPECT_EQ(Run({kQuote, kA, key::F(8)}, true, false), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  EXPECT_EQ(memory.tones, 1);
}

// The database rebuilt after the mark: a page past the text's end becomes its last page, a
// reference past the last its last; a subsection that has lost its text is not gone to.
TEST_F(MarksTest, PlacesInADatabaseChangedSinceAreFittedOrPassedOver) {
  ASSERT_EQ(Run({key::kEnter, key::kEnd, kM, kA, key::F(10)}), 7);  // line 24, reference 3
  WriteDatabaseFile(MarksDatabase(30), file_);
  EXPECT_EQ(Run({kQuote, kA}), -1);
  EXPECT_EQ(state_->current_subsection, 2);
  EXPECT_EQ(state_->top_line, 9);  // 30 lines: the last page begins with line 9
  EXPECT_EQ(state_->selected_link, 2);
  EXPECT_EQ(Run({}, true), -1);  // the last place was the same
  EXPECT_EQ(state_->top_line, 9);
  WriteDatabaseFile(MarksDatabase(10), file_);
  EXPECT_EQ(Run({kQuote, kA}), -1);
  EXPECT_EQ(state_->top_line, 1);
  EXPECT_EQ(state_->selected_link, 1);

  ASSERT_EQ(Run({key::kRight, key::kEnter, kM, kA, key::F(10)}), 7);  // subsection 3
  WriteDatabaseFile(MarksDatabase(45, false), file_);
  EXPECT_EQ(Run({kQuote, kA, key::F(8)}), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(Run({}, true), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  EXPECT_EQ(Run({key::kEsc}, true), 7);
}

}  // namespace

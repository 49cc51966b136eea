// The index (i) in the whole reader: what it lists and how typing filters it, as screens; the
// keys and the mouse that move in it; ENTER as a followed reference and ESC changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/command_loop.h"
#include "database/database_file.h"
#include "index/titles.h"
#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

ProgramState state;

// 40 numbers, 39 subsections with text (20 has none): "Раздел k", and a few with words of their
// own. Subsection 1 leads to 30, which is long.
WriterDatabase IndexDatabase() {
  WriterDatabase db;
  db.title = Cp866FromUtf8("Указатель");
  db.count = 40;
  for (int k = 1; k <= 40; ++k) {
    if (k == 20) continue;
    std::string title = "Раздел " + std::to_string(k);
    if (k == 1) title = "Главное меню";
    if (k == 12) title = "Команда prune";
    if (k == 25) title = "Команда PUSH";
    if (k == 33) title = "Очистка: prune и gc";
    if (k == 1) {
      db.subsections.push_back(NumberedSubsection(k, title, 3, {{2, 30, "долгий"}}));
    } else if (k == 30) {
      db.subsections.push_back(
          NumberedSubsection(k, title, 45, {{3, 1, "меню"}, {28, 2, "второй"}, {40, 1, "меню"}}));
    } else {
      db.subsections.push_back(NumberedSubsection(k, title, 2));
    }
  }
  return db;
}

constexpr std::uint16_t kI = key::Char('i', 0x17);

std::uint16_t Typed(char c) {
  return key::Char(static_cast<Byte>(c));
}

// The letters of a UTF-8 text as the keyboard types them, in code page 866.
std::vector<std::uint16_t> TypedText(const std::string& utf8) {
  std::vector<std::uint16_t> keys;
  for (char c : Cp866FromUtf8(utf8))
    keys.push_back(key::Char(static_cast<Byte>(c)));
  return keys;
}

int RunScript(const std::vector<std::uint16_t>& keys) {
  ResetReader();
  ScratchDirectory directory = InstallDatabase(IndexDatabase());
  for (std::uint16_t k : keys)
    PressKey(k);
  return RunReader(state);
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                     const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Compare(const std::string& name) {
  return CompareScreen(OVRIN_SCENARIO_DIR, name, memory.cells);
}

// Into subsection 30, its second page, the reference on line 28 selected.
const std::vector<std::uint16_t> kIntoLongText = {key::kEnter, key::kPgDn, key::kDown};

struct ScreenCase {
  const char* name;
  std::vector<std::uint16_t> keys;
};

// What the index shows, each after the keys from the start.
const ScreenCase kScreenCases[] = {
    {"index_opened", {kI}},
    {"index_opened_over_a_later_subsection", kIntoLongText + std::vector<std::uint16_t>{kI}},
    {"index_filtered_by_letters", std::vector<std::uint16_t>{kI} + TypedText("КОМ")},
    {"index_filtered_by_digits", {kI, Typed('1')}},
    {"index_filter_taken_back", std::vector<std::uint16_t>{kI} + TypedText("prunx") +
                                    std::vector<std::uint16_t>{key::kBackspace}},
    {"index_nothing_fits", std::vector<std::uint16_t>{kI} + TypedText("qim?")},
    {"index_paged", {kI, key::kPgDn, key::kDown}},
    {"index_at_the_end", {kI, key::kEnd}},
};

class IndexScreenTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(IndexScreenTest, ShowsItsScreen) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(RunScript(c.keys), -1);
  EXPECT_EQ(Compare(c.name), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, IndexScreenTest, testing::ValuesIn(kScreenCases),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.name);
                         });

struct ChoiceCase {
  const char* name;
  std::vector<std::uint16_t> keys;  // after i, before ENTER
  int chosen;
};

// The subsection ENTER goes to after keys in the index opened on subsection 1.
const ChoiceCase kChoiceCases[] = {
    {"TheCurrentOneUnmoved", {}, 1},
    {"Down", {key::kDown, key::kDown}, 3},
    {"UpAtTheTop", {key::kUp}, 1},
    {"End", {key::kEnd}, 40},
    {"HomeAfterEnd", {key::kEnd, key::kHome}, 1},
    {"PgDnPastTheEmptyOne", {key::kPgDn}, 24},  // 23 entries on, 20 is not listed
    {"PgDnTwice", {key::kPgDn, key::kPgDn}, 40},
    {"PgUpAtTheTop", {key::kPgUp}, 1},
    {"ThePrefixOfANumber", {Typed('3'), key::kDown}, 13},  // 3, then 13
    {"ANumberAndItsTitle", {Typed('1'), Typed('2')}, 12},
    {"TypedLatinWithoutCase", TypedText("PUSH"), 25},
    {"TypedCyrillicWithoutCase", TypedText("очистка"), 33},
    {"LettersTheViewerTakesAreTyped", TypedText("prune и"), 33},
    {"AfterBackspace",
     TypedText("prune ") + std::vector<std::uint16_t>{key::kBackspace, key::kDown}, 33},
    {"CtrlBackspaceClearsAll", TypedText("gc") + std::vector<std::uint16_t>{key::kCtrlBackspace},
     1},
    {"KeypadDigitsAreTyped", {key::Char('4', 0x4B)}, 4},
};

class IndexChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(IndexChoiceTest, EnterGoesThere) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(
      RunScript(std::vector<std::uint16_t>{kI} + c.keys + std::vector<std::uint16_t>{key::kEnter}),
      -1);
  EXPECT_EQ(state.current_subsection, c.chosen);
  EXPECT_EQ(state.top_line, 1);
  EXPECT_EQ(state.selected_link, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, IndexChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                           return std::string(info.param.name);
                         });

// ENTER is a history step as a followed reference is: ESC comes back to the subsection left, on
// its page and reference, and only then to those before it.
TEST(Index, EnterIsAHistoryStepAndEscComesBackToThePlace) {
  ASSERT_EQ(RunScript(kIntoLongText + std::vector<std::uint16_t>{key::F(8)}), -1);
  const std::string left = ScreenDump(memory.cells);
  const std::int16_t top = state.top_line;
  const std::int16_t selected = state.selected_link;
  ASSERT_EQ(state.current_subsection, 30);
  ASSERT_GT(top, 1);
  const std::vector<std::uint16_t> there = kIntoLongText + std::vector<std::uint16_t>{kI} +
                                           TypedText("push") +
                                           std::vector<std::uint16_t>{key::kEnter};
  EXPECT_EQ(RunScript(there), -1);
  EXPECT_EQ(state.current_subsection, 25);
  EXPECT_EQ(RunScript(there + std::vector<std::uint16_t>{key::kEsc}), -1);
  EXPECT_EQ(state.current_subsection, 30);
  EXPECT_EQ(state.top_line, top);
  EXPECT_EQ(state.selected_link, selected);
  EXPECT_EQ(ScreenDump(memory.cells), left);
  EXPECT_EQ(RunScript(there + std::vector<std::uint16_t>{key::kEsc, key::kEsc}), -1);
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_EQ(RunScript(there + std::vector<std::uint16_t>{key::kEsc, key::kEsc, key::kEsc}), 7);
}

// ESC leaves the index with nothing changed, whatever was typed or moved; so does ENTER when
// nothing fits.
TEST(Index, EscChangesNothing) {
  ASSERT_EQ(RunScript(kIntoLongText + std::vector<std::uint16_t>{key::F(8)}), -1);
  const std::string before = ScreenDump(memory.cells);
  const std::vector<std::vector<std::uint16_t>> ways = {
      {kI, key::kEsc},
      {kI, key::kEnd, key::kPgUp, Typed('k'), key::kEsc},
      {kI, Typed('z'), key::kEnter, key::kEsc},
  };
  for (const std::vector<std::uint16_t>& way : ways) {
    EXPECT_EQ(RunScript(kIntoLongText + way + std::vector<std::uint16_t>{key::F(8)}), -1);
    EXPECT_EQ(ScreenDump(memory.cells), before);
    EXPECT_EQ(state.current_subsection, 30);
  }
  // The history is as it was: ESC goes back to subsection 1, a second one ends.
  EXPECT_EQ(RunScript(kIntoLongText + ways[1] + std::vector<std::uint16_t>{key::kEsc}), -1);
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_EQ(RunScript(kIntoLongText + ways[1] + std::vector<std::uint16_t>{key::kEsc, key::kEsc}),
            7);
}

TEST(Index, AClickOnAnEntryGoesThereTheWheelMoves) {
  auto run = [](const std::vector<std::pair<MouseAction, int>>& mouse, int column = 20) {
    ResetReader();
    ScratchDirectory directory = InstallDatabase(IndexDatabase());
    PressKey(kI);
    for (const auto& [action, row] : mouse)
      PressMouse(action, row, column);
    return RunReader(state);
  };
  EXPECT_EQ(run({{MouseAction::kClick, 5}}), -1);  // the third row: subsection 3
  EXPECT_EQ(state.current_subsection, 3);
  EXPECT_EQ(run({{MouseAction::kWheelDown, 10},
                 {MouseAction::kWheelDown, 10},
                 {MouseAction::kWheelUp, 10},
                 {MouseAction::kClick, 25}},
                45),  // the ENTER hint
            -1);
  EXPECT_EQ(state.current_subsection, 2);
  EXPECT_EQ(run({{MouseAction::kClick, 25}, {MouseAction::kClick, 4}}, 65), -1);  // the ESC hint
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_NE(RowText(2).find("Главное меню"), std::string::npos) << RowText(2);
  // Beyond the last entry and on the frame a click is nothing.
  ResetReader();
  {
    ScratchDirectory directory = InstallDatabase(IndexDatabase());
    PressKey(kI);
    for (Byte c : Cp866FromUtf8("PUSH"))
      PressKey(key::Char(c));
    PressMouse(MouseAction::kClick, 4, 20);
    PressMouse(MouseAction::kClick, 3, 1);
    PressKey(key::kEnter);
    EXPECT_EQ(RunReader(state), -1);
  }
  EXPECT_EQ(state.current_subsection, 25);
}

// The titles as read from the file: each subsection with text once, by number, without the
// blanks at its ends; a title longer than a line is cut to 78 characters as the decoder cuts it.
TEST(Titles, AreReadAsTheDecoderReadsThem) {
  WriterDatabase db;
  db.title = "T";
  db.count = 5;
  db.subsections.push_back(NumberedSubsection(1, "  Первый  ", 1));
  WriterSubsection long_title = NumberedSubsection(3, std::string(100, 'x'), 1);
  db.subsections.push_back(long_title);
  db.subsections.push_back(NumberedSubsection(5, "", 1));
  ResetReader();
  ScratchDirectory directory = InstallDatabase(db);
  std::int16_t status = 0;
  OpenDatabaseFile((directory.path + "zor.#h#").c_str(), status);
  ASSERT_EQ(status, 0);
  static RecordBuffer buffer;
  static SubsectionDirectory entries;
  Byte title[kTitleWidth];
  ReadDirectory(buffer, title, entries);
  static TitleList list;
  ReadTitles(entries, list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.entries[1].subsection, 1);
  EXPECT_EQ(Utf8FromCp866(list.entries[1].text, list.entries[1].length), "Первый");
  EXPECT_EQ(list.entries[2].subsection, 3);
  EXPECT_EQ(list.entries[2].length, kLineWidth);
  EXPECT_EQ(list.entries[3].subsection, 5);
  EXPECT_EQ(list.entries[3].length, 0);

  // Streams far apart and out of number order, and one that the file ends inside.
  db.subsections[0].start = 300000;
  db.subsections[1].start = 4096;
  db.subsections[2].start = 200000;
  db.subsections.push_back(NumberedSubsection(4, "Обрезанный", 1));
  db.subsections.back().raw = Cp866FromUtf8("Обрезанный");  // no FCh, no FFh: the file ends
  db.subsections.back().start = 400000;
  const std::string bytes = BuildDatabase(db);
  const std::string cut = directory.Write("cut.db", bytes.substr(0, 400000 + 5));
  OpenDatabaseFile(cut.c_str(), status);
  ASSERT_EQ(status, 0);
  ReadDirectory(buffer, title, entries);
  ReadTitles(entries, list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(Utf8FromCp866(list.entries[1].text, list.entries[1].length), "Первый");
  EXPECT_EQ(list.entries[2].length, kLineWidth);
  EXPECT_EQ(list.entries[3].subsection, 5);
}

}  // namespace

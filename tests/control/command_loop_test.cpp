// The reader as a whole on the in-memory platform: a database and a key script in, the state
// and the screen out.
#include "control/command_loop.h"

#include <gtest/gtest.h>

#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

ProgramState state;

// Subsection 1 is a menu: references to a short text (2), a text of 45 lines (3), a
// subsection without text (4), target 0, a target above N, and a target outside the directory.
WriterDatabase MenuDatabase() {
  WriterDatabase db;
  db.title = Cp866FromUtf8("Тестовый справочник");
  db.count = 5;
  WriterSubsection menu;
  menu.number = 1;
  menu.title = Cp866FromUtf8("Главное меню");
  menu.lines.push_back(TextLineWith("Разделы:"));
  menu.lines.push_back(TextLineWith("  Клавиши чтения", {{2, "Клавиши"}}));
  menu.lines.push_back(TextLineWith("  Длинный текст", {{3, "Длинный"}}));
  menu.lines.push_back(TextLineWith("  Пусто   Ноль   Выше   Вне",
                                    {{4, "Пусто"}, {0, "Ноль"}, {6, "Выше"}, {5000, "Вне"}}));
  db.subsections.push_back(menu);
  db.subsections.push_back(NumberedSubsection(2, "Клавиши", 5, {{2, 3, "дальше"}}));
  db.subsections.push_back(NumberedSubsection(
      3, "Длинный текст", 45, {{5, 2, "первая"}, {30, 2, "вторая"}, {40, 1, "меню"}}));
  db.subsections.push_back(NumberedSubsection(5, "Пятый", 2));
  return db;
}

std::string Compare(const std::string& name, const Byte* cells = memory.cells) {
  return CompareScreen(OVRIN_SCENARIO_DIR, name, cells);
}

// Runs the reader afresh on the menu database with a key script; each run starts at start-up.
int RunScript(const std::vector<std::uint16_t>& keys) {
  ResetReader();
  ScratchDirectory directory = InstallDatabase(MenuDatabase());
  for (std::uint16_t k : keys)
    PressKey(k);
  return RunReader(state);
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, std::uint16_t k) {
  a.push_back(k);
  return a;
}

// Into the long text, page down, select its last reference (line 40), follow it to the menu.
const std::vector<std::uint16_t> kIntoLongTextAndOut = {key::kDown, key::kEnter, key::kPgDn,
                                                        key::kEnd, key::kEnter};

TEST(CommandLoop, FirstScreen) {
  EXPECT_EQ(RunScript({}), -1);
  EXPECT_EQ(Compare("first_screen"), "");
}

TEST(CommandLoop, EscOnTheFirstSubsectionEnds) {
  EXPECT_EQ(RunScript({key::kEsc}), 7);
  EXPECT_EQ(memory.console_output, "Return code 007\r\n");
}

TEST(CommandLoop, EscShowsTheEarlierSubsectionAsItWasLeft) {
  EXPECT_EQ(RunScript(kIntoLongTextAndOut), -1);
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_EQ(RunScript(kIntoLongTextAndOut + key::kEsc), -1);
  EXPECT_EQ(state.current_subsection, 3);
  EXPECT_EQ(state.top_line, 24);      // 45 lines: the last page starts at line 24
  EXPECT_EQ(state.selected_link, 3);  // the reference on line 40
  EXPECT_EQ(Compare("back_to_long_text"), "");
  EXPECT_EQ(RunScript(kIntoLongTextAndOut + key::kEsc + key::kEsc), -1);
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_EQ(state.top_line, 1);
  EXPECT_EQ(state.selected_link, 2);  // the reference to the long text
  EXPECT_EQ(RunScript(kIntoLongTextAndOut + key::kEsc + key::kEsc + key::kEsc), 7);
}

// A click on a reference is ENTER on it: the history keeps the page and that reference, so ESC
// comes back to both.
TEST(CommandLoop, AClickFollowsAReferenceAndEscComesBackToIt) {
  // F8 does nothing but has the viewer write its top line back.
  const std::vector<std::uint16_t> into_long_text = {key::kDown, key::kEnter, key::kPgDn,
                                                     key::F(8)};
  ASSERT_EQ(RunScript(into_long_text), -1);
  ASSERT_EQ(state.current_subsection, 3);
  const int top = state.top_line;
  ASSERT_EQ(top, 23);                               // the second page
  const LinkEntry second = state.links.entries[2];  // the reference on line 30
  const int row = state.window.top + 2 + second.line - top;
  const int column = state.window.left + second.column;
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "and ESC" : "the click");
    ResetReader();
    ScratchDirectory directory = InstallDatabase(MenuDatabase());
    for (std::uint16_t k : into_long_text)
      PressKey(k);
    PressMouse(MouseAction::kClick, row, column + 1);
    if (esc) PressKey(key::kEsc);
    EXPECT_EQ(RunReader(state), -1);
    EXPECT_EQ(state.current_subsection, esc ? 3 : second.target);
    EXPECT_EQ(state.top_line, esc ? top : 1);
    EXPECT_EQ(state.selected_link, esc ? 2 : 1);
  }
}

struct NoInformationCase {
  int rights;  // Right presses from link 1 to reach the reference
  const char* what;
};

TEST(CommandLoop, ReferencesWithoutInformationShowTheBox) {
  const NoInformationCase cases[] = {
      {2, "a subsection without text"},
      {3, "target 0"},
      {4, "a target above N"},
      {5, "a target outside the directory"},
  };
  for (const NoInformationCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint16_t> keys(c.rights, key::kRight);
    keys.push_back(key::kEnter);
    keys.push_back(key::kEsc);  // consumed by the box
    EXPECT_EQ(RunScript(keys), -1);
    EXPECT_EQ(memory.tones, 1);
    EXPECT_EQ(state.current_subsection, 1);
    EXPECT_EQ(state.selected_link, c.rights + 1);
    if (c.rights == 2) {
      EXPECT_EQ(Compare("no_information_box", memory.cells_at_last_tone), "");
    }
    EXPECT_EQ(RunScript(keys + key::kEsc), 7);  // nothing was pushed: ESC ends
  }
}

TEST(CommandLoop, F5TwiceOnTheMenuPushesTwice) {
  const std::vector<std::uint16_t> keys = {key::F(5), key::F(5), key::kEsc, key::kEsc};
  EXPECT_EQ(RunScript(keys), -1);
  EXPECT_EQ(state.current_subsection, 1);
  EXPECT_EQ(RunScript(keys + key::kEsc), 7);
}

TEST(CommandLoop, F8ChangesNothing) {
  // After a first F8 the viewer has written back its top line; a second F8 changes nothing.
  const std::vector<std::uint16_t> keys = {key::kDown, key::kEnter, key::kPgDn, key::kDown,
                                           key::F(8)};
  EXPECT_EQ(RunScript(keys), -1);
  std::string before = ScreenDump(memory.cells);
  std::int16_t top = state.top_line, selected = state.selected_link;
  EXPECT_EQ(RunScript(keys + key::F(8)), -1);
  EXPECT_EQ(ScreenDump(memory.cells), before);
  EXPECT_EQ(state.top_line, top);
  EXPECT_EQ(state.selected_link, selected);
}

TEST(CommandLoop, TheHelpPagesGoAndTheFrameComesBack) {
  for (std::uint16_t help : {key::F(1), key::F(3), key::F(4)}) {
    EXPECT_EQ(RunScript({help}), -1);
    EXPECT_EQ(CellChar(3, 9), 0xBA) << "the help page's frame is up";
    EXPECT_EQ(RunScript({}), -1);
    std::string before = ScreenDump(memory.cells);
    EXPECT_EQ(RunScript({help, key::kEsc}), -1);
    EXPECT_EQ(ScreenDump(memory.cells), before);
  }
}

TEST(CommandLoop, ANotFoundSearchShowsTheBox) {
  EXPECT_EQ(RunScript({key::F(7), key::Char('z'), key::kEnter, key::kEsc}), -1);
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(Compare("not_found_box", memory.cells_at_last_tone), "");
  EXPECT_EQ(state.current_subsection, 1);  // the ESC went to the box
}

// --- Keys beyond the DOS reader's ---------------------------------------------------------------

// The letters as a terminal or the console gives them, with the scan codes of their keys.
constexpr std::uint16_t kQ = key::Char('q', 0x10);
constexpr std::uint16_t kSpace = key::Char(' ', 0x39);
constexpr std::uint16_t kB = key::Char('b', 0x30);
constexpr std::uint16_t kQuestion = key::Char('?', 0x35);

TEST(AddedKeys, QEndsAsF10Does) {
  for (const std::vector<std::uint16_t>& keys :
       {std::vector<std::uint16_t>{kQ}, {key::kDown, key::kEnter, kQ}}) {
    EXPECT_EQ(RunScript(keys), 7);
    EXPECT_EQ(memory.console_output, "Return code 007\r\n");
  }
}

// In a pattern box every letter is a letter: q is typed, not taken for the end.
TEST(AddedKeys, QInAPatternBoxIsALetter) {
  for (std::uint16_t box : {key::F(7), key::Char('/', 0x35)}) {
    EXPECT_EQ(RunScript({box, kQ, kSpace, kB, kQuestion}), -1);
    EXPECT_EQ(memory.console_output, "");
  }
}

// Space pages on as PgDn does and b back as PgUp does: the same screen, the same page and
// reference written back (F8 has the viewer write them).
TEST(AddedKeys, SpaceAndBPageAsPgDnAndPgUp) {
  const std::vector<std::uint16_t> into_long_text = {key::kDown, key::kEnter};
  struct PagingCase {
    const char* name;
    std::vector<std::uint16_t> keys;
    std::vector<std::uint16_t> same_as;
    int top;  // of the 45 lines' page, 22 lines high
  };
  const PagingCase cases[] = {
      {"Space", {kSpace}, {key::kPgDn}, 23},
      {"Space twice", {kSpace, kSpace}, {key::kPgDn, key::kPgDn}, 24},
      {"b", {key::kEnd, kB}, {key::kEnd, key::kPgUp}, 2},
      {"Space then b", {kSpace, kB}, {key::kPgDn, key::kPgUp}, 1},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint16_t> keys = into_long_text;
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    ASSERT_EQ(RunScript(keys + key::F(8)), -1);
    const std::string screen = ScreenDump(memory.cells);
    const std::int16_t top = state.top_line;
    const std::int16_t selected = state.selected_link;
    keys = into_long_text;
    keys.insert(keys.end(), c.same_as.begin(), c.same_as.end());
    ASSERT_EQ(RunScript(keys + key::F(8)), -1);
    EXPECT_EQ(ScreenDump(memory.cells), screen);
    EXPECT_EQ(state.top_line, top);
    EXPECT_EQ(state.selected_link, selected);
    EXPECT_EQ(top, c.top);
  }
}

// ? shows the page of the added keys where F1's pages stand; any key, a letter as well as ESC,
// brings the subsection back as it was.
TEST(AddedKeys, TheKeysPageShowsAndAnyKeyLeavesIt) {
  EXPECT_EQ(RunScript({key::kDown, kQuestion}), -1);
  EXPECT_EQ(Compare("added_keys_page"), "");
  EXPECT_EQ(RunScript({key::kDown}), -1);
  const std::string before = ScreenDump(memory.cells);
  for (std::uint16_t leave : {key::kEsc, kQ, key::kEnter, key::F(10)}) {
    EXPECT_EQ(RunScript({key::kDown, kQuestion, leave}), -1);
    EXPECT_EQ(ScreenDump(memory.cells), before);
    EXPECT_EQ(state.current_subsection, 1);
  }
}

// A chain 1 -> 2 -> ... -> 70: 65 references followed fill the history past its size.
TEST(CommandLoopHistory, SixtyFivePushesThenPops) {
  WriterDatabase db;
  db.title = "Chain";
  for (int k = 1; k <= 70; ++k)
    db.subsections.push_back(NumberedSubsection(k, "Звено", 1, {{1, k + 1, "next"}}));
  auto run = [&](int escapes) {
    ResetReader();
    ScratchDirectory directory = InstallDatabase(db);
    for (int k = 0; k < 65; ++k)
      PressKey(key::kEnter);
    for (int k = 0; k < escapes; ++k)
      PressKey(key::kEsc);
    return RunReader(state);
  };
  EXPECT_EQ(run(0), -1);
  EXPECT_EQ(state.current_subsection, 66);
  EXPECT_EQ(run(32), -1);
  EXPECT_EQ(state.current_subsection, 34);  // back through 65 .. 34
  EXPECT_EQ(run(33), -1);
  EXPECT_EQ(state.current_subsection, 33);
  EXPECT_EQ(run(34), -1);
  EXPECT_EQ(state.current_subsection, 1);  // 2 .. 32 were forgotten
  EXPECT_EQ(run(35), 7);
}

}  // namespace

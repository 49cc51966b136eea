// The text search across the whole database, through the whole reader on the in-memory
// platform: the page, the selected reference and the marked match it shows, the history, the
// wrap-around, the not-found box and the subsections it cannot read.
#include <gtest/gtest.h>

#include "support/memory_platform.h"
#include "support/scenario.h"
#include "viewer/colours.h"

namespace {

ProgramState state;

constexpr std::uint16_t kSlash = key::Char('/', 0x35);
constexpr std::uint16_t kNext = key::Char('n', 0x31);
constexpr std::uint16_t kPrevious = key::Char('N', 0x31);

// 1 a menu; 2 a short text with "золото" on line 3; 3 a text of 45 lines with "ЗОЛОТО" twice on
// line 33; 4 a text with an additional-information block holding "серебро"; 5 a title that
// alone holds "пятый"; 6 and 7 hold "платина" but cannot be read (a record past the end of the
// file, a stream the file ends in); 8 holds it and can.
WriterDatabase SearchDatabase() {
  WriterDatabase db;
  db.title = Cp866FromUtf8("Поиск по тексту");
  WriterSubsection menu;
  menu.number = 1;
  menu.title = Cp866FromUtf8("Главное меню");
  menu.lines.push_back(TextLineWith("Разделы:"));
  menu.lines.push_back(TextLineWith("  Клавиши чтения", {{2, "Клавиши"}}));
  menu.lines.push_back(TextLineWith("  Длинный текст", {{3, "Длинный"}}));
  menu.lines.push_back(TextLineWith("  Справка с блоком", {{4, "Справка"}}));
  db.subsections.push_back(menu);

  WriterSubsection keys = NumberedSubsection(2, "Клавиши", 5, {{4, 1, "меню"}});
  keys.lines[2] = TextLineWith("Строка 3: золото");
  db.subsections.push_back(keys);

  WriterSubsection long_text = NumberedSubsection(
      3, "Длинный текст", 45, {{5, 2, "первая"}, {30, 2, "вторая"}, {40, 1, "меню"}});
  long_text.lines[32] = TextLineWith("Строка 33: тут ЗОЛОТО, и еще Золото");
  db.subsections.push_back(long_text);

  WriterSubsection block = NumberedSubsection(4, "Справка с блоком", 3, {{2, 1, "меню"}});
  WriterLine in_block = TextLineWith("В блоке: серебро и ссылка", {{2, "ссылка"}});
  in_block.block = true;
  block.lines.push_back(in_block);
  db.subsections.push_back(block);

  db.subsections.push_back(NumberedSubsection(5, "Пятый раздел", 2));
  WriterSubsection unreadable = NumberedSubsection(6, "Без записи", 2);
  unreadable.lines[0] = TextLineWith("платина");
  db.subsections.push_back(unreadable);
  db.entries.push_back(WriterEntry{6, 500, 0});
  db.subsections.push_back(NumberedSubsection(8, "Восьмой", 3));
  db.subsections.back().lines[1] = TextLineWith("Строка 2: тоже платина");
  // Last in the file, so that the file ends inside its stream.
  WriterSubsection cut;
  cut.number = 7;
  cut.raw = Cp866FromUtf8("Обрезанный") + "\xFC" + Cp866FromUtf8("платина") + "\xFC" +
            Cp866FromUtf8("еще");
  db.subsections.push_back(cut);
  return db;
}

std::string Compare(const std::string& name, const Byte* cells = memory.cells) {
  return CompareScreen(OVRIN_SCENARIO_DIR, name, cells);
}

std::vector<std::uint16_t> Typed(const std::string& utf8) {
  std::vector<std::uint16_t> keys;
  for (char c : Cp866FromUtf8(utf8))
    keys.push_back(key::Char(static_cast<Byte>(c)));
  return keys;
}

// The search box, the pattern typed, ENTER.
std::vector<std::uint16_t> Search(const std::string& utf8, std::uint16_t opener = kSlash) {
  std::vector<std::uint16_t> keys = {opener};
  for (std::uint16_t k : Typed(utf8))
    keys.push_back(k);
  keys.push_back(key::kEnter);
  return keys;
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                     const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int RunScript(const std::vector<std::uint16_t>& keys) {
  ResetReader();
  ScratchDirectory directory = InstallDatabase(SearchDatabase());
  for (std::uint16_t k : keys)
    PressKey(k);
  return RunReader(state);
}

// Row 1-based, columns first..last: all in attribute.
bool Marked(int row, int first, int last, Byte attribute = kMatchAttribute) {
  for (int c = first; c <= last; ++c) {
    if (CellAttr(row, c) != attribute) return false;
  }
  return true;
}

TEST(TextSearch, AMatchInAnotherSubsectionIsShownLikeAFollowedReference) {
  // "золото" is first in subsection 2; n goes on to subsection 3, line 33 of 45.
  ASSERT_EQ(RunScript(Search("золото") + std::vector<std::uint16_t>{kNext}), -1);
  EXPECT_EQ(state.current_subsection, 3);
  EXPECT_EQ(state.top_line, 24);      // line 33 lies on the last page
  EXPECT_EQ(state.selected_link, 3);  // the reference on line 40, the first after the match
  EXPECT_EQ(Compare("text_search_match"), "");
  // Row 3 + 33 - 24; "Строка 33: тут " is 15 characters, so the match is columns 17 to 22.
  EXPECT_TRUE(Marked(12, 17, 22));
  EXPECT_EQ(memory.tones, 0);
}

TEST(TextSearch, TheMarkGoesWithTheNextKey) {
  ASSERT_EQ(RunScript(Search("золото") + std::vector<std::uint16_t>{kNext, key::kRight}), -1);
  EXPECT_EQ(state.current_subsection, 3);
  EXPECT_TRUE(Marked(12, 17, 22, kTextAttribute));
}

TEST(TextSearch, EscComesBackToWhereTheSearchStarted) {
  // From the long text's second page, reference 2 selected, to subsection 4 and back.
  const std::vector<std::uint16_t> into = {key::kDown, key::kEnter, key::kPgDn};
  ASSERT_EQ(RunScript(into), -1);
  ASSERT_EQ(state.current_subsection, 3);
  const std::string before = ScreenDump(memory.cells);
  ASSERT_EQ(RunScript(into + Search("серебро") + std::vector<std::uint16_t>{key::kEsc}), -1);
  EXPECT_EQ(state.current_subsection, 3);
  EXPECT_EQ(state.top_line, 23);
  EXPECT_EQ(state.selected_link, 2);
  EXPECT_EQ(ScreenDump(memory.cells), before);
}

TEST(TextSearch, AMatchInTheSubsectionShownOnlyMovesThePage) {
  // The second "золото" of line 33 after the first: the history holds only subsection 2.
  const std::vector<std::uint16_t> keys = Search("золото") + std::vector<std::uint16_t>{kNext};
  ASSERT_EQ(RunScript(keys + std::vector<std::uint16_t>{kNext}), -1);
  EXPECT_EQ(state.current_subsection, 3);
  EXPECT_EQ(Compare("text_search_next"), "");
  EXPECT_TRUE(Marked(12, 31, 36));  // "Золото" after "тут ЗОЛОТО, и еще "
  ASSERT_EQ(RunScript(keys + std::vector<std::uint16_t>{kNext, key::kEsc}), -1);
  EXPECT_EQ(state.current_subsection, 2);
  ASSERT_EQ(RunScript(keys + std::vector<std::uint16_t>{kNext, key::kEsc, key::kEsc}), -1);
  EXPECT_EQ(state.current_subsection, 1);
}

struct WrapCase {
  const char* what;
  std::vector<std::uint16_t> repeats;
  int subsection;
  int row;
  int first_column;
};

TEST(TextSearch, NAndCapitalNWrapAround) {
  const WrapCase cases[] = {
      {"n past the last match comes round to the first", {kNext, kNext, kNext}, 2, 5, 12},
      {"N before the first match goes round to the last", {kPrevious}, 3, 12, 31},
      {"N after n goes back", {kNext, kNext, kPrevious}, 3, 12, 17},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunScript(Search("золото") + c.repeats), -1);
    EXPECT_EQ(state.current_subsection, c.subsection);
    EXPECT_TRUE(Marked(c.row, c.first_column, c.first_column + 5));
  }
}

TEST(TextSearch, AMatchInTheAdditionalInformationBlock) {
  ASSERT_EQ(RunScript(Search("СЕРЕБРО")), -1);
  EXPECT_EQ(state.current_subsection, 4);
  EXPECT_EQ(state.selected_link, 2);  // "ссылка" in the block, after the match
  EXPECT_EQ(Compare("text_search_block"), "");
}

TEST(TextSearch, AMatchInATitle) {
  ASSERT_EQ(RunScript(Search("пятый")), -1);
  EXPECT_EQ(state.current_subsection, 5);
  EXPECT_EQ(Compare("text_search_title"), "");
}

TEST(TextSearch, NoMatchShowsTheNotFoundBoxAndChangesNothing) {
  ASSERT_EQ(RunScript({key::kDown}), -1);
  const std::string before = ScreenDump(memory.cells);
  ASSERT_EQ(RunScript(std::vector<std::uint16_t>{key::kDown} + Search("нигде") +
                      std::vector<std::uint16_t>{key::kEsc}),
            -1);
  EXPECT_EQ(memory.tones, 1);
  EXPECT_EQ(Compare("text_search_not_found", memory.cells_at_last_tone), "");
  EXPECT_EQ(state.current_subsection, 1);  // the ESC went to the box
  EXPECT_EQ(state.selected_link, 2);
  EXPECT_EQ(ScreenDump(memory.cells), before);
}

TEST(TextSearch, SubsectionsThatCannotBeReadAreSkipped) {
  ASSERT_EQ(RunScript(Search("платина")), -1);
  EXPECT_EQ(state.current_subsection, 8);
  EXPECT_EQ(Compare("text_search_damaged_skipped"), "");
  // Round again: 6 and 7 are skipped once more, and 8 is found again.
  ASSERT_EQ(RunScript(Search("платина") + std::vector<std::uint16_t>{kNext}), -1);
  EXPECT_EQ(state.current_subsection, 8);
  EXPECT_EQ(memory.tones, 0);
}

TEST(TextSearch, EscAndBlankPatternsDoNothing) {
  ASSERT_EQ(RunScript({}), -1);
  const std::string before = ScreenDump(memory.cells);
  const std::vector<std::uint16_t> scripts[] = {
      {kSlash, key::Char('x'), key::kEsc},
      {key::kAltF7, key::kEnter},
      Search("   "),
      {kNext},
      {kPrevious},
  };
  for (const std::vector<std::uint16_t>& keys : scripts) {
    ASSERT_EQ(RunScript(keys), -1);
    EXPECT_EQ(memory.tones, 0);
    EXPECT_EQ(ScreenDump(memory.cells), before);
  }
}

TEST(TextSearch, AltF7OpensTheSameBoxWithItsOwnTitleAndTheSharedHistory) {
  // A link search's pattern comes back in the text search's box: the history holds the first
  // blank entry and "z", and the box starts on the last.
  ASSERT_EQ(RunScript({key::F(7), key::Char('z'), key::kEnter, key::kEsc, key::kAltF7, key::kUp,
                       key::kUp}),
            -1);
  EXPECT_EQ(Compare("text_search_box"), "");
  ASSERT_EQ(RunScript(Search("золото", key::kAltF7)), -1);
  EXPECT_EQ(state.current_subsection, 2);
}

// The file is read a window at a time: a database several windows long is searched through,
// wherever a window happens to end.
TEST(TextSearch, ADatabaseLongerThanTheReadWindow) {
  WriterDatabase db;
  db.title = "Long";
  for (int k = 1; k <= 400; ++k)
    db.subsections.push_back(NumberedSubsection(k, "Раздел", 40));
  db.subsections.back().lines[30] = TextLineWith("Строка 31: последняя");
  ResetReader();
  ScratchDirectory directory = InstallDatabase(db);
  for (std::uint16_t k : Search("последняя") + std::vector<std::uint16_t>{kNext, kPrevious})
    PressKey(k);
  ASSERT_EQ(RunReader(state), -1);
  EXPECT_EQ(state.current_subsection, 400);
  EXPECT_EQ(state.top_line, 19);  // 40 lines: line 31 lies on the last page
  EXPECT_EQ(memory.tones, 0);
}

// The largest database the reader holds: 4096 subsections of 218 lines and 256 references.
TEST(TextSearch, AFullDatabaseIsSearchedThrough) {
  WriterDatabase db;
  db.title = "Full";
  for (int k = 1; k <= kMaxSubsections; ++k) {
    std::vector<LineRef> references;
    for (int r = 1; r <= kMaxLinks; ++r)
      references.push_back({r / 2 + 1, (k + r) % kMaxSubsections + 1, r % 2 == 0 ? "ab" : "cd"});
    db.subsections.push_back(NumberedSubsection(k, "Раздел", kMaxLines, references));
  }
  db.subsections.back().lines.back() = TextLineWith("Строка 218: конец");
  ResetReader();
  ScratchDirectory directory = InstallDatabase(db);
  // The ESC comes once the search is over, for its box: pressed while a search works, it gives
  // the search up.
  for (std::uint16_t k : Search("нигде"))
    PressKey(k);
  PressKey(key::kEsc, 1);
  for (std::uint16_t k : Search("КОНЕЦ"))
    PressKey(k);
  ASSERT_EQ(RunReader(state), -1);
  EXPECT_EQ(memory.tones, 1);  // "нигде"
  EXPECT_EQ(state.current_subsection, kMaxSubsections);
  EXPECT_EQ(state.top_line, kMaxLines - 21);
  EXPECT_EQ(state.selected_link, kMaxLinks);  // none after the match: the last one
}

// More than the sweep reads between two looks at the keyboard: 400 subsections of 40 lines.
WriterDatabase LongDatabase() {
  WriterDatabase db;
  db.title = "Long";
  for (int k = 1; k <= 400; ++k)
    db.subsections.push_back(NumberedSubsection(k, "Раздел", 40));
  db.subsections.back().lines[30] = TextLineWith("Строка 31: последняя");
  return db;
}

// A key pressed while the search works: ESC gives the search up with nothing changed (no box,
// the page as it was, n and N on the pattern before); F10 gives it up and ends the reader as F10
// does; other keys are dropped.
TEST(TextSearch, KeysWhileTheSearchWorks) {
  struct KeyCase {
    const char* what;
    std::vector<std::uint16_t> during;  // pressed right after the ENTER that starts the search
    int status;
    int tones;
  };
  const KeyCase cases[] = {
      {"ESC", {key::kEsc, kNext}, -1, 0},
      {"F10", {key::kF10}, 7, 0},
      {"other keys, then ESC", {key::kDown, key::Char('x'), key::kEsc, kNext}, -1, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetReader();
    ScratchDirectory directory = InstallDatabase(LongDatabase());
    for (std::uint16_t k : Search("последняя"))
      PressKey(k);
    PressKey(key::kRight, 1);  // once the match is shown, the mark goes
    for (std::uint16_t k : Search("нигде") + c.during)
      PressKey(k);
    EXPECT_EQ(RunReader(state), c.status);
    EXPECT_EQ(memory.tones, c.tones);
    EXPECT_EQ(state.current_subsection, 400);
    EXPECT_EQ(state.top_line, 19);
  }
}

// The search reads the streams as stored before it decodes any: whatever form a line takes in
// the file, a match in the decoded text is found, and only there.
struct StoredCase {
  const char* what;
  std::vector<WriterLine> lines;  // of subsection 2
  std::string title;    // of subsection 2, code page 866; without lines, its whole stream as stored
  std::string pattern;  // UTF-8
  bool found;
};

WriterLine Centred(const std::string& utf8) {
  WriterLine line = TextLineWith(utf8);
  line.centred = true;
  return line;
}

WriterLine WithLink(const std::string& utf8, int target, int column, int length) {
  WriterLine line = TextLineWith(utf8);
  line.links.push_back(WriterLink{target, length, column});
  return line;
}

std::vector<StoredCase> StoredCases() {
  // 80 characters on one line: the last two are past column 78.
  const std::string cut = "\xFC" + std::string(70, 'x') + "abcdefghij" + "\xFC\xFF";
  return {
      {"a reference starting inside a word", {WithLink("тутзолото", 1, 6, 4)}, "", "золото", true},
      {"a centred line, with blanks before it", {Centred("серебро")}, "", " серебро", true},
      {"a run of blanks stored as a code", {TextLineWith("a     b")}, "", "A     B", true},
      {"a run of blanks one short", {TextLineWith("a     b")}, "", "a    b", false},
      {"the last characters of a line cut at 78", {}, Cp866FromUtf8("Второй") + cut, "eFGH", true},
      {"characters past column 78", {}, Cp866FromUtf8("Второй") + cut, "fghi", false},
      {"a word across two lines",
       {TextLineWith("пла"), TextLineWith("тина")},
       "",
       "платина",
       false},
      {"FDh and FEh inside a line", {TextLineWith("цена ¤5 ■")}, "", "¤5 ■", true},
      {"a title with bytes that are codes in the lines",
       {TextLineWith("x")},
       Cp866FromUtf8("Ёлка ■ √1"),
       "ёлка ■ √1",
       false},
      {"the same title, its own case",
       {TextLineWith("x")},
       Cp866FromUtf8("Ёлка ■ √1"),
       "Ёлка ■ √1",
       true},
      {"a reference whose target reads as the stream's end",
       {WithLink("раз два", 0xFF, 1, 3), TextLineWith("искомое")},
       "",
       "искомое",
       true},
      {"a reference whose target reads as a line end",
       {WithLink("раз два", 0xFC, 5, 3), TextLineWith("искомое")},
       "",
       "ИСКОМОЕ",
       true},
  };
}

class TextSearchStored : public testing::TestWithParam<StoredCase> {};

TEST_P(TextSearchStored, FindsWhatTheDecodedTextHolds) {
  const StoredCase& c = GetParam();
  WriterDatabase db;
  db.title = "Stored";
  db.subsections.push_back(NumberedSubsection(1, "Меню", 1));
  WriterSubsection s;
  s.number = 2;
  s.title = c.title.empty() ? Cp866FromUtf8("Второй") : c.title;
  s.lines = c.lines;
  if (c.lines.empty()) s.raw = c.title;
  db.subsections.push_back(s);
  ResetReader();
  ScratchDirectory directory = InstallDatabase(db);
  for (std::uint16_t k : Search(c.pattern))
    PressKey(k);
  ASSERT_EQ(RunReader(state), -1) << c.what;
  EXPECT_EQ(state.current_subsection, c.found ? 2 : 1) << c.what;
  EXPECT_EQ(memory.tones, c.found ? 0 : 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, TextSearchStored, testing::ValuesIn(StoredCases()));

}  // namespace

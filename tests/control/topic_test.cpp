// The TOPIC of the command line: which subsection each form names, the start there with
// subsection 1 beneath it, and the refusal, before anything is shown, of one that names nothing.
#include "control/topic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "control/command_loop.h"
#include "control/startup.h"
#include "database/database_file.h"
#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

// Titles that the rules tell apart: two that begin alike, one that holds another's word, two
// alike, a Cyrillic title in capitals, and a subsection without text.
WriterDatabase TopicDatabase() {
  WriterDatabase db;
  db.title = Cp866FromUtf8("Темы");
  const char* const titles[] = {"Главное меню", "Команда prune", "Команда push",
                                "Команды git",  nullptr,         "Очистка: PRUNE и gc",
                                "Команды git",  "Я и ЯЗЫК",      "  Поля с пробелами  "};
  int number = 0;
  for (const char* title : titles) {
    ++number;
    if (title == nullptr) continue;
    db.subsections.push_back(NumberedSubsection(number, title, number == 2 ? 60 : 3,
                                                {{30, 1, "меню"}, {50, 1, "меню"}}));
  }
  return db;
}

std::string Utf8(const Byte* bytes, int length) {
  return Utf8FromCp866(bytes, length);
}

struct TopicCase {
  const char* name;
  const char* topic;  // UTF-8
  TopicKind kind;
  int subsection;  // kSubsection, kNoText
  int line;
};

const TopicCase kTopicCases[] = {
    {"Number", "2", TopicKind::kSubsection, 2, 0},
    {"NumberWithLine", "2:40", TopicKind::kSubsection, 2, 40},
    {"LineZeroIsLineOne", "2:0", TopicKind::kSubsection, 2, 1},
    {"LeadingZeros", "0003", TopicKind::kSubsection, 3, 0},
    {"NumberWithoutText", "5", TopicKind::kNoText, 5, 0},
    {"NumberWithoutTextAndLine", "5:2", TopicKind::kNoText, 5, 2},
    {"ZeroIsATitle", "0", TopicKind::kNone, 0, 0},
    {"PastTheCountIsATitle", "99", TopicKind::kNone, 0, 0},
    {"HugeNumberIsATitle", "99999999999999999999", TopicKind::kNone, 0, 0},
    {"NotALineIsATitle", "2:x", TopicKind::kNone, 0, 0},
    {"Exact", "Команда prune", TopicKind::kSubsection, 2, 0},
    {"ExactWithoutCase", "кОМАНДА PRUNE", TopicKind::kSubsection, 2, 0},
    {"ExactOfBlanksTrimmed", "  Главное меню ", TopicKind::kSubsection, 1, 0},
    {"TitleStoredWithBlanks", "поля с пробелами", TopicKind::kSubsection, 9, 0},
    {"TwoEqualTitlesAreSeveral", "Команды git", TopicKind::kSeveral, 0, 0},
    {"Prefix", "Команда pu", TopicKind::kSubsection, 3, 0},
    {"PrefixOfOne", "Главное", TopicKind::kSubsection, 1, 0},
    {"PrefixOfTwo", "Команда p", TopicKind::kSeveral, 0, 0},
    {"Substring", "gc", TopicKind::kSubsection, 6, 0},
    {"SubstringOfTwo", "prune", TopicKind::kSeveral, 0, 0},
    {"SubstringCyrillicCase", "язык", TopicKind::kSubsection, 8, 0},
    {"SubstringAcrossPunctuation", "КА: prune И", TopicKind::kSubsection, 6, 0},
    {"None", "нет такого", TopicKind::kNone, 0, 0},
    {"NoneOutsideTheCodePage", "\xE2\x82\xAC", TopicKind::kNone, 0, 0},  // the euro sign
    {"NoneNotUtf8", "\xFF", TopicKind::kNone, 0, 0},
    {"BlanksAloneAreHeldByAll", "  ", TopicKind::kSeveral, 0, 0},
    {"EmptyIsHeldByAll", "", TopicKind::kSeveral, 0, 0},
};

class FindTopicTest : public testing::TestWithParam<TopicCase> {};

TEST_P(FindTopicTest, NamesItsSubsection) {
  const TopicCase& c = GetParam();
  ResetReader();
  ScratchDirectory directory = InstallDatabase(TopicDatabase());
  std::int16_t status = 0;
  OpenDatabaseFile((directory.path + "zor.#h#").c_str(), status);
  ASSERT_EQ(status, 0);
  static RecordBuffer buffer;
  static SubsectionDirectory entries;
  Byte title[kTitleWidth];
  ReadDirectory(buffer, title, entries);
  const Topic found = FindTopic(entries, c.topic);
  EXPECT_EQ(found.kind, c.kind);
  if (c.kind == TopicKind::kSubsection || c.kind == TopicKind::kNoText) {
    EXPECT_EQ(found.subsection, c.subsection);
    EXPECT_EQ(found.line, c.line);
  }
  if (c.kind == TopicKind::kSeveral) {
    // The index is filtered by the TOPIC as typed, less its blanks at the ends.
    std::string trimmed = c.topic;
    while (!trimmed.empty() && trimmed.back() == ' ')
      trimmed.pop_back();
    trimmed.erase(0, trimmed.find_first_not_of(' ') == std::string::npos
                         ? trimmed.size()
                         : trimmed.find_first_not_of(' '));
    EXPECT_EQ(Utf8(found.filter, found.filter_length), trimmed);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTopicTest, testing::ValuesIn(kTopicCases),
                         [](const testing::TestParamInfo<TopicCase>& info) {
                           return std::string(info.param.name);
                         });

// --- The start at a TOPIC -----------------------------------------------------------------------

bool NothingShown() {
  static const Byte kHostCells[kScreenBytes] = {};
  return std::memcmp(memory.cells, kHostCells, kScreenBytes) == 0 && memory.key_reads == 0 &&
         memory.console_output.empty();
}

class StartAtTopicTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetReader();
    state_ = std::make_unique<ProgramState>();
    file_ = directory_.path + "zor.#h#";
    WriteDatabaseFile(TopicDatabase(), file_);
  }

  // The reader on the database with a TOPIC (by name, or by --at on the default one when
  // named is false): -1 when the keys ran out, else its status.
  int Start(const char* topic, bool named = true) {
    memory.program_path = directory_.path + "ovrin";
    return RunReader(*state_,
                     StartRequest{named ? file_.c_str() : nullptr, topic, false, false, false});
  }

  ScratchDirectory directory_;
  std::string file_;
  std::unique_ptr<ProgramState> state_;
};

TEST_F(StartAtTopicTest, OpensThereWithTheMainMenuBeneath) {
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "FILE TOPIC" : "--at TOPIC");
    SetUp();
    EXPECT_EQ(Start("Команда pu", named), -1);
    EXPECT_EQ(state_->current_subsection, 3);
    EXPECT_EQ(state_->top_line, 1);
    SetUp();
    PressKey(key::kEsc);
    EXPECT_EQ(Start("Команда pu", named), -1);
    EXPECT_EQ(state_->current_subsection, 1);
    EXPECT_EQ(state_->top_line, 1);
    EXPECT_EQ(state_->selected_link, 1);
    SetUp();
    PressKey(key::kEsc);
    PressKey(key::kEsc);
    EXPECT_EQ(Start("Команда pu", named), 7);
    EXPECT_EQ(memory.console_output, "Return code 007\r\n");
  }
}

// N:LINE shows the line as the text search shows a match, with the first reference from it on
// selected; a line past the end is the last line.
TEST_F(StartAtTopicTest, ALineIsShownAsASearchShowsIt) {
  struct LineCase {
    const char* topic;
    int top_line;
    int selected_link;
  };
  const LineCase cases[] = {
      {"2:10", 1, 1},                   // on the first page
      {"2:30", 30, 1},                  // the page that begins with it
      {"2:31", 31, 2},                  // the reference on line 30 is behind it
      {"2:50", 39, 2},                  // the last page, 60 lines of 22
      {"2:999", 39, 2}, {"1:2", 1, 1},  // subsection 1 itself: nothing beneath it
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.topic);
    SetUp();
    EXPECT_EQ(Start(c.topic), -1);
    EXPECT_EQ(state_->top_line, c.top_line);
    EXPECT_EQ(state_->selected_link, c.selected_link);
  }
  SetUp();
  PressKey(key::kEsc);
  EXPECT_EQ(Start("1:2"), 7);
}

TEST_F(StartAtTopicTest, OneThatNamesNothingIsRefusedBeforeAnythingIsShown) {
  struct RefusedCase {
    const char* topic;
    std::string reason;
  };
  const RefusedCase cases[] = {
      {"5", "subsection 5 has no text"},
      {"5:3", "subsection 5 has no text"},
      {"нет такого", "no subsection has the number or the title \"нет такого\""},
      {"99", "no subsection has the number or the title \"99\""},
  };
  for (const RefusedCase& c : cases) {
    for (bool named : {true, false}) {
      SCOPED_TRACE(std::string(c.topic) + (named ? " named" : " by default"));
      SetUp();
      EXPECT_EQ(Start(c.topic, named), 1);
      EXPECT_EQ(memory.error_output, "ovrin: open " + file_ + ": " + c.reason);
      EXPECT_TRUE(NothingShown());
    }
  }
}

// With a TOPIC the default database is opened as a named one: a missing one is an error before
// the screen, not the box of the DOS reader.
TEST_F(StartAtTopicTest, AMissingDefaultDatabaseIsRefusedAsANamedOne) {
  std::filesystem::remove(file_);
  EXPECT_EQ(Start("2", false), 1);
  EXPECT_EQ(memory.error_output, "ovrin: open " + file_ + ": No such file or directory");
  EXPECT_TRUE(NothingShown());
}

TEST_F(StartAtTopicTest, SeveralTitlesOpenTheIndexFilteredByTheTopic) {
  EXPECT_EQ(Start("prune"), -1);
  EXPECT_EQ(CompareScreen(OVRIN_SCENARIO_DIR, "index_at_start", memory.cells), "");
  // ENTER on the first one goes there with subsection 1 beneath; ESC leaves the index for
  // subsection 1.
  SetUp();
  PressKey(key::kDown);
  PressKey(key::kEnter);
  EXPECT_EQ(Start("prune"), -1);
  EXPECT_EQ(state_->current_subsection, 6);
  SetUp();
  PressKey(key::kEnter);
  PressKey(key::kEsc);
  EXPECT_EQ(Start("prune"), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  SetUp();
  PressKey(key::kEsc);
  EXPECT_EQ(Start("prune"), -1);
  EXPECT_EQ(state_->current_subsection, 1);
  PressKey(key::kEsc);
  SetUp();
  PressKey(key::kEsc);
  PressKey(key::kEsc);
  EXPECT_EQ(Start("prune"), 7);
}

}  // namespace

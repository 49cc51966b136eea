// The reader following a rebuild of its database file: the change comes from the in-memory
// platform's script, the new database is a file written over the old one in a scratch
// directory. Where the reader is afterwards, what its history holds, and what a file that is no
// database changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/command_loop.h"
#include "control/startup.h"
#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(NativePath(name), std::ios::binary | std::ios::trunc) << bytes;
}

// Subsection 1 leads to 2 and 3; 2 has long_lines lines with references on lines 5 (to 1), 30
// (to 3) and 40 (to 1), those it has room for; without_long it has no text at all. The word
// stands in the titles, to tell the versions apart.
WriterDatabase ReloadDatabase(const std::string& word, int long_lines = 45,
                              bool without_long = false) {
  WriterDatabase db;
  db.title = Cp866FromUtf8("База " + word);
  db.count = 3;
  WriterSubsection menu;
  menu.number = 1;
  menu.title = Cp866FromUtf8("Меню " + word);
  menu.lines.push_back(TextLineWith("  Длинный   Короткий", {{2, "Длинный"}, {3, "Короткий"}}));
  db.subsections.push_back(menu);
  if (!without_long) {
    std::vector<LineRef> references;
    for (const LineRef& r :
         {LineRef{5, 1, "меню"}, LineRef{30, 3, "дальше"}, LineRef{40, 1, "меню"}}) {
      if (r.line <= long_lines) references.push_back(r);
    }
    db.subsections.push_back(NumberedSubsection(2, "Длинный " + word, long_lines, references));
  }
  db.subsections.push_back(NumberedSubsection(3, "Короткий " + word, 3));
  return db;
}

// Into subsection 2, its second page, the reference on line 40 selected: top line 23, link 3.
const std::vector<std::uint16_t> kIntoTheLongOne = {key::kEnter, key::kPgDn, key::kRight};

class ReloadTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = directory_.path + "help.db";
    WriteDatabaseFile(ReloadDatabase("Старая"), file_);
    state_ = std::make_unique<ProgramState>();
    ResetReader();
  }

  // The database file replaced as ovrin-db replaces it: written beside, renamed over. Windows
  // refuses a rename onto a file that is open, so there it is written in place.
  std::function<void()> RenameOver(const WriterDatabase& db) {
#ifdef _WIN32
    return WriteInPlace(db);
#else
    return [this, db] {
      WriteDatabaseFile(db, directory_.path + "new.db");
      fs::rename(NativePath(directory_.path + "new.db"), NativePath(file_));
    };
#endif
  }
  // The database file written anew where it is.
  std::function<void()> WriteInPlace(const WriterDatabase& db) {
    return [this, db] { WriteDatabaseFile(db, file_); };
  }

  void Press(const std::vector<std::uint16_t>& keys) {
    for (std::uint16_t k : keys)
      PressKey(k);
  }

  // Runs the reader on the file with what was queued: -1 when the script ran out, else its
  // status.
  int Run(bool follow = true) {
    return RunReader(*state_, StartRequest{file_.c_str(), nullptr, false, false, follow});
  }

  ScratchDirectory directory_;
  std::string file_;
  std::unique_ptr<ProgramState> state_;
};

TEST_F(ReloadTest, OnlyANamedFileIsWatchedAndNotWithNoReload) {
  EXPECT_EQ(Run(true), -1);
  EXPECT_EQ(memory.watched_file, file_);
  ResetReader();
  EXPECT_EQ(Run(false), -1);
  EXPECT_EQ(memory.watched_file, "");
}

TEST_F(ReloadTest, TheNewTextShowsAtTheSamePlace) {
  for (bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "renamed over" : "written in place");
    ResetReader();
    WriteDatabaseFile(ReloadDatabase("Старая"), file_);
    Press(kIntoTheLongOne);
    const WriterDatabase next = ReloadDatabase("Новая");
    ChangeWatchedFile(renamed ? RenameOver(next) : WriteInPlace(next));
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(state_->current_subsection, 2);
    EXPECT_EQ(state_->top_line, 23);
    EXPECT_EQ(state_->selected_link, 3);
    EXPECT_NE(RowText(2).find("Длинный Новая"), std::string::npos) << RowText(2);
    EXPECT_NE(RowText(1).find("База Новая"), std::string::npos) << RowText(1);
    // The reference on line 40 is the selected one on the screen too.
    EXPECT_EQ(CellAttr(3 + 40 - 23, 13), 0x70) << RowText(3 + 40 - 23);
  }
}

TEST_F(ReloadTest, AShorterSubsectionIsFittedAndAGoneOneGivesTheMainMenu) {
  struct Case {
    const char* what;
    int lines;
    bool gone;
    int subsection, top_line, selected_link;
  };
  for (const Case& c : {Case{"35 lines, two references", 35, false, 2, 14, 2},
                        Case{"10 lines, one reference", 10, false, 2, 1, 1},
                        Case{"no text any more", 0, true, 1, 1, 1}}) {
    SCOPED_TRACE(c.what);
    ResetReader();
    WriteDatabaseFile(ReloadDatabase("Старая"), file_);
    Press(kIntoTheLongOne);
    ChangeWatchedFile(RenameOver(ReloadDatabase("Новая", c.lines, c.gone)));
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(state_->current_subsection, c.subsection);
    EXPECT_EQ(state_->top_line, c.top_line);
    EXPECT_EQ(state_->selected_link, c.selected_link);
    EXPECT_NE(RowText(2).find("Новая"), std::string::npos) << RowText(2);
  }
}

// 1 -> 2 (its second page) -> 3, then the rebuild; ESC then goes through what is left.
TEST_F(ReloadTest, TheHistoryKeepsTheSubsectionsThatStillHaveText) {
  const std::vector<std::uint16_t> into_three = {key::kEnter, key::kPgDn, key::kEnter};
  struct Case {
    const char* what;
    WriterDatabase next;
    std::vector<int> back;  // the subsections each ESC shows; then the end
    int top_line_of_two;
  };
  for (const Case& c : {Case{"all kept", ReloadDatabase("Новая"), {2, 1}, 23},
                        Case{"2 shorter", ReloadDatabase("Новая", 10), {2, 1}, 1},
                        Case{"2 gone", ReloadDatabase("Новая", 0, true), {1}, 0}}) {
    SCOPED_TRACE(c.what);
    for (std::size_t escapes = 0; escapes <= c.back.size() + 1; ++escapes) {
      ResetReader();
      WriteDatabaseFile(ReloadDatabase("Старая"), file_);
      Press(into_three);
      ChangeWatchedFile(RenameOver(c.next));
      for (std::size_t k = 0; k < escapes; ++k)
        PressKey(key::kEsc);
      const int status = Run();
      if (escapes == c.back.size() + 1) {
        EXPECT_EQ(status, 7) << "the history is used up";
        continue;
      }
      EXPECT_EQ(status, -1);
      const int expected = escapes == 0 ? 3 : c.back[escapes - 1];
      EXPECT_EQ(state_->current_subsection, expected) << escapes << " ESC";
      if (expected == 2) {
        EXPECT_EQ(state_->top_line, c.top_line_of_two);
      }
    }
  }
}

TEST_F(ReloadTest, AFileThatWouldNotShowChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"junk bytes", [](const std::string& f) { WriteBytes(f, std::string(5000, '\x7f')); }},
      {"a source", [](const std::string& f) { WriteBytes(f, "@section main: Меню\n  текст\n"); }},
      {"an empty file", [](const std::string& f) { WriteBytes(f, ""); }},
      {"no file", [](const std::string& f) { fs::remove(NativePath(f)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetReader();
    WriteDatabaseFile(ReloadDatabase("Старая"), file_);
    Press(kIntoTheLongOne);
    ASSERT_EQ(Run(), -1);
    const std::string before = ScreenDump(memory.cells);

    ResetReader();
    WriteDatabaseFile(ReloadDatabase("Старая"), file_);
    Press(kIntoTheLongOne);
    const std::string name = file_;
    ChangeWatchedFile([&c, name] { c.make(name); });
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(ScreenDump(memory.cells), before);
    EXPECT_EQ(state_->top_line, 23);
    EXPECT_EQ(state_->selected_link, 3);
  }
}

TEST_F(ReloadTest, TheOldDatabaseStaysReadableAfterAJunkReplacement) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses a rename onto the open database, and junk written in place is "
                  "that database itself";
#endif
  Press(kIntoTheLongOne);
  ChangeWatchedFile([this] {
    WriteBytes(directory_.path + "junk", "junk");
    fs::rename(NativePath(directory_.path + "junk"), NativePath(file_));
  });
  Press({key::kLeft, key::kEnter});  // the reference on line 30, to 3
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(state_->current_subsection, 3);
  EXPECT_NE(RowText(2).find("Короткий Старая"), std::string::npos) << RowText(2);
  // A later good rebuild is followed.
  ResetReader();
  WriteDatabaseFile(ReloadDatabase("Старая"), file_);
  Press(kIntoTheLongOne);
  ChangeWatchedFile([this] { WriteBytes(file_, "junk"); });
  ChangeWatchedFile(RenameOver(ReloadDatabase("Новая")));
  EXPECT_EQ(Run(), -1);
  EXPECT_NE(RowText(2).find("Длинный Новая"), std::string::npos) << RowText(2);
  EXPECT_EQ(state_->top_line, 23);
}

// A change while another screen waits for keys leaves that screen alone; the viewer shows the
// new database as soon as it comes back.
TEST_F(ReloadTest, AChangeWaitsForTheViewer) {
  PressKey(key::F(1));
  ChangeWatchedFile(RenameOver(ReloadDatabase("Новая")));
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(CellChar(3, 9), 0xBA) << "the help page's frame is still up";
  ResetReader();
  WriteDatabaseFile(ReloadDatabase("Старая"), file_);
  PressKey(key::F(1));
  ChangeWatchedFile(RenameOver(ReloadDatabase("Новая")));
  PressKey(key::kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_NE(RowText(2).find("Меню Новая"), std::string::npos) << RowText(2);
}

// A notice from the program that started the reader (a rebuild that failed) stands in the frame's
// bottom line, in the colours of the message boxes, until an empty one withdraws it; the
// database shown stays.
TEST_F(ReloadTest, ANoticeShowsInTheFrameUntilWithdrawn) {
  const auto send = [](const std::string& text) {
    return [text] {
      memory.notice = text;
      memory.notice_sent = true;
    };
  };
  // Columns first to last of the bottom row, as text.
  const auto bottom = [](int first, int last) {
    Byte cells[kScreenColumns];
    for (int c = first; c <= last; ++c)
      cells[c - first] = CellChar(25, c);
    return Utf8FromCp866(cells, last - first + 1);
  };
  const auto rule = [](int count) {
    std::string line;
    for (int k = 0; k < count; ++k)
      line += "═";
    return line;
  };
  const std::string shown = " a.ovh:3:5: сборка не удалась ";
  const int end = 7 + 30 - 1;
  Press(kIntoTheLongOne);
  ChangeWatchedFile(send("a.ovh:3:5: сборка не удалась"));
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(bottom(7, end), shown);
  EXPECT_EQ(bottom(end + 1, 46), rule(46 - end));
  EXPECT_EQ(bottom(47, 74), " F1 - помощь ══ F10 - выход ");
  EXPECT_EQ(CellAttr(25, 8), 0x74);
  EXPECT_EQ(CellAttr(25, end + 1), 0x17);
  EXPECT_NE(RowText(2).find("Длинный Старая"), std::string::npos) << RowText(2);
  EXPECT_EQ(state_->top_line, 23);

  // A long one is cut before the key hints; it stays through the subsections that follow.
  ResetReader();
  WriteDatabaseFile(ReloadDatabase("Старая"), file_);
  Press(kIntoTheLongOne);
  ChangeWatchedFile(send(std::string(100, 'x') + "\xff"));
  PressKey(key::kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(bottom(7, 46), " " + std::string(37, 'x') + " ═");
  EXPECT_EQ(bottom(47, 74), " F1 - помощь ══ F10 - выход ");

  // An empty one withdraws it, with the rebuild that went well.
  ResetReader();
  WriteDatabaseFile(ReloadDatabase("Старая"), file_);
  Press(kIntoTheLongOne);
  ChangeWatchedFile(send("a.ovh:3:5: сборка не удалась"));
  ChangeWatchedFile([this, send] {
    send("")();
    RenameOver(ReloadDatabase("Новая"))();
  });
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(bottom(6, 46), rule(41));
  EXPECT_NE(RowText(2).find("Длинный Новая"), std::string::npos) << RowText(2);
}

}  // namespace

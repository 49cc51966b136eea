// The real reader in tmux: the hidden cursor stands on the selected reference and on a box's
// first text, where screen readers and Braille displays that follow the cursor look, also on a
// larger terminal where the screen stands centred.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/reader_install.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

struct Terminal {
  const char* term;
  int columns;
  int rows;
};

// A copy of the reader with the end-to-end fixture database beside it.
class CursorTest : public testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
    const Terminal& terminal = GetParam();
    TmuxOptions options;
    // The shell stays after the reader, so that the cursor it gives back can be seen.
    options.command = "'" + reader_.string() + "'; echo \"reader-exit $?\"; read line";
    options.term = terminal.term;
    options.columns = terminal.columns;
    options.rows = terminal.rows;
    session_ = std::make_unique<TmuxSession>(options);
    // Where the 80x25 screen's top left cell stands, 0-based.
    origin_x_ = (terminal.columns - 80) / 2;
    origin_y_ = (terminal.rows - 25) / 2;
  }

  // Waits until the pane's cursor stands on a cell of the 80x25 screen (1-based), hidden;
  // returns what tmux reports of it when the time-out passes first.
  testing::AssertionResult CursorComesTo(int row, int column) {
    const std::string wanted =
        std::to_string(origin_x_ + column - 1) + "," + std::to_string(origin_y_ + row - 1) + ",0";
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      seen = session_->Format("#{cursor_x},#{cursor_y},#{cursor_flag}");
      if (seen == wanted) return testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::AssertionFailure()
           << "cursor x,y,shown " << seen << ", wanted " << wanted << "\n"
           << session_->Capture();
  }

  ScratchDirectory root_;
  fs::path reader_;
  std::unique_ptr<TmuxSession> session_;
  int origin_x_ = 0;
  int origin_y_ = 0;
};

// The main menu's references start in column 4 of rows 4 to 7 (line 2 to 5 of the text, in
// column 3); the long section's one reference is on its line 30, in column 12.
TEST_P(CursorTest, FollowsTheSelectionAndTheBoxes) {
  TmuxSession& session = *session_;
  ASSERT_TRUE(session.WaitForText("Разделы:")) << session.Capture();
  EXPECT_TRUE(CursorComesTo(4, 4)) << "the first reference";
  session.SendKeys({"Right"});
  EXPECT_TRUE(CursorComesTo(5, 4)) << "Right";
  session.SendKeys({"Down"});
  EXPECT_TRUE(CursorComesTo(6, 4)) << "Down";
  session.SendKeys({"Up"});
  EXPECT_TRUE(CursorComesTo(5, 4)) << "Up";

  // The long section: its reference is below the first page, so the cursor stands on the text
  // area's first cell; PgDn shows lines 19 to 40 and the reference on row 14.
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("Строка 1")) << session.Capture();
  EXPECT_TRUE(CursorComesTo(3, 2)) << "no reference shown";
  session.SendKeys({"PgDn"});
  ASSERT_TRUE(session.WaitForText("Строка 40")) << session.Capture();
  EXPECT_TRUE(CursorComesTo(14, 13)) << "PgDn";
  session.SendKeys({"PgUp"});
  EXPECT_TRUE(CursorComesTo(3, 2)) << "PgUp";

  // ESC goes back to the menu with the reference followed still selected.
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForText("Разделы:")) << session.Capture();
  EXPECT_TRUE(CursorComesTo(5, 4)) << "ESC";

  // The empty subsection: the box's first text is "ИЗВИНИТЕ" from column 37 of row 8; after
  // the box the menu's selection has the cursor again.
  session.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(session.WaitForText("НЕТ ИНФОРМАЦИИ")) << session.Capture();
  EXPECT_TRUE(CursorComesTo(8, 37)) << "the no-information box";
  session.SendKeys({"Space"});
  EXPECT_TRUE(CursorComesTo(6, 4)) << "after the box";

  session.SendKeys({"F10"});
  ASSERT_TRUE(session.WaitForText("reader-exit 7")) << session.Capture();
  EXPECT_EQ(session.Format("#{cursor_flag}"), "1") << "the cursor is given back shown";
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorTest,
                         testing::Values(Terminal{"tmux-256color", 80, 25},
                                         Terminal{"linux", 80, 25}, Terminal{"screen", 80, 25},
                                         Terminal{"tmux-256color", 100, 30},
                                         Terminal{"xterm-256color", 101, 31}),
                         [](const testing::TestParamInfo<Terminal>& info) {
                           std::string name = info.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name + "_" + std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace

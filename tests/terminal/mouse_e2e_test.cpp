// The real reader in tmux with the mouse and on terminals larger than its screen: clicks and the
// wheel as the terminal reports them (in the form the reader asked it for), the picture centred.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/reader_install.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// Where things stand on the fixture's screens, 1-based in the 80x25 picture.
constexpr int kLongReferenceRow = 5;  // "  Длинный раздел" on the main menu
constexpr int kEmptyReferenceRow = 6;
constexpr int kReferenceColumn = 10;
constexpr int kBottomRow = 25;
constexpr int kF1HintColumn = 47;   // the blank before "F1 - помощь"
constexpr int kF10HintColumn = 73;  // the last letter of "F10 - выход"

struct Size {
  int columns;
  int rows;
};

std::string SizeName(const Size& size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
  }

  std::unique_ptr<TmuxSession> Start(const std::string& term, Size size,
                                     const std::string& arguments = "") {
    TmuxOptions options;
    options.command = "'" + reader_.string() + "' " + arguments + "; echo \"reader-exit $?\"";
    options.term = term;
    options.columns = size.columns;
    options.rows = size.rows;
    size_ = size;
    auto session = std::make_unique<TmuxSession>(options);
    EXPECT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    return session;
  }

  // A report of the left button pressed and released, or of the wheel (button 64 up, 65 down),
  // at a place of the picture, in the form the reader switched the terminal to.
  void Press(TmuxSession& session, int button, int row, int column) {
    const int x = (size_.columns - 80) / 2 + column;
    const int y = (size_.rows - 25) / 2 + row;
    ASSERT_EQ(session.Format("#{mouse_any_flag}"), "1") << "the reader took no mouse";
    const bool wheel = button >= 64;
    if (session.Format("#{mouse_sgr_flag}") == "1") {
      const std::string at =
          std::to_string(button) + ";" + std::to_string(x) + ";" + std::to_string(y);
      session.SendBytes("\033[<" + at + "M" + (wheel ? "" : "\033[<" + at + "m"));
    } else {
      auto report = [&](int code) {
        return std::string("\033[M") + static_cast<char>(32 + code) + static_cast<char>(32 + x) +
               static_cast<char>(32 + y);
      };
      session.SendBytes(report(button) + (wheel ? "" : report(3)));
    }
  }
  void Click(TmuxSession& session, int row, int column) { Press(session, 0, row, column); }

  ScratchDirectory root_;
  fs::path reader_;
  Size size_{80, 25};
};

// The picture's rows, as the pane shows them: the centred 80 columns of each.
std::vector<std::string> PictureRows(const std::string& screen, Size size) {
  const std::vector<std::string> rows = ScreenRows(screen);
  std::vector<std::string> picture;
  const int top = (size.rows - 25) / 2;
  for (int row = top; row < top + 25 && row < static_cast<int>(rows.size()); ++row)
    picture.push_back(rows[row]);
  return picture;
}

// The first row of the text area: what the viewer shows at its top.
std::string TopLine(TmuxSession& session, Size size) {
  std::vector<std::string> rows = PictureRows(session.WaitUntilStable(), size);
  return rows.size() > 2 ? rows[2] : "";
}

// A click on a reference follows it; ESC comes back with that reference selected (ENTER takes
// it again), in both report forms and on a terminal larger than the picture.
TEST_F(MouseTest, AClickOnAReferenceFollowsItAndEscComesBackToIt) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    for (Size size : {Size{80, 25}, Size{100, 30}}) {
      SCOPED_TRACE(std::string(term) + " " + SizeName(size));
      auto session = Start(term, size);
      Click(*session, kLongReferenceRow, kReferenceColumn);
      ASSERT_TRUE(session->WaitForText("Строка 1")) << session->Capture();
      session->SendKeys({"Escape"});
      ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
      session->WaitUntilStable();
      session->SendKeys({"Enter"});
      EXPECT_TRUE(session->WaitForText("Строка 1")) << session->Capture();
    }
  }
}

// The hints of the bottom frame are F1 and F10; a click anywhere else does nothing, and in a
// message box it does what any key does there: the box goes.
TEST_F(MouseTest, TheHintsAreTheirKeysAndOtherClicksAreIgnoredKeys) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    const Size size{100, 30};
    auto session = Start(term, size);
    const std::string menu = session->WaitUntilStable();
    for (int row : {1, 2, 3, 10, kBottomRow}) {
      Click(*session, row, 40);
    }
    Click(*session, kLongReferenceRow, 30);  // the same line, past the reference
    Press(*session, 0, -1, 40);              // in the surround, above the picture
    EXPECT_EQ(session->WaitUntilStable(), menu);

    Click(*session, kEmptyReferenceRow, kReferenceColumn);
    session->WaitUntilStable();
    EXPECT_NE(session->Capture(), menu);  // the no-information box
    Click(*session, 10, 40);
    EXPECT_EQ(session->WaitUntilStable(), menu);

    Click(*session, kBottomRow, kF1HintColumn);
    ASSERT_TRUE(session->WaitForText("<Esc>-Выход")) << session->Capture();
    Click(*session, 10, 40);  // the help page ignores it
    EXPECT_NE(session->WaitUntilStable().find("<Esc>-Выход"), std::string::npos);
    session->SendKeys({"Escape"});
    EXPECT_EQ(session->WaitUntilStable(), menu);

    Click(*session, kBottomRow, kF10HintColumn);
    ASSERT_TRUE(session->WaitForText("reader-exit 7")) << session->Capture();
  }
}

// The wheel is Up and Down: on a long text without a reference in sight each turn scrolls one
// line, as the keys do.
TEST_F(MouseTest, TheWheelScrollsAsUpAndDown) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    const Size size{80, 25};
    auto session = Start(term, size);
    session->SendKeys({"Down", "Enter"});
    ASSERT_TRUE(session->WaitForText("Строка 1")) << session->Capture();
    EXPECT_NE(TopLine(*session, size).find("Строка 1 "), std::string::npos);
    Press(*session, 65, 10, 40);
    Press(*session, 65, 10, 40);
    EXPECT_NE(TopLine(*session, size).find("Строка 3 "), std::string::npos) << session->Capture();
    Press(*session, 64, 10, 40);
    EXPECT_NE(TopLine(*session, size).find("Строка 2 "), std::string::npos) << session->Capture();
  }
}

// A report whose rest comes after the escape delay (a slow line) is still a report, none of its
// bytes a key; one whose rest never comes is dropped after the report's own delay, and the keys
// after it arrive.
TEST_F(MouseTest, AReportSplitByADelayTypesNothing) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    auto session = Start(term, Size{80, 25});
    session->SendKeys({"F7"});
    ASSERT_TRUE(session->WaitForText("Введите обpаз для поиска")) << session->Capture();
    session->SendBytes("\033[<0;8");
    session->WaitUntilStable(Milliseconds(200));
    session->SendBytes(";5M");
    session->SendBytes("\033[M");
    session->WaitUntilStable(Milliseconds(200));
    session->SendBytes(" /%");
    session->SendText("x");
    EXPECT_TRUE(session->WaitForText("║ x ")) << session->Capture();
    session->SendBytes("\033[M ");
    session->WaitUntilStable(Milliseconds(1500));  // past the report's delay
    session->SendText("yz");
    EXPECT_TRUE(session->WaitForText("║ xyz ")) << session->Capture();
  }
}

// Centred on both axes, through resizes; the surround is blank.
TEST_F(MouseTest, ThePictureStaysCentred) {
  auto session = Start("tmux-256color", Size{100, 30});
  for (Size size : {Size{100, 30}, Size{81, 26}, Size{120, 41}, Size{80, 25}}) {
    SCOPED_TRACE(SizeName(size));
    session->Resize(size.columns, size.rows);
    size_ = size;
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    const std::string screen = session->WaitUntilStable();
    const int left = (size.columns - 80) / 2;
    const int top = (size.rows - 25) / 2;
    const std::vector<std::string> rows = ScreenRows(screen);
    ASSERT_GE(static_cast<int>(rows.size()), size.rows) << screen;
    for (int row = 0; row < size.rows; ++row) {
      const bool in_picture = row >= top && row < top + 25;
      const std::string& text = rows[row];
      if (!in_picture) {
        EXPECT_EQ(text.find_first_not_of(' '), std::string::npos) << "row " << row;
        continue;
      }
      EXPECT_EQ(text.find_first_not_of(' '), static_cast<std::size_t>(left)) << "row " << row;
    }
    EXPECT_EQ(rows[top].substr(left, 3), "╒") << screen;
    const std::string text_start = "│Разделы:";
    EXPECT_EQ(rows[top + 2].compare(left, text_start.size(), text_start), 0) << screen;
    Click(*session, kLongReferenceRow, kReferenceColumn);
    ASSERT_TRUE(session->WaitForText("Строка 1")) << session->Capture();
    session->SendKeys({"Escape"});
  }
}

// While the terminal is too small the picture is not shown, and clicks are no keys.
TEST_F(MouseTest, ClicksWhileTheSizeNoticeShowsAreIgnored) {
  auto session = Start("xterm-256color", Size{80, 25});
  session->Resize(70, 20);
  ASSERT_TRUE(session->WaitForText("it is 70x20")) << session->Capture();
  session->SendBytes("\033[<0;5;5M\033[<0;5;5m\033[<0;69;19M");
  session->Resize(80, 25);
  ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
  session->WaitUntilStable();
  session->SendKeys({"Enter"});
  EXPECT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
}

// With --no-mouse the terminal keeps the mouse: no reports are asked for, and should one come
// all the same it does nothing.
TEST_F(MouseTest, NoMouseLeavesTheMouseToTheTerminal) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    auto session = Start(term, Size{80, 25}, "--no-mouse");
    EXPECT_EQ(session->Format("#{mouse_any_flag}"), "0");
    const std::string menu = session->WaitUntilStable();
    session->SendBytes("\033[<0;10;5M\033[<0;10;5m\033[M !%");
    EXPECT_EQ(session->WaitUntilStable(), menu);
    session->SendKeys({"Enter"});
    EXPECT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
  }
}

}  // namespace

// The real reader in tmux with the keys a terminal sends in its own way: Alt and a key, the
// control bytes, and F10 or ESC while the terminal is too small for the screen.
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

const char* const kMarker = "marker-before-start";

// A copy of the reader with the end-to-end fixture database beside it.
class ReaderKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(root_.path) / "work";
    fs::create_directories(work_);
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
  }

  std::unique_ptr<TmuxSession> Start(const std::string& term, int columns = 80, int rows = 25) {
    TmuxOptions options;
    // The shell stays after the reader, so that the pane's cursor is still the terminal's.
    options.command = std::string("echo ") + kMarker + "; '" + reader_.string() +
                      "'; echo \"reader-exit $?\"; read line";
    options.term = term;
    options.columns = columns;
    options.rows = rows;
    options.directory = work_.string();
    return std::make_unique<TmuxSession>(options);
  }

  ScratchDirectory root_;
  fs::path work_, reader_;
};

// After the end as F10 gives it: the status, the message, the user's screen and its cursor.
void ExpectEndAsF10(TmuxSession& session, bool alternate_screen = true) {
  ASSERT_TRUE(session.WaitForText("reader-exit ")) << session.Capture();
  std::string screen = session.Capture();
  EXPECT_NE(screen.find("reader-exit 7"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Return code 007"), std::string::npos) << screen;
  if (alternate_screen) {
    EXPECT_NE(screen.find(kMarker), std::string::npos) << screen;
  }
  EXPECT_EQ(session.Format("#{alternate_on}"), "0");
  EXPECT_EQ(session.Format("#{cursor_flag}"), "1");
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
}

// Alt and a letter is a key without a character, as on the PC: the viewer and the help pages
// ignore it, the pattern box stays open. Ctrl/Backslash is typed in the box as its glyph.
TEST_F(ReaderKeysTest, AltKeysAndControlBytesDoNotActAsEsc) {
  for (const char* term : {"tmux-256color", "xterm-256color", "screen", "linux"}) {
    SCOPED_TRACE(term);
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    session->SendKeys({"M-x", "C-\\", "C-]"});
    std::string screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find("reader-exit"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Разделы:"), std::string::npos) << screen;

    session->SendKeys({"F7"});
    ASSERT_TRUE(session->WaitForText("Введите обpаз для поиска")) << session->Capture();
    session->SendKeys({"M-x", "C-\\"});
    session->SendText("ab");
    ASSERT_TRUE(session->WaitForText("∟ab")) << session->Capture();
    EXPECT_NE(session->Capture().find("Введите обpаз для поиска"), std::string::npos);
    session->SendKeys({"Escape"});
    screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find("Введите обpаз"), std::string::npos) << screen;

    session->SendKeys({"F1"});
    ASSERT_TRUE(session->WaitForText("С П Р А В О Ч Н А Я")) << session->Capture();
    session->SendKeys({"M-x", "M-1"});
    screen = session->WaitUntilStable();
    EXPECT_NE(screen.find("С П Р А В О Ч Н А Я"), std::string::npos) << screen;
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->SendKeys({"F10"});
    ExpectEndAsF10(*session, std::string(term) != "linux");
  }
}

// The notice of a terminal too small says what is needed and how to leave, wrapped to the
// width.
TEST_F(ReaderKeysTest, TheSizeNoticeSaysHowToLeaveAtAnyWidth) {
  auto session = Start("tmux-256color", 80, 24);
  ASSERT_TRUE(session->WaitForText("at least 80x25; it is 80x24. F10, ESC or Ctrl-C quits."))
      << session->Capture();
  session->Resize(10, 24);
  ASSERT_TRUE(session->WaitForText("is 10x24.")) << session->Capture();
  std::string screen = session->WaitUntilStable();
  for (const char* row : {"The\n", "terminal\n", "must be at\n", "least\n", "80x25; it\n",
                          "is 10x24.\n", "F10, ESC\n", "or Ctrl-C\n", "quits."}) {
    EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
  }
  session->Resize(80, 24);  // room for the shell's lines after the end
  ASSERT_TRUE(session->WaitForText("it is 80x24")) << session->Capture();
  session->SendKeys({"F10"});
  ExpectEndAsF10(*session);
}

// F10 or ESC while the notice shows ends the reader as F10 does, wherever it was: in the
// viewer, the pattern box, the help pages or a message box. Other keys are dropped.
TEST_F(ReaderKeysTest, F10OrEscWhileTheNoticeShowsEndsAsF10) {
  struct Where {
    std::vector<std::string> keys;  // pressed at 80x25 first, from the main menu
    const char* shown;
    const char* quit;
  };
  const Where kWhere[] = {
      {{}, "Разделы:", "F10"},
      {{}, "Разделы:", "Escape"},
      // Into a subsection first, so that ESC has one to go back to.
      {{"Down", "Enter", "F7"}, "Введите обpаз для поиска", "F10"},
      {{"Down", "Enter", "F1"}, "С П Р А В О Ч Н А Я", "F10"},
      {{"Down", "Enter", "F1"}, "С П Р А В О Ч Н А Я", "Escape"},
      {{"Down", "Down", "Enter"}, "НЕТ ИНФОРМАЦИИ", "F10"},
  };
  for (const Where& where : kWhere) {
    SCOPED_TRACE(std::string(where.shown) + " " + where.quit);
    auto session = Start("tmux-256color");
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    for (const std::string& key : where.keys) {
      session->SendKeys({key});
      session->WaitUntilStable(Milliseconds(100));
    }
    ASSERT_TRUE(session->WaitForText(where.shown)) << session->Capture();
    session->Resize(80, 24);
    ASSERT_TRUE(session->WaitForText("F10, ESC or Ctrl-C quits.")) << session->Capture();
    session->SendText("x");  // typed blind: dropped
    session->SendKeys({where.quit});
    ExpectEndAsF10(*session);
  }
}

}  // namespace

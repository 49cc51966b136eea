// The real reader in tmux with the keys and options that reach any subsection: the keys a user of
// less or info tries first, under several terminal types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/reader_install.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const char* const kTerms[] = {"tmux-256color", "xterm-256color", "screen"};

// A copy of the reader with the end-to-end fixture database beside it.
class GoAnywhereTest : public testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(root_.path) / "work";
    fs::create_directories(work_);
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
  }

  // The reader with arguments (each quoted for the shell), then its exit status on the screen.
  std::unique_ptr<TmuxSession> Start(const std::string& term,
                                     const std::vector<std::string>& arguments = {}) {
    TmuxOptions options;
    // One state file for the test's runs, so that one run's places are there in the next.
    options.environment = {{"XDG_STATE_HOME", (fs::path(root_.path) / "state").string()}};
    options.command = "'" + reader_.string() + "'";
    for (const std::string& argument : arguments)
      options.command += " '" + argument + "'";
    options.command += "; echo \"reader-exit $?\"; read line";
    options.term = term;
    options.directory = work_.string();
    return std::make_unique<TmuxSession>(options);
  }

  ScratchDirectory root_;
  fs::path work_, reader_;
};

void ExpectExit(TmuxSession& session, int status) {
  ASSERT_TRUE(session.WaitForText("reader-exit ")) << session.Capture();
  const std::string screen = session.Capture();
  EXPECT_NE(screen.find("reader-exit " + std::to_string(status)), std::string::npos) << screen;
  if (status == 7) {
    EXPECT_NE(screen.find("Return code 007"), std::string::npos) << screen;
  }
  EXPECT_EQ(session.Format("#{alternate_on}"), "0");
}

// Space and b page the long subsection, ? shows the page of the added keys until any key, and q
// ends the reader as F10 does; in the pattern box the same letters are typed.
TEST_F(GoAnywhereTest, SpaceBQuestionMarkAndQ) {
  for (const char* term : kTerms) {
    SCOPED_TRACE(term);
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    session->SendKeys({"Down", "Enter"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();
    session->SendKeys({"Space"});
    ASSERT_TRUE(session->WaitForText("Строка 40")) << session->Capture();
    EXPECT_EQ(session->Capture().find("Строка 1 "), std::string::npos);
    session->SendKeys({"b"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();

    session->SendKeys({"?"});
    ASSERT_TRUE(session->WaitForText("Д О П О Л Н И Т Е Л Ь Н Ы Е")) << session->Capture();
    session->SendKeys({"q"});  // any key leaves the page; this q does not end the reader
    std::string screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find("Д О П О Л Н И Т Е Л Ь Н Ы Е"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Строка 1 "), std::string::npos) << screen;

    session->SendKeys({"F7"});
    ASSERT_TRUE(session->WaitForText("Введите обpаз для поиска")) << session->Capture();
    session->SendText("q b?");
    ASSERT_TRUE(session->WaitForText("q b?")) << session->Capture();
    session->SendKeys({"Escape"});
    screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find("Введите обpаз"), std::string::npos) << screen;

    session->SendKeys({"q"});
    ExpectExit(*session, 7);
  }
}

// A TOPIC by title opens there with the main menu beneath it; by N:LINE at that line; one that
// names nothing is refused on standard error before the terminal is touched.
TEST_F(GoAnywhereTest, TopicOnTheCommandLine) {
  for (const char* term : kTerms) {
    SCOPED_TRACE(term);
    auto session = Start(term, {"--at", "ДЛИННЫЙ"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();
    EXPECT_NE(session->Capture().find("Длинный раздел"), std::string::npos);
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->SendKeys({"Escape"});
    ExpectExit(*session, 7);
  }
  // Line 30 of 40 is shown on the last page, as the text search shows a match there.
  auto session = Start("tmux-256color", {"--at", "3:30"});
  ASSERT_TRUE(session->WaitForText("Строка 40")) << session->Capture();
  const std::vector<std::string> rows = ScreenRows(session->Capture());
  ASSERT_GE(rows.size(), 3u);
  EXPECT_NE(rows[2].find("Строка 19 "), std::string::npos) << session->Capture();
  session->SendKeys({"q"});
  ExpectExit(*session, 7);

  session = Start("tmux-256color", {"--at", "нет такого"});
  ExpectExit(*session, 1);
  const std::string screen = session->Capture();
  EXPECT_NE(screen.find("ovrin: open " + (reader_.parent_path() / "zor.#h#").string() +
                        ": no subsection has the number"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\"нет такого\""), std::string::npos) << screen;
}

// Several titles: the index, filtered by the TOPIC. i opens it anywhere; typing filters, ENTER
// goes, ESC comes back.
TEST_F(GoAnywhereTest, TheIndex) {
  for (const char* term : kTerms) {
    SCOPED_TRACE(term);
    auto session = Start(term, {"--at", "раздел"});
    ASSERT_TRUE(session->WaitForText("Отбор: раздел")) << session->Capture();
    std::string screen = session->Capture();
    EXPECT_NE(screen.find("2  Первый раздел"), std::string::npos) << screen;
    EXPECT_NE(screen.find("3  Длинный раздел"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Главное меню"), std::string::npos) << screen;
    session->SendKeys({"Down", "Enter"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();

    session->SendKeys({"i"});
    ASSERT_TRUE(session->WaitForText("Указатель разделов")) << session->Capture();
    session->SendText("пои");
    ASSERT_TRUE(session->WaitForText("Отбор: пои")) << session->Capture();
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitForText("альфа")) << session->Capture();
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();

    session->SendKeys({"i"});
    ASSERT_TRUE(session->WaitForText("Указатель разделов")) << session->Capture();
    session->SendText("q");  // typed, not the end
    ASSERT_TRUE(session->WaitForText("Нет подходящих названий")) << session->Capture();
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();
    session->SendKeys({"q"});
    ExpectExit(*session, 7);
  }
}

// A mark set in one run is there in the next, under every terminal type; --resume opens where
// the last run ended; --no-state neither reads nor writes the file.
TEST_F(GoAnywhereTest, MarksAndTheLastPlaceBetweenRuns) {
  const fs::path file = fs::path(root_.path) / "state" / "ovrin" / "places";
  for (const char* term : kTerms) {
    SCOPED_TRACE(term);
    fs::remove_all(fs::path(root_.path) / "state");
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->SendKeys({"Down", "Enter"});
    ASSERT_TRUE(session->WaitForText("Строка 1 ")) << session->Capture();
    session->SendKeys({"PgDn", "m"});
    ASSERT_TRUE(session->WaitForText("Метка: буква a-z или A-Z")) << session->Capture();
    session->SendKeys({"x"});
    std::string screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find("Метка:"), std::string::npos) << screen;
    session->SendKeys({"F5", "F10"});
    ExpectExit(*session, 7);
    EXPECT_TRUE(fs::is_regular_file(file));

    session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->SendKeys({"'", "x"});
    ASSERT_TRUE(session->WaitForText("Строка 40")) << session->Capture();
    EXPECT_EQ(session->Capture().find("Строка 1 "), std::string::npos);
    session->SendKeys({"Up", "q"});
    ExpectExit(*session, 7);

    // That run ended a line higher, and there the next one resumes.
    session = Start(term, {"--resume"});
    ASSERT_TRUE(session->WaitForText("Строка 39")) << session->Capture();
    EXPECT_NE(ScreenRows(session->Capture())[2].find("Строка 18 "), std::string::npos)
        << session->Capture();
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->SendKeys({"Escape"});
    ExpectExit(*session, 7);
  }
  // --no-state: the mark is unknown, and the file stays as it was.
  std::ifstream before_in(file, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(before_in)), {});
  auto session = Start("tmux-256color", {"--no-state"});
  ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
  session->SendKeys({"'", "x", "m", "y", "Down", "F10"});
  ExpectExit(*session, 7);
  std::ifstream after_in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_in)), {}), before);
}

}  // namespace

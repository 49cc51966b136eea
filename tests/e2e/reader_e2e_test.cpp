// The real reader in tmux, driven as a person would: start, read, follow, return, the boxes,
// the function keys and every regular end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/cp866.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const char* kMarker = "marker-before-start";

// A copy of the reader (not a link: it finds its database beside its real file) with the
// fixture database beside it, and an empty working directory.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = fs::path(root_.path) / "install";
    work_ = fs::path(root_.path) / "work";
    fs::create_directories(install_);
    fs::create_directories(work_);
    fs::copy_file(OVRIN_READER, install_ / "ovrin");
  }

  void InstallDatabase() {
    std::string command = std::string(OVRIN_DB_TOOL) + " build " + OVRIN_E2E_FIXTURE + " -o '" +
                          (install_ / "zor.#h#").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::unique_ptr<TmuxSession> Start(const std::string& term = "tmux-256color",
                                     std::vector<std::pair<std::string, std::string>> env = {}) {
    TmuxOptions options;
    options.command = std::string("echo ") + kMarker + "; " + (install_ / "ovrin").string();
    options.term = term;
    options.directory = work_.string();
    options.environment = std::move(env);
    return std::make_unique<TmuxSession>(options);
  }

  ScratchDirectory root_;
  fs::path install_, work_;
};

// After a regular end: the exit status, the message, and the user's screen with its marker.
void ExpectGivenBack(TmuxSession& session, int status, const std::string& message) {
  std::optional<int> exit = session.WaitForExit();
  ASSERT_TRUE(exit.has_value()) << session.Capture();
  EXPECT_EQ(*exit, status);
  std::string screen = session.Capture();
  EXPECT_NE(screen.find(kMarker), std::string::npos) << screen;
  EXPECT_NE(screen.find(message), std::string::npos) << screen;
  EXPECT_EQ(session.Format("#{alternate_on}"), "0");
}

TEST_F(ReaderTest, ReadFollowPageReturnAndQuit) {
  for (const char* term : {"tmux-256color", "xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    InstallDatabase();
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Главное меню")) << session->Capture();
    EXPECT_TRUE(session->WaitForText("Проверка чтения"));
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Разделы:"));
    session->SendKeys({"Down", "Enter"});
    ASSERT_TRUE(session->WaitForText("Строка 22")) << session->Capture();
    session->SendKeys({"NPage"});
    ASSERT_TRUE(session->WaitForText("Строка 40")) << session->Capture();
    EXPECT_EQ(session->Capture().find("Строка 18\n"), std::string::npos);
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Разделы:"));
    session->SendKeys({"F10"});
    ExpectGivenBack(*session, 7, "Return code 007");
    fs::remove(install_ / "zor.#h#");
  }
}

TEST_F(ReaderTest, EscOnTheFirstSubsectionEnds) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  session->SendKeys({"Escape"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

TEST_F(ReaderTest, KeysTypedAheadAreNotLostAndEscStandsAlone) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  // Typed ahead: into the first subsection and out, the ESC at the end of its burst standing
  // alone, then Down and into the long text. (ESC and Down in one burst would be Alt/Down, as
  // terminals that send Meta as ESC give it.)
  session->SendKeys({"Enter", "Escape"});
  session->WaitUntilStable();
  session->SendKeys({"Down", "Enter"});
  ASSERT_TRUE(session->WaitForText("Строка 1")) << session->Capture();
  EXPECT_NE(session->Capture().find("Длинный раздел"), std::string::npos);
  session->SendKeys({"F10"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

TEST_F(ReaderTest, AReferenceWithoutInformationShowsTheBox) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  session->SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(session->WaitForText("НЕТ ИНФОРМАЦИИ")) << session->Capture();
  session->SendKeys({"Escape"});  // taken by the box, not by the viewer
  std::string screen = session->WaitUntilStable();
  EXPECT_EQ(screen.find("НЕТ ИНФОРМАЦИИ"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Разделы:"), std::string::npos) << screen;
  session->SendKeys({"F10"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

TEST_F(ReaderTest, AMissingDatabaseShowsTheBoxThenEndsByItself) {
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("ОШИБКА ОТКРЫТИЯ ФАЙЛА")) << session->Capture();
  EXPECT_TRUE(session->WaitForText("zor.#h#")) << session->Capture();  // after the first tone
  ExpectGivenBack(*session, 7, "Return code 007");  // no key pressed: the box times out
}

TEST_F(ReaderTest, SearchForwardsBackwardsAndNotFound) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  session->SendKeys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(session->WaitForText("Вторая альфа")) << session->Capture();
  session->SendKeys({"F7"});
  ASSERT_TRUE(session->WaitForText("Введите обpаз для поиска")) << session->Capture();
  session->SendText("альф");
  session->SendKeys({"Enter"});
  session->WaitUntilStable();
  session->SendKeys({"Enter"});  // the found reference: "Вторая альфа", without information
  ASSERT_TRUE(session->WaitForText("НЕТ ИНФОРМАЦИИ")) << session->Capture();
  session->SendKeys({"Space"});
  session->WaitUntilStable();
  session->SendKeys({"S-F7"});  // nothing after the last match
  ASSERT_TRUE(session->WaitForText("ОБРАЗ НЕ НАЙДЕН")) << session->Capture();
  session->SendKeys({"Space"});
  session->WaitUntilStable();
  session->SendKeys({"C-F7", "Enter"});  // back to "альфа", which leads to the first subsection
  ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
  session->SendKeys({"F10"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

TEST_F(ReaderTest, HelpPagesTurnAndLeave) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  session->SendKeys({"F1"});
  ASSERT_TRUE(session->WaitForText("С П Р А В О Ч Н А Я")) << session->Capture();
  EXPECT_TRUE(session->WaitForText("ovrin - Веpсия 1.2"));
  session->SendKeys({"Down"});
  ASSERT_TRUE(session->WaitForText("Ctrl/F7 - поиск последнего обpаза назад"))
      << session->Capture();
  session->SendKeys({"Escape"});
  std::string screen = session->WaitUntilStable();
  EXPECT_EQ(screen.find("обpаза назад"), std::string::npos) << screen;
  EXPECT_NE(screen.find("F1 - помощь"), std::string::npos) << screen;
  session->SendKeys({"F10"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

std::string FirstSubsectionBlock() {
  std::string title = Cp866FromUtf8("Первый раздел");  // 13 characters: L = 14, n = 34
  return std::string(34, ' ') + title + " \r\n\r\n" + Cp866FromUtf8("Текст первого раздела.") +
         "\r\n" + Cp866FromUtf8("  Назад в меню") + "\r\n\f\r\n";
}

TEST_F(ReaderTest, F2WritesTheSubsectionAndAFreshRunStartsTheFileAgain) {
  InstallDatabase();
  {
    auto session = Start();
    ASSERT_TRUE(session->WaitForText("Главное меню"));
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitForText("Текст первого раздела."));
    session->SendKeys({"F2", "F2", "F10"});
    ExpectGivenBack(*session, 7, "Return code 007");
  }
  EXPECT_EQ(FileBytes(work_ / "vatrek.txt"), FirstSubsectionBlock() + FirstSubsectionBlock());
  {
    auto session = Start();
    ASSERT_TRUE(session->WaitForText("Главное меню"));
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitForText("Текст первого раздела."));
    session->SendKeys({"F2", "F10"});
    ExpectGivenBack(*session, 7, "Return code 007");
  }
  EXPECT_EQ(FileBytes(work_ / "vatrek.txt"), FirstSubsectionBlock());
}

TEST_F(ReaderTest, F6ShowsTheScreenFromBeforeTheStart) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  EXPECT_EQ(session->Format("#{alternate_on}"), "1");
  session->SendKeys({"F6"});
  ASSERT_TRUE(session->WaitForText(kMarker)) << session->Capture();
  EXPECT_EQ(session->Capture().find("Главное меню"), std::string::npos);
  session->SendKeys({"Enter"});  // any key comes back, and does not act in the viewer
  ASSERT_TRUE(session->WaitForText("Главное меню")) << session->Capture();
  std::string screen = session->WaitUntilStable();
  EXPECT_NE(screen.find("Разделы:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Текст первого раздела."), std::string::npos) << screen;
  session->SendKeys({"F10"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

TEST_F(ReaderTest, F9RunsOneCommandInTheCurrentDirectory) {
  InstallDatabase();
  auto session = Start();
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  session->SendKeys({"F9"});
  ASSERT_TRUE(session->WaitForText("DOS> ")) << session->Capture();
  session->SendText("echo hi > f");
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitForText("Главное меню")) << session->Capture();
  EXPECT_EQ(FileBytes(work_ / "f"), "hi\n");
  session->SendKeys({"F10"});
  ExpectGivenBack(*session, 7, "Return code 007");
}

TEST_F(ReaderTest, F9WithoutAnInterpreterEndsWithStatus0) {
  InstallDatabase();
  auto session = Start("tmux-256color", {{"COMSPEC", "/nonexistent/command.com"}});
  ASSERT_TRUE(session->WaitForText("Главное меню"));
  session->SendKeys({"F9"});
  ASSERT_TRUE(session->WaitForText("DOS> ")) << session->Capture();
  session->SendText("dir");
  session->SendKeys({"Enter"});
  std::optional<int> exit = session->WaitForExit();
  ASSERT_TRUE(exit.has_value()) << session->Capture();
  EXPECT_EQ(*exit, 0);
  EXPECT_NE(session->Capture().find("Could not run COMMAND.COM"), std::string::npos);
  EXPECT_EQ(session->Format("#{alternate_on}"), "0");
}

}  // namespace

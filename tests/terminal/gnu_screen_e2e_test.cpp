// The real reader inside GNU screen, itself in tmux: screen holds a lone ESC while the program
// behind it takes the mouse, looking for a report behind it, so there the reader leaves the
// mouse to screen unless --mouse asks for it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/reader_install.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

bool ScreenInstalled() {
  return std::system("command -v screen >/dev/null 2>&1") == 0;
}

class GnuScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ScreenInstalled()) GTEST_SKIP() << "GNU screen is not installed";
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
  }

  // The reader in a screen session of its own, with no configuration file, in the first
  // subsection.
  std::unique_ptr<TmuxSession> StartInFirstSubsection(const std::string& arguments) {
    TmuxOptions options;
    options.command = "screen -c /dev/null -q '" + reader_.string() + "' " + arguments +
                      "; echo screen-ended; sleep 30";
    options.rows = 26;  // screen keeps a row for its messages
    auto session = std::make_unique<TmuxSession>(options);
    EXPECT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    session->SendKeys({"Enter"});
    EXPECT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
    session->WaitUntilStable();
    return session;
  }

  ScratchDirectory root_;
  fs::path reader_;
};

TEST_F(GnuScreenTest, EscActsAtOnceByDefault) {
  auto session = StartInFirstSubsection("");
  session->SendKeys({"Escape"});
  EXPECT_TRUE(session->WaitForText("Разделы:", Milliseconds(3000))) << session->Capture();
  session->SendKeys({"F10"});
  EXPECT_TRUE(session->WaitForText("screen-ended")) << session->Capture();
}

// With the mouse taken, screen holds the ESC until the next key comes, and then hands both on at
// once, as one Alt key: what --mouse asks for.
TEST_F(GnuScreenTest, WithMouseTheMouseIsTakenAndScreenHoldsEsc) {
  auto session = StartInFirstSubsection("--mouse");
  session->SendKeys({"Escape"});
  std::string screen = session->WaitUntilStable(Milliseconds(1500));
  EXPECT_NE(screen.find("Текст первого раздела."), std::string::npos) << screen;
  session->SendKeys({"F10"});  // Alt/F10 with the ESC held
  screen = session->WaitUntilStable(Milliseconds(1000));
  EXPECT_NE(screen.find("Текст первого раздела."), std::string::npos) << screen;
  session->SendKeys({"F10"});
  EXPECT_TRUE(session->WaitForText("screen-ended")) << session->Capture();
}

}  // namespace

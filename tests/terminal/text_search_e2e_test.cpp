// The real reader in tmux: the text search typed in Cyrillic through /, and opened with Alt/F7
// as xterm-style terminals send it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/reader_install.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

constexpr char kBoxTitle[] = "Введите текст для поиска по всей справке:";

// A copy of the reader with the end-to-end fixture database beside it.
class TextSearchE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    reader_ = InstallReader(fs::path(root_.path) / "install", OVRIN_READER, OVRIN_DB_TOOL,
                            OVRIN_E2E_FIXTURE);
    ASSERT_FALSE(reader_.empty());
  }

  std::unique_ptr<TmuxSession> Start(const std::string& term) {
    TmuxOptions options;
    options.command = "'" + reader_.string() + "'; echo \"reader-exit $?\"; read line";
    options.term = term;
    options.columns = 80;
    options.rows = 25;
    return std::make_unique<TmuxSession>(options);
  }

  ScratchDirectory root_;
  fs::path reader_;
};

// "ПЕРВОГО" in capitals finds "первого" in the body of the first section; ESC comes back to the
// menu, and n with the one match there is comes round to it again.
TEST_F(TextSearchE2eTest, APatternTypedInCyrillicThroughSlash) {
  for (const char* term : {"tmux-256color", "xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    session->SendText("/");
    ASSERT_TRUE(session->WaitForText(kBoxTitle)) << session->Capture();
    session->SendText("ПЕРВОГО");
    ASSERT_TRUE(session->WaitForText("ПЕРВОГО")) << session->Capture();
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
    std::string screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find(kBoxTitle), std::string::npos) << screen;
    // The match stands in colours of its own, up to the next key: an attribute starts with it.
    EXPECT_NE(session->Capture(true).find("mпервого"), std::string::npos) << screen;
    session->SendKeys({"Up"});
    for (int k = 0; k < 100 && session->Capture(true).find("mпервого") != std::string::npos; ++k)
      session->WaitUntilStable(std::chrono::milliseconds(50));
    EXPECT_EQ(session->Capture(true).find("mпервого"), std::string::npos) << screen;

    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->SendText("n");
    ASSERT_TRUE(session->WaitForText("Текст первого раздела.")) << session->Capture();
    screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find("ОБРАЗ НЕ НАЙДЕН"), std::string::npos) << screen;
    session->SendKeys({"F10"});
    ASSERT_TRUE(session->WaitForText("reader-exit 7")) << session->Capture();
  }
}

TEST_F(TextSearchE2eTest, AltF7OpensTheBox) {
  for (const char* term : {"tmux-256color", "xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    session->SendKeys({"M-F7"});
    ASSERT_TRUE(session->WaitForText(kBoxTitle)) << session->Capture();
    session->SendText("бета");
    session->SendKeys({"Enter"});
    ASSERT_TRUE(session->WaitForText("Вторая альфа")) << session->Capture();  // the section
    std::string screen = session->WaitUntilStable();
    EXPECT_EQ(screen.find(kBoxTitle), std::string::npos) << screen;
    session->SendKeys({"F10"});
    ASSERT_TRUE(session->WaitForText("reader-exit 7")) << session->Capture();
  }
}

// As a run starts: n and N before any search, and ENTER on the untouched box, search nothing;
// a pattern typed after End (which keeps the box's proposal) is the pattern typed.
TEST_F(TextSearchE2eTest, BeforeTheFirstPatternNothingIsSearched) {
  auto session = Start("tmux-256color");
  ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
  session->WaitUntilStable();
  for (const char* key : {"n", "N"}) {
    session->SendText(key);
    const std::string screen = session->WaitUntilStable(Milliseconds(600));
    EXPECT_EQ(screen.find("ОБРАЗ НЕ НАЙДЕН"), std::string::npos) << key << "\n" << screen;
  }
  session->SendText("/");
  ASSERT_TRUE(session->WaitForText(kBoxTitle)) << session->Capture();
  session->SendKeys({"Enter"});
  std::string screen = session->WaitUntilStable(Milliseconds(600));
  EXPECT_EQ(screen.find(kBoxTitle), std::string::npos) << screen;
  EXPECT_EQ(screen.find("ОБРАЗ НЕ НАЙДЕН"), std::string::npos) << screen;
  session->SendText("/");
  ASSERT_TRUE(session->WaitForText(kBoxTitle)) << session->Capture();
  session->SendKeys({"End"});
  session->SendText("разделы");
  session->SendKeys({"Enter"});
  screen = session->WaitUntilStable(Milliseconds(600));
  EXPECT_EQ(screen.find("ОБРАЗ НЕ НАЙДЕН"), std::string::npos) << screen;
  EXPECT_NE(session->Capture(true).find("mРазделы"), std::string::npos) << screen;
  session->SendKeys({"F10"});
  ASSERT_TRUE(session->WaitForText("reader-exit 7")) << session->Capture();
}

// A match inside a reference, which the search selects, stands out of the selected reference
// around it: its characters end in an attribute of their own, in colour and without colours.
TEST_F(TextSearchE2eTest, AMatchInsideTheSelectedReferenceStandsOut) {
  for (const char* term : {"tmux-256color", "xterm", "vt220"}) {
    SCOPED_TRACE(term);
    auto session = Start(term);
    ASSERT_TRUE(session->WaitForText("Разделы:")) << session->Capture();
    session->WaitUntilStable();
    session->SendText("/");
    ASSERT_TRUE(session->WaitForText(kBoxTitle)) << session->Capture();
    session->SendText("длинный");
    session->SendKeys({"Enter"});
    const std::string screen = session->WaitUntilStable(Milliseconds(600));
    ASSERT_EQ(screen.find(kBoxTitle), std::string::npos) << screen;
    const std::string colours = session->Capture(true);
    // "Длинный раздел" is the selected reference; "Длинный" is the match.
    EXPECT_NE(colours.find("Длинный\x1b["), std::string::npos) << colours;
    EXPECT_NE(colours.find("mДлинный"), std::string::npos) << colours;
    session->SendKeys({"F10"});
    ASSERT_TRUE(session->WaitForText("reader-exit 7")) << session->Capture();
  }
}

}  // namespace

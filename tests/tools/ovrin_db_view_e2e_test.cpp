// ovrin-db view in tmux: the sources built into a temporary database in $TMPDIR, the reader
// found beside ovrin-db and run on it, its status passed on and the database removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

TEST(ViewCommand, ShowsTheSourceInTheReaderAndRemovesTheDatabase) {
  ScratchDirectory root;
  const std::string tmpdir = root.path + "tmp";
  fs::create_directories(tmpdir);
  TmuxOptions options;
  options.command = std::string("'") + OVRIN_DB_TOOL + "' view '" + OVRIN_E2E_FIXTURE +
                    "'; echo \"view-exit $?\"; read line";
  options.directory = root.path;
  options.environment = {{"TMPDIR", tmpdir}};
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Главное меню")) << session.Capture();
  EXPECT_TRUE(session.WaitForText("Разделы:")) << session.Capture();
  // While the reader runs, its database is the one file in TMPDIR.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(tmpdir)) {
    ++files;
    EXPECT_EQ(entry.path().filename().string().rfind("ovrin-view-", 0), 0u) << entry.path();
  }
  EXPECT_EQ(files, 1);
  session.WaitUntilStable();
  session.SendKeys({"F10"});
  ASSERT_TRUE(session.WaitForText("view-exit ")) << session.Capture();
  EXPECT_NE(session.Capture().find("view-exit 7"), std::string::npos) << session.Capture();
  EXPECT_TRUE(fs::is_empty(tmpdir));
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
}

}  // namespace

// The real reader in tmux on a hostile database: ESC pressed while the text search reads the
// file gives the search up, the screen stays as it was and no pattern is kept for n.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scale/scale_databases.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

TEST(SearchStopE2eTest, EscapeGivesTheSearchUpWithTheScreenAsItWas) {
  const ScaleDatabase* database = FindScaleDatabase("distinct-readings");
  ASSERT_NE(database, nullptr);
  ScratchDirectory directory;
  directory.Write("big.db", database->bytes());
  TmuxOptions options;
  options.command = "'" OVRIN_READER "' --no-state '" + directory.path +
                    "big.db'; echo \"reader-exit $?\"; read line";
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Readings that stay apart")) << session.Capture();
  const std::string before = session.WaitUntilStable();
  session.SendText("/");
  ASSERT_TRUE(session.WaitForText("Введите текст")) << session.Capture();
  session.SendText(database->present);
  session.WaitUntilStable();
  // The search of the whole file takes far longer than the keys take to come.
  session.SendKeys({"Enter", "Escape"});
  EXPECT_EQ(session.WaitUntilStable(), before);
  // Had the search run to its end, the word would be kept and n would find it.
  session.SendText("n");
  EXPECT_EQ(session.WaitUntilStable(), before);
  EXPECT_FALSE(session.PaneDead());
  session.SendKeys({"F10"});
  EXPECT_TRUE(session.WaitForText("reader-exit 7")) << session.Capture();
}

}  // namespace

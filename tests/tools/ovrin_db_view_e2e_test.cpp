// ovrin-db with the real reader in tmux: view builds the sources into a temporary database in
// $TMPDIR, runs the reader found beside ovrin-db on it, passes its status on and removes the
// database; build writes anew the database a running reader has open.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

// --at NAME opens the reader at the section of that name, the main menu beneath it; the reader
// keeps no places of the temporary database. A NAME no section with text has is refused before
// any database is made.
TEST(ViewCommand, AtANameOpensThatSection) {
  ScratchDirectory root;
  const std::string tmpdir = root.path + "tmp";
  fs::create_directories(tmpdir);
  TmuxOptions options;
  options.command = std::string("'") + OVRIN_DB_TOOL + "' view --at long '" + OVRIN_E2E_FIXTURE +
                    "'; echo \"view-exit $?\"; read line";
  options.directory = root.path;
  options.environment = {{"TMPDIR", tmpdir}, {"XDG_STATE_HOME", root.path + "state"}};
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Строка 1 ")) << session.Capture();
  EXPECT_NE(session.Capture().find("Длинный раздел"), std::string::npos) << session.Capture();
  session.SendKeys({"m", "a", "Escape"});
  ASSERT_TRUE(session.WaitForText("Разделы:")) << session.Capture();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForText("view-exit ")) << session.Capture();
  EXPECT_NE(session.Capture().find("view-exit 7"), std::string::npos) << session.Capture();
  EXPECT_TRUE(fs::is_empty(tmpdir));
  EXPECT_FALSE(fs::exists(root.path + "state"));

  struct Refused {
    const char* name;
    const char* says;
  };
  for (const Refused& c : {Refused{"nowhere", "ovrin-db view: no section is named nowhere"},
                           Refused{"nothing", "ovrin-db view: section nothing has no text"}}) {
    const std::string command = std::string("'") + OVRIN_DB_TOOL + "' view --at " + c.name + " '" +
                                OVRIN_E2E_FIXTURE + "' 2>'" + root.path + "err'";
    const int status = std::system(("TMPDIR='" + tmpdir + "' " + command).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name;
    EXPECT_EQ(root.Read("err"), std::string(c.says) + "\n");
    EXPECT_TRUE(fs::is_empty(tmpdir));
  }
}

// A source whose subsection "far" lies records away from the main menu; the filler's length
// moves it, the word tells the versions apart.
std::string FarSource(const std::string& word, int filler_lines) {
  std::string source = "@database Версия " + word + "\n\n@section main: Главное меню " + word +
                       "\n  [Дальний раздел](far)\n  [Заполнение](filler)\n\n@section filler: "
                       "Заполнение\n";
  for (int k = 1; k <= filler_lines; ++k)
    source += word + " заполняющая строка номер " + std::to_string(k) + " с текстом до конца\n";
  return source + "\n@section far: Дальний раздел\n" + word + " текст дальнего раздела.\n";
}

// The reader has the database open while build writes it anew; with --no-reload it goes on with
// the database it opened.
TEST(BuildWhileReading, TheRunningReaderKeepsTheOldDatabase) {
  ScratchDirectory root;
  root.Write("old.ovh", FarSource("Старый", 200));
  root.Write("new.ovh", FarSource("Новый", 90));
  const std::string build = std::string("'") + OVRIN_DB_TOOL + "' build ";
  ASSERT_EQ(std::system((build + root.path + "old.ovh -o " + root.path + "zor.db").c_str()), 0);
  TmuxOptions options;
  options.command =
      std::string("'") + OVRIN_READER + "' --no-reload zor.db; echo \"reader-exit $?\"; read line";
  options.directory = root.path;
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Главное меню Старый")) << session.Capture();
  session.WaitUntilStable();
  ASSERT_EQ(std::system((build + root.path + "new.ovh -o " + root.path + "zor.db").c_str()), 0);
  session.WaitUntilStable();
  EXPECT_NE(session.Capture().find("Главное меню Старый"), std::string::npos) << session.Capture();
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("Старый текст дальнего раздела.")) << session.Capture();
  session.SendKeys({"F10"});
  ASSERT_TRUE(session.WaitForText("reader-exit ")) << session.Capture();
  EXPECT_NE(session.Capture().find("reader-exit 7"), std::string::npos) << session.Capture();
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
}

// A number of /proc/PID/status, such as voluntary_ctxt_switches; -1 when it cannot be read.
long ProcessStatusNumber(const std::string& pid, const std::string& field) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// The author's loop: build writes the database anew under the running reader, which shows the
// new text where it was without a key; a file renamed over it that is no database changes
// nothing; waiting, the reader sleeps in poll without a time limit and is never woken.
TEST(BuildWhileReading, TheReaderFollowsTheRebuildWithoutAKey) {
  ScratchDirectory root;
  root.Write("old.ovh", FarSource("Старый", 200));
  root.Write("new.ovh", FarSource("Новый", 90));
  const std::string build = std::string("'") + OVRIN_DB_TOOL + "' build ";
  ASSERT_EQ(std::system((build + root.path + "old.ovh -o " + root.path + "zor.db").c_str()), 0);
  TmuxOptions options;
  options.command = std::string("exec '") + OVRIN_READER + "' zor.db";
  options.directory = root.path;
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Главное меню Старый")) << session.Capture();
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("Старый текст дальнего раздела.")) << session.Capture();
  session.WaitUntilStable();
  ASSERT_EQ(std::system((build + root.path + "new.ovh -o " + root.path + "zor.db").c_str()), 0);
  ASSERT_TRUE(session.WaitForText("Новый текст дальнего раздела.", Milliseconds(5000)))
      << session.Capture();
  EXPECT_TRUE(session.WaitForText("Версия Новый")) << session.Capture();

  root.Write("junk", std::string(4096, 'x'));
  fs::rename(root.path + "junk", root.path + "zor.db");
  const std::string shown = session.WaitUntilStable(Milliseconds(500));
  EXPECT_NE(shown.find("Новый текст дальнего раздела."), std::string::npos) << shown;

  const std::string pid = session.Format("#{pane_pid}");
  const long before = ProcessStatusNumber(pid, "voluntary_ctxt_switches");
  ASSERT_GE(before, 0) << "no /proc/" << pid << "/status";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(ProcessStatusNumber(pid, "voluntary_ctxt_switches"), before)
      << "the reader woke while nothing happened";
  std::ifstream call("/proc/" + pid + "/syscall");
  std::string number;
  std::string fds;
  std::string count;
  std::string limit;
  call >> number >> fds >> count >> limit;
#if defined(__x86_64__)
  // poll(fds, 3, -1): the terminal, the resize pipe and the watch, no time limit.
  EXPECT_EQ(number, "7") << "not in poll";
  EXPECT_EQ(count, "0x3");
  EXPECT_EQ(limit.substr(limit.size() - 8), "ffffffff") << limit;
#endif

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForText("Главное меню Новый")) << session.Capture();
  session.SendKeys({"F10"});
  EXPECT_EQ(session.WaitForExit(), 7) << session.Capture();
}

// The author's loop with view --watch: a save of either source (in place, or by a rename as
// editors save) is rebuilt and shown where the reader was, opened at --at's section; a save that
// does not build keeps the last good database on the screen and says where in the frame; the
// last build's diagnostics come on standard error when the reader ends.
TEST(ViewCommand, WatchRebuildsOnEverySave) {
  ScratchDirectory root;
  const std::string tmpdir = root.path + "tmp";
  fs::create_directories(tmpdir);
  const auto first = [](const std::string& word) {
    return "@database Книга " + word + "\n\n@section main: Главное меню " + word +
           "\n  [Дальний раздел](far)\n";
  };
  const auto second = [](const std::string& text) {
    return "@section far: Дальний раздел\n" + text + "\n";
  };
  root.Write("a.ovh", first("один"));
  root.Write("b.ovh", second("Первый текст дальнего раздела."));
  // A save by rename: written beside, renamed onto the source's name.
  const auto save_by_rename = [&](const std::string& name, const std::string& text) {
    root.Write(name + ".swp", text);
    fs::rename(root.path + name + ".swp", root.path + name);
  };
  TmuxOptions options;
  options.command = std::string("'") + OVRIN_DB_TOOL +
                    "' view --watch --at far a.ovh b.ovh; echo \"view-exit $?\"; read line";
  options.directory = root.path;
  options.environment = {{"TMPDIR", tmpdir}};
  TmuxSession session(options);
  ASSERT_TRUE(session.WaitForText("Первый текст дальнего раздела.")) << session.Capture();
  session.WaitUntilStable();

  root.Write("b.ovh", second("Второй текст дальнего раздела."));
  ASSERT_TRUE(session.WaitForText("Второй текст дальнего раздела.", Milliseconds(5000)))
      << session.Capture();
  save_by_rename("a.ovh", first("два"));
  ASSERT_TRUE(session.WaitForText("Книга два", Milliseconds(5000))) << session.Capture();
  EXPECT_NE(session.Capture().find("Второй текст дальнего раздела."), std::string::npos);

  save_by_rename("b.ovh", second("  [сломано](nowhere)"));
  ASSERT_TRUE(session.WaitForText("b.ovh:2:13: сборка не удалась", Milliseconds(5000)))
      << session.Capture();
  EXPECT_NE(session.Capture().find("Второй текст дальнего раздела."), std::string::npos)
      << "the last good database stays";
  root.Write("b.ovh", second("Третий текст дальнего раздела."));
  ASSERT_TRUE(session.WaitForText("Третий текст дальнего раздела.", Milliseconds(5000)))
      << session.Capture();
  EXPECT_EQ(session.WaitUntilStable().find("сборка не удалась"), std::string::npos);
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForText("Главное меню два")) << session.Capture();

  root.Write("a.ovh", first("три") + "@bogus\n");
  ASSERT_TRUE(session.WaitForText("a.ovh:5:1: сборка не удалась", Milliseconds(5000)))
      << session.Capture();
  session.SendKeys({"F10"});
  ASSERT_TRUE(session.WaitForText("view-exit ")) << session.Capture();
  const std::string after = session.Capture();
  EXPECT_NE(after.find("a.ovh:5:1: error: unknown directive '@bogus'"), std::string::npos) << after;
  EXPECT_EQ(after.find("b.ovh:2:13"), std::string::npos) << "only the last build's report";
  EXPECT_NE(after.find("view-exit 7"), std::string::npos) << after;
  EXPECT_TRUE(fs::is_empty(tmpdir));
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Capture();
}

}  // namespace

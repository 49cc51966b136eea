// The Windows reader under wine, in tmux: its screen in the console's cells with their
// attributes, keys from the console's key events, the two screen buffers, the file F2 writes,
// the command interpreter, and its ways to end.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scale/scale_databases.h"
#include "support/scratch_directory.h"
#include "support/tmux_session.h"

namespace {

const std::string kWine = OVRIN_WINE;
const std::string kWindowsBuild = OVRIN_WINDOWS_BUILD;
const std::string kReader = kWindowsBuild + "/ovrin.exe";
// This tree's reader on the terminal, whose screens the Windows reader must show too.
const std::string kTerminalReader = OVRIN_TERMINAL_READER;
// This tree's sample database (a '#' cannot be passed in a compiler definition through make).
const std::string kSampleDatabase = OVRIN_BUILD_DIRECTORY "/zor.#h#";

// The main menu's title, and the same in code page 866 as F2 writes it.
constexpr char kMenuTitle[] = "Главное меню";
constexpr char kMenuTitleCp866[] = "\x83\xab\xa0\xa2\xad\xae\xa5 \xac\xa5\xad\xee";

// The first start of wine in a fresh prefix takes tens of seconds.
constexpr Milliseconds kStartTime(180000);

class WineTest : public testing::Test {
 protected:
  void SetUp() override {
    if (kWine.empty() || access(kWine.c_str(), X_OK) != 0) GTEST_SKIP() << "wine is not installed";
    if (access(kReader.c_str(), F_OK) != 0) {
      GTEST_SKIP() << "no Windows build at " << kReader
                   << " (cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake)";
    }
  }

  // Starts the reader with the arguments given (a shell's words) in a console of the size given.
  std::unique_ptr<TmuxSession> Start(const std::string& arguments, int columns = 80, int rows = 25,
                                     const std::string& reader = kReader) {
    TmuxOptions options;
    options.command = "'" + kWine + "' '" + reader + "' " + arguments;
    options.columns = columns;
    options.rows = rows;
    options.environment = {{"WINEPREFIX", kWindowsBuild + "/wine-prefix"}, {"WINEDEBUG", "-all"}};
    return std::make_unique<TmuxSession>(options);
  }

  std::unique_ptr<TmuxSession> StartOnSample(int columns = 80, int rows = 25) {
    auto session = Start("'" + kSampleDatabase + "'", columns, rows);
    EXPECT_TRUE(session->WaitForText(kMenuTitle, kStartTime)) << session->Capture();
    session->WaitUntilStable();
    return session;
  }
};

// Row row (1-based) of a screen; "" past its end.
std::string Row(const std::string& screen, int row) {
  const std::vector<std::string> rows = ScreenRows(screen);
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
}

// The first row where two screens differ, both ways, or "" where they are the same.
std::string FirstDifference(const std::string& shown, const std::string& expected) {
  for (int row = 1; row <= 25; ++row) {
    if (Row(shown, row) != Row(expected, row)) {
      return "row " + std::to_string(row) + ":\n  shown:    " + Row(shown, row) +
             "\n  expected: " + Row(expected, row);
    }
  }
  return "";
}

TEST_F(WineTest, TheMainMenuInItsColoursAndF10EndsWithStatus7) {
  auto session = StartOnSample();
  const std::string screen = session->Capture();
  EXPECT_NE(Row(screen, 1).find("╒══ Справочник ОВРИН"), std::string::npos) << screen;
  EXPECT_NE(Row(screen, 25).find("F10 - выход"), std::string::npos) << screen;
  // The frame's blue background and the title's bright white on green, as the attributes are.
  const std::string coloured = Row(session->Capture(true), 1);
  EXPECT_NE(coloured.find("\x1b[44m"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[97m\x1b[42m"), std::string::npos) << coloured;
  session->SendKeys({"F10"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
  EXPECT_TRUE(session->WaitForText("Return code 007")) << session->Capture();
}

TEST_F(WineTest, CentredInALargerConsole) {
  auto session = StartOnSample(100, 30);
  const std::string screen = session->Capture();
  // (100 - 80) / 2 columns and (30 - 25) / 2 rows of surround.
  EXPECT_EQ(Row(screen, 3).find("╒══ Справочник"), 10u) << screen;
  EXPECT_EQ(Row(screen, 2).find_first_not_of(' '), std::string::npos) << screen;
}

// Key for key, the console shows the text the terminal shows: the link cursor (seen through the
// reference ENTER follows), paging, following, going back, the help and the search box.
TEST_F(WineTest, TheSameScreensAsOnTheTerminalKeyForKey) {
  auto windows = StartOnSample();
  TmuxOptions options;
  options.command = "'" + kTerminalReader + "' '" + kSampleDatabase + "'";
  TmuxSession terminal(options);
  ASSERT_TRUE(terminal.WaitForText(kMenuTitle)) << terminal.Capture();
  const std::vector<std::string> keys = {
      "Down",  "Down", "Right", "Enter", "PgDn", "End", "PgUp",   "Home", "Esc",  "Up",   "Up",
      "Enter", "F1",   "PgDn",  "Esc",   "Esc",  "F7",  "Escape", "F5",   "Down", "Enter"};
  std::string path;
  for (const std::string& key : keys) {
    path += " " + key;
    SCOPED_TRACE(path);
    windows->SendKeys({key});
    terminal.SendKeys({key});
    const std::string expected = terminal.WaitUntilStable();
    // The console may still be drawing: give it until it shows the same, then compare.
    for (int attempt = 0; attempt < 40 && windows->Capture() != expected; ++attempt)
      windows->WaitUntilStable(Milliseconds(100), Milliseconds(200));
    ASSERT_EQ(FirstDifference(windows->Capture(), expected), "");
  }
}

TEST_F(WineTest, F7TakesACyrillicPattern) {
  auto session = StartOnSample();
  session->SendKeys({"F7"});
  ASSERT_TRUE(session->WaitForText("Введите обpаз для поиска")) << session->Capture();
  session->SendText("мульти");
  EXPECT_TRUE(session->WaitForText("║ мульти ")) << session->Capture();
}

TEST_F(WineTest, F2WritesTheSubsectionInCodePage866) {
  auto session = StartOnSample();
  session->SendKeys({"F2"});
  const std::string path = session->directory() + "vatrek.txt";
  std::string bytes;
  for (int attempt = 0; attempt < 200 && bytes.find("\r\n") == std::string::npos; ++attempt) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    session->WaitUntilStable(Milliseconds(50), Milliseconds(100));
  }
  EXPECT_NE(bytes.find(kMenuTitleCp866), std::string::npos) << bytes;
  // Written in binary: each line end is one CR LF, none made CR CR LF.
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
}

TEST_F(WineTest, F9RunsTheCommandOnTheUsersScreenAndF6ShowsIt) {
  auto session = StartOnSample();
  session->SendKeys({"F9"});
  ASSERT_TRUE(session->WaitForText("DOS>")) << session->Capture();
  session->SendText("echo said-by-cmd");
  session->SendKeys({"Enter"});
  // The command's output is on the user's screen; the program's comes back after it.
  ASSERT_TRUE(session->WaitForText(kMenuTitle)) << session->Capture();
  session->SendKeys({"F6"});
  ASSERT_TRUE(session->WaitForText("\nsaid-by-cmd")) << session->Capture();
  session->SendKeys({"Space"});
  EXPECT_TRUE(session->WaitForText(kMenuTitle)) << session->Capture();
}

TEST_F(WineTest, CtrlCGivesTheUsersScreenBack) {
  auto session = StartOnSample();
  session->SendKeys({"C-c"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(130)) << session->Capture();
  EXPECT_EQ(session->Capture().find("Справочник"), std::string::npos) << session->Capture();
}

// Without an argument the database is looked for beside the program, wherever the reader is
// started from: a copy of the reader alone in a folder of the directory, with the sample beside
// it or not.
std::string CopyReader(const ScratchDirectory& directory, bool with_database,
                       const std::string& folder = "reader") {
  const std::string place = directory.path + folder + "/";
  std::filesystem::create_directory(place);
  std::filesystem::copy_file(kReader, place + "ovrin.exe");
  if (with_database) std::filesystem::copy_file(kSampleDatabase, place + "zor.#h#");
  return place + "ovrin.exe";
}

TEST_F(WineTest, WithoutAnArgumentTheDatabaseBesideTheProgramIsRead) {
  ScratchDirectory program;
  auto session = Start("", 80, 25, CopyReader(program, true));
  ASSERT_TRUE(session->WaitForText(kMenuTitle, kStartTime)) << session->Capture();
  session->SendKeys({"F10"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
}

// Names outside the ANSI code page: the program's folder, and the database named on the command
// line (argv would have lost the letters).
TEST_F(WineTest, CyrillicNamesOfTheProgramsFolderAndOfTheDatabase) {
  ScratchDirectory program;
  const std::string reader = CopyReader(program, true, "Справка");
  std::filesystem::copy_file(kSampleDatabase, program.path + "справка.db");
  const std::string arguments[] = {"", "'" + program.path + "справка.db'"};
  for (const std::string& argument : arguments) {
    SCOPED_TRACE(argument);
    auto session = Start(argument, 80, 25, reader);
    ASSERT_TRUE(session->WaitForText(kMenuTitle, kStartTime)) << session->Capture();
    session->SendKeys({"F10"});
    EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
  }
}

// ovrin-db.exe takes "-" for a database on standard input, as on Linux.
TEST_F(WineTest, TheToolReadsADatabaseOnStandardInput) {
  const std::string tool = kWindowsBuild + "/ovrin-db.exe";
  const std::string command = "WINEPREFIX='" + kWindowsBuild + "/wine-prefix' WINEDEBUG=-all '" +
                              kWine + "' '" + tool + "' dump - < '" + kSampleDatabase + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char part[4096];
  for (std::size_t n; (n = std::fread(part, 1, sizeof part, pipe)) > 0;)
    out.append(part, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\nsubsections "), std::string::npos) << out;
  EXPECT_EQ(out.find("cannot open"), std::string::npos) << out;
}

// ovrin-db.exe refuses an output onto the file standard input reads, as on Linux: the file
// stays as it was.
TEST_F(WineTest, TheToolRefusesAnOutputOntoTheFileOfStandardInput) {
  ScratchDirectory directory;
  const std::string source = directory.Write("help.ovh", "@database D\n@section main: A\nword\n");
  std::filesystem::copy_file(kSampleDatabase, directory.path + "help.db");
  const std::string database = FileBytes(directory.path + "help.db");
  const std::string tool = kWindowsBuild + "/ovrin-db.exe";
  struct StandardCase {
    std::string command;  // after the program
    std::string kept;
  };
  const StandardCase cases[] = {
      {"build - -o '" + source + "' < '" + source + "'", "help.ovh"},
      {"decompile - -o '" + directory.path + "help.db' < '" + directory.path + "help.db'",
       "help.db"},
      {"dump '" + directory.path + "help.db' >> '" + directory.path + "help.db'", "help.db"},
  };
  for (const StandardCase& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string kept = FileBytes(directory.path + c.kept);
    const std::string command = "WINEPREFIX='" + kWindowsBuild + "/wine-prefix' WINEDEBUG=-all '" +
                                kWine + "' '" + tool + "' " + c.command + " 2>'" + directory.path +
                                "err.txt'";
    const int status = std::system(command.c_str());
    const std::string err = FileBytes(directory.path + "err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << err;
    EXPECT_NE(err.find("is the input"), std::string::npos) << err;
    EXPECT_EQ(FileBytes(directory.path + c.kept), kept);
  }
  EXPECT_EQ(FileBytes(directory.path + "help.db"), database);
}

// ovrin-db.exe killed in the middle of an export: the page it was writing is gone with it, since
// Windows deletes a file so marked when its last handle closes, whoever ends the process.
TEST_F(WineTest, AKilledToolLeavesNoPartialFile) {
  ScratchDirectory directory;
  std::string source = "@database Many\n\n@section main: Main\n  [First](p2)\n";
  for (int k = 2; k <= 1500; ++k) {
    source += "\n@section p" + std::to_string(k) + ": Part " + std::to_string(k) + "\n";
    for (int line = 1; line <= 20; ++line)
      source += "line " + std::to_string(line) + " of part " + std::to_string(k) + "\n";
  }
  directory.Write("many.ovh", source);
  const std::string build = "'" OVRIN_BUILD_DIRECTORY "/ovrin-db' build '" + directory.path +
                            "many.ovh' -o '" + directory.path + "many.db'";
  ASSERT_EQ(std::system(build.c_str()), 0);
  std::filesystem::create_directory(directory.path + "pages");
  const pid_t tool = fork();
  if (tool == 0) {
    setenv("WINEPREFIX", (kWindowsBuild + "/wine-prefix").c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    const std::string program = kWindowsBuild + "/ovrin-db.exe";
    const std::string database = directory.path + "many.db";
    const std::string pages = directory.path + "pages";
    execl(kWine.c_str(), kWine.c_str(), program.c_str(), "export-html", database.c_str(), "-o",
          pages.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // A new page is seen by its name beside the pages written before.
  auto partial = [&](bool written) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path + "pages")) {
      if (entry.path().filename().string()[0] != '.') continue;
      if (!written || entry.file_size(error) > 0) return true;
    }
    return false;
  };
  // The kill comes once the page has bytes in it: the mark is set before the first write. A
  // kill between the file's making and its marking, one call apart, would leave it.
  bool seen = false;
  for (int look = 0; look < 600000 && !seen && waitpid(tool, nullptr, WNOHANG) == 0; ++look) {
    seen = partial(true);
    if (!seen) usleep(100);
  }
  kill(tool, SIGKILL);
  waitpid(tool, nullptr, 0);
  ASSERT_TRUE(seen) << "the export was not seen writing a page";
  // The wine server closes the killed process's handles a moment later.
  for (int wait = 0; wait < 500 && partial(false); ++wait)
    usleep(20000);
  EXPECT_FALSE(partial(false));
}

// The reader has its database open while it is built anew beside it and renamed over it (by
// the Linux tool: wine, as Windows, refuses a rename onto a file that is open) and then written
// in place: the reader shows each new database by itself.
TEST_F(WineTest, TheReaderFollowsARebuild) {
  ScratchDirectory directory;
  const auto source = [](const std::string& word) {
    return "@database " + word + "\n\n@section main: Главное меню " + word + "\n  текст\n";
  };
  for (const char* word : {"Старое", "Новое", "Третье"}) {
    directory.Write(std::string(word) + ".ovh", source(word));
  }
  const auto build = [&](const char* word, const char* output) {
    const std::string command = "'" OVRIN_BUILD_DIRECTORY "/ovrin-db' build '" + directory.path +
                                word + ".ovh' -o '" + directory.path + output + "'";
    return std::system(command.c_str());
  };
  ASSERT_EQ(build("Старое", "help.db"), 0);
  auto session = Start("'" + directory.path + "help.db'");
  ASSERT_TRUE(session->WaitForText("Главное меню Старое", kStartTime)) << session->Capture();
  session->WaitUntilStable();
  ASSERT_EQ(build("Новое", "help.db"), 0);
  EXPECT_TRUE(session->WaitForText("Главное меню Новое", Milliseconds(10000)))
      << session->Capture();
  ASSERT_EQ(build("Третье", "third.db"), 0);
  {
    std::ofstream in_place(directory.path + "help.db", std::ios::binary | std::ios::trunc);
    in_place << std::ifstream(directory.path + "third.db", std::ios::binary).rdbuf();
  }
  EXPECT_TRUE(session->WaitForText("Главное меню Третье", Milliseconds(10000)))
      << session->Capture();
  session->SendKeys({"F10"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
}

TEST_F(WineTest, AMissingDatabaseIsABoxAndStatus7) {
  ScratchDirectory program;
  auto session = Start("", 80, 25, CopyReader(program, false));
  ASSERT_TRUE(session->WaitForText("zor.#h#", kStartTime)) << session->Capture();
  session->SendKeys({"Enter"});  // closes the box before its time-out
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
  EXPECT_TRUE(session->WaitForText("Return code 007")) << session->Capture();
}

// The exit message onto a full disk: the failure on standard error, the status still 7. With
// standard output away from the terminal wine shows no console there, so F10 is pressed blind
// until the reader ends.
TEST_F(WineTest, AFailedExitMessageIsReported) {
  ScratchDirectory directory;
  auto session = Start("'" + kSampleDatabase + "' >/dev/full 2>'" + directory.path + "stderr.txt'");
  std::optional<int> status;
  for (int press = 1; press <= 60 && !status; ++press) {
    session->SendKeys({"F10"});
    status = session->WaitForExit(Milliseconds(3000));
  }
  EXPECT_EQ(status, std::optional<int>(7)) << session->Capture();
  std::ifstream errors(directory.path + "stderr.txt");
  const std::string written{std::istreambuf_iterator<char>(errors),
                            std::istreambuf_iterator<char>()};
  // Standard error is a text stream on Windows, its lines ended by CR LF.
  EXPECT_EQ(written, "ovrin: write standard output: No space left on device\r\n");
}

TEST_F(WineTest, AWindowTooSmallShowsTheSizeNoticeAndF10Quits) {
  auto session = Start("'" + kSampleDatabase + "'", 60, 20);
  ASSERT_TRUE(session->WaitForText("must be at least 80x25", kStartTime)) << session->Capture();
  session->SendKeys({"F10"});
  session->SendKeys({"F10"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
}

// Beyond the DOS reader on the console: a TOPIC, the index typed into in Cyrillic, a mark set
// in one run and gone to in the next (the state file under %LOCALAPPDATA%), and q.
TEST_F(WineTest, ATopicTheIndexAndAMarkKeptForTheNextRun) {
  auto session = Start("'" + kSampleDatabase + "' tmux");
  ASSERT_TRUE(session->WaitForText("ТЕРМИНАЛЬНЫЙ МУЛЬТИПЛЕКСОР tmux", kStartTime))
      << session->Capture();
  session->SendKeys({"Escape"});
  ASSERT_TRUE(session->WaitForText(kMenuTitle)) << session->Capture();
  session->SendKeys({"i"});
  ASSERT_TRUE(session->WaitForText("Указатель разделов")) << session->Capture();
  session->SendText("клавиши упр");
  ASSERT_TRUE(session->WaitForText("Отбор: клавиши упр")) << session->Capture();
  session->SendKeys({"Enter"});
  ASSERT_TRUE(session->WaitForText("Клавиши управления")) << session->Capture();
  session->SendKeys({"m"});
  ASSERT_TRUE(session->WaitForText("Метка:")) << session->Capture();
  session->SendKeys({"k", "q"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();

  session = StartOnSample();
  session->SendKeys({"'", "k"});
  ASSERT_TRUE(session->WaitForText("Клавиши управления")) << session->Capture();
  session->SendKeys({"Escape"});
  ASSERT_TRUE(session->WaitForText(kMenuTitle)) << session->Capture();
  session->SendKeys({"Escape"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();

  session = Start("--resume '" + kSampleDatabase + "'");
  ASSERT_TRUE(session->WaitForText(kMenuTitle, kStartTime)) << session->Capture();
  session->SendKeys({"F10"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
}

// The text search on a hostile database of 61 MB, given up by ESC on the Windows console: the
// screen as it was, no pattern kept for n, the reader still running.
TEST_F(WineTest, EscapeGivesTheSearchUpOnAHostileDatabase) {
  const ScaleDatabase* database = FindScaleDatabase("distinct-readings");
  ASSERT_NE(database, nullptr);
  ScratchDirectory directory;
  directory.Write("big.db", database->bytes());
  auto session = Start("--no-state '" + directory.path + "big.db'");
  ASSERT_TRUE(session->WaitForText("Readings that stay apart", kStartTime)) << session->Capture();
  const std::string before = session->WaitUntilStable();
  session->SendText("/");
  ASSERT_TRUE(session->WaitForText("Введите текст")) << session->Capture();
  session->SendText(database->present);
  session->WaitUntilStable();
  session->SendKeys({"Enter", "Escape"});
  EXPECT_EQ(FirstDifference(session->WaitUntilStable(), before), "");
  session->SendText("n");
  EXPECT_EQ(FirstDifference(session->WaitUntilStable(), before), "");
  session->SendKeys({"F10"});
  EXPECT_EQ(session->WaitForExit(), std::optional<int>(7)) << session->Capture();
}

}  // namespace

// The process services of the terminal platform: these need no terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/cp866.h"
#include "display/platform.h"
#include "display/terminal/terminal_state.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"

namespace {

// Sets an environment variable for one test; unset (nullptr) or restored afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

bool RunCommand(const std::string& command) {
  return RunInterpreter(reinterpret_cast<const Byte*>(command.data()),
                        static_cast<int>(command.size()));
}

TEST(RunInterpreterTest, RunsTheShellWhenComspecIsUnsetOrEmpty) {
  for (const char* comspec : {static_cast<const char*>(nullptr), ""}) {
    ScratchDirectory dir;
    ScopedVariable variable("COMSPEC", comspec);
    EXPECT_TRUE(RunCommand("echo ran > " + dir.path + "out; exit 3"));
    EXPECT_EQ(FileBytes(dir.path + "out"), "ran\n");
  }
}

TEST(RunInterpreterTest, RunsComspecWithDashCAndTheCommand) {
  ScratchDirectory dir;
  std::string script = dir.path + "interpreter";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << dir.path << "args\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ScopedVariable variable("COMSPEC", script.c_str());
  EXPECT_TRUE(RunCommand("dir  *.txt"));
  EXPECT_EQ(FileBytes(dir.path + "args"), "-c|dir  *.txt|");
}

TEST(RunInterpreterTest, TheCommandArrivesInUtf8) {
  ScratchDirectory dir;
  ScopedVariable variable("COMSPEC", nullptr);
  static constexpr auto kEcho = Cp866(u8"printf 'Привет' > ");
  std::string command(reinterpret_cast<const char*>(kEcho.data()), kEcho.length);
  command += dir.path + "out";
  EXPECT_TRUE(RunCommand(command));
  EXPECT_EQ(FileBytes(dir.path + "out"), "Привет");
}

TEST(RunInterpreterTest, ReportsAnInterpreterThatCannotBeStarted) {
  ScratchDirectory dir;
  std::string not_executable = dir.path + "plain";
  std::ofstream(not_executable) << "echo\n";
  for (std::string comspec : {dir.path + "missing", not_executable}) {
    ScopedVariable variable("COMSPEC", comspec.c_str());
    EXPECT_FALSE(RunCommand("exit 0")) << comspec;
  }
}

TEST(RunInterpreterTest, TheReaderIgnoresInterruptsWhileTheCommandHasThemByDefault) {
  ScratchDirectory dir;
  ScopedVariable variable("COMSPEC", nullptr);
  // The command interrupts its parent, the reader, which must survive; then itself, which
  // must end there.
  EXPECT_TRUE(RunCommand("kill -INT $PPID; kill -QUIT $PPID; echo parent > " + dir.path + "a" +
                         "; kill -INT $$; echo child > " + dir.path + "b"));
  EXPECT_EQ(FileBytes(dir.path + "a"), "parent\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path + "b"));
  // Afterwards the reader's own handling is back.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);
}

TEST(ProgramFilePathTest, GivesThisProgramsFile) {
  char buffer[4096];
  int n = ProgramFilePath(buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  std::string path(buffer, n);
  EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(ProgramFilePath(buffer, n), n);
  EXPECT_EQ(ProgramFilePath(buffer, n - 1), -1);
}

// A terminal for ReadConsoleLine: a socket pair, read and written both ways like a terminal;
// the test side types the text and then ends the input, and sees what was written back.
class ConsoleTerminal {
 public:
  explicit ConsoleTerminal(const std::string& text) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    EXPECT_EQ(write(ends_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    shutdown(ends_[1], SHUT_WR);
  }
  ~ConsoleTerminal() {
    close(ends_[0]);
    close(ends_[1]);
  }

  std::string ReadLine(int capacity) {
    Byte buffer[128];
    int n = ReadConsoleLine(ends_[0], buffer, capacity);
    if (n < 0) return "<end>";
    return std::string(reinterpret_cast<const char*>(buffer), n);
  }

  // What the reader wrote to the terminal so far.
  std::string Written() {
    shutdown(ends_[0], SHUT_WR);
    std::string out;
    char chunk[64];
    for (ssize_t n; (n = read(ends_[1], chunk, sizeof chunk)) > 0;)
      out.append(chunk, n);
    return out;
  }

 private:
  int ends_[2];
};

TEST(ConsoleReadLineTest, CutsALongLineAndDropsItsRest) {
  ConsoleTerminal terminal("abcdefghij\nxy\n");
  EXPECT_EQ(terminal.ReadLine(8), "abcdefgh");
  EXPECT_EQ(terminal.ReadLine(8), "xy");
  EXPECT_EQ(terminal.ReadLine(8), "<end>");
}

TEST(ConsoleReadLineTest, ConvertsUtf8ToCodePage866) {
  ConsoleTerminal terminal("Дир ё€x\r\n\xD0\n");
  static constexpr auto kExpected = Cp866(u8"Дир ёx");  // the euro sign has no code
  EXPECT_EQ(terminal.ReadLine(80),
            std::string(reinterpret_cast<const char*>(kExpected.data()), kExpected.length));
  EXPECT_EQ(terminal.ReadLine(80), "");  // a broken sequence gives no character
}

// The terminal echoes no line end for the end of input: the reader writes one, so that what
// follows starts on a new line; a typed line end is echoed by the terminal, and none is added.
TEST(ConsoleReadLineTest, TheEndOfInputMovesToANewLine) {
  struct Case {
    std::string typed;
    std::vector<std::string> lines;
    std::string written;
  };
  const Case cases[] = {
      {"", {"<end>"}, "\n"},
      {"dir", {"dir"}, "\n"},  // an unended last line is still a line
      {"dir\n", {"dir"}, ""},
      {"dir\n", {"dir", "<end>"}, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    ConsoleTerminal terminal(c.typed);
    for (const std::string& line : c.lines)
      EXPECT_EQ(terminal.ReadLine(80), line);
    EXPECT_TRUE(ConsoleAtLineStart());
    EXPECT_EQ(terminal.Written(), c.written);
  }
}

}  // namespace

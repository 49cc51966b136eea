// A program run on a bare pseudo-terminal, for the end-to-end tests that need the exact bytes:
// what a test writes is what the program reads, and every byte the program writes is kept, with
// no emulator in between to interpret them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PtyOptions {
  std::vector<std::string> command;  // the program and its arguments, run directly
  std::string term = "xterm-256color";
  int columns = 80;
  int rows = 25;
  std::string directory;                                         // empty: the test's own
  std::vector<std::pair<std::string, std::string>> environment;  // set besides TERM and
                                                                 // OVRIN_NO_STATE=1
};

class PtySession {
 public:
  // Starts the command on a new pseudo-terminal of the size given; throws std::runtime_error if
  // it cannot be made.
  explicit PtySession(const PtyOptions& options);
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes the bytes as they are, as a terminal would send them for keys or the mouse.
  void Write(const std::string& bytes);
  // Reads what the program writes for the time given (all of it, in order, kept in output()).
  void ReadFor(std::chrono::milliseconds time);
  // Reads until the output holds text; false when the time-out passes first.
  bool WaitForOutput(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  // Reads until the output has been quiet for quiet, at most timeout.
  void WaitUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  // Changes the terminal's size, as a window's resize does (the program gets SIGWINCH).
  void Resize(int columns, int rows);
  // Reads until the program has ended; its exit status, or nothing when the time-out passes
  // first or a signal ended it.
  std::optional<int> WaitForExit(
      std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

  // Every byte the program has written so far.
  const std::string& output() const { return output_; }

 private:
  // Reads for at most milliseconds; false once the program's side is closed.
  bool ReadSome(int milliseconds);

  int master_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string output_;
};

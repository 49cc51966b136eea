// A program run in a detached tmux session on a private server, for end-to-end tests: keys go
// in, the pane's screen comes out. Plain C++ and Google Test, no platform calls.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_directory.h"

struct TmuxOptions {
  std::string command;  // run by the shell in the pane
  std::string term = "tmux-256color";
  int columns = 80;
  int rows = 25;
  std::string directory;  // the pane's working directory; empty = the session's own temp dir
  std::vector<std::pair<std::string, std::string>> environment;  // set for the pane; without
                                                                 // XDG_STATE_HOME, the reader's
                                                                 // state file is the session's
};

using Milliseconds = std::chrono::milliseconds;

// The rows of a captured screen, top to bottom.
std::vector<std::string> ScreenRows(const std::string& screen);

class TmuxSession {
 public:
  // Starts a server on a socket in a fresh scratch directory and the command in its one pane.
  // Without tmux on the PATH, skips the running test ("tmux is not installed") and leaves it;
  // throws std::runtime_error if tmux cannot be started.
  explicit TmuxSession(const TmuxOptions& options);
  // Kills the server; then the scratch directory goes.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Sends tmux key names (Enter, F7, S-F7, C-Left, BSpace, ...), one key each.
  void SendKeys(const std::vector<std::string>& keys);
  // Sends text as typed, character by character (UTF-8).
  void SendText(const std::string& text);
  // Sends bytes as they are, whatever they are (a terminal's mouse report, say).
  void SendBytes(const std::string& bytes);

  // The pane's screen, rows joined by '\n' with trailing blanks kept; with colours, as tmux
  // writes it with escape sequences for the attributes (capture-pane -e).
  std::string Capture(bool colours = false);
  // Waits until the screen holds text; false when the time-out passes first.
  bool WaitForText(const std::string& text, Milliseconds timeout = Milliseconds(20000));
  // Waits until the screen has not changed for quiet, at most timeout; returns the screen.
  std::string WaitUntilStable(Milliseconds quiet = Milliseconds(300),
                              Milliseconds timeout = Milliseconds(20000));

  void Resize(int columns, int rows);

  // A tmux format evaluated for the pane, such as "#{alternate_on}".
  std::string Format(const std::string& format);
  bool PaneDead();
  // Waits until the pane's command has ended; its exit status, or nothing when the time-out
  // passes first or the command was ended by a signal.
  std::optional<int> WaitForExit(Milliseconds timeout = Milliseconds(20000));

  // The scratch directory of the session (also the default working directory), ending in '/'.
  const std::string& directory() const { return directory_.path; }

  void Kill();

 private:
  std::string Run(const std::vector<std::string>& arguments, bool check = true);

  ScratchDirectory directory_;
  std::string socket_;
  std::string config_;
  bool running_ = false;
};

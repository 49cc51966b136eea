// The real reader, copied beside a database of the test's own into a fresh directory, run in
// tmux between a marker line and a look at the terminal's modes:
//   printf 'before-ovrin\n'; sh -c 'echo $$ >ovrin.pid; <launch>' 2>ovrin.stderr;
//   echo "ovrin-exit $?"; stty -a; echo modes-shown; read line
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_directory.h"
#include "support/tmux_session.h"

struct ReaderOptions {
  std::optional<std::string> database;  // the bytes of zor.#h#; none: no database at all
  std::string term = "tmux-256color";
  std::vector<std::pair<std::string, std::string>> environment;
  // The shell words that start the reader, in its directory (no single quotes): redirections,
  // limits, a pipeline.
  std::string launch = "exec ./ovrin";
  bool marker_line_end = true;  // false: the marker is an unfinished line, as a prompt is
  // Called with the directory (ending in '/') before the reader starts, to lay out its files.
  std::function<void(const std::string&)> prepare;
};

class ReaderSession {
 public:
  explicit ReaderSession(const ReaderOptions& options);
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  TmuxSession& tmux() { return *tmux_; }
  // The directory of the reader and its database, also the pane's working directory; it ends
  // in '/'.
  const std::string& directory() const { return directory_.path; }

  // The reader's process id, once it has started; 0 when it never did.
  int Pid();
  // Sends one key and waits until the screen settles.
  void Press(const std::string& key);
  // The reader's exit status as the shell saw it (128 + n for signal n), once it has ended;
  // nothing when it does not end in time.
  std::optional<int> WaitForStatus(Milliseconds timeout = Milliseconds(20000));
  bool Ended();
  std::string Stderr() const;
  std::string ReadFile(const std::string& name) const;

  // After the end: the marker is back on the normal screen, the cursor shows, and echo,
  // canonical input, CR translation, signals and the quit character ^\ are on again.
  void ExpectTerminalGivenBack();

 private:
  // Declared first, so that tmux and the reader are gone before the directory is removed.
  ScratchDirectory directory_;
  std::unique_ptr<TmuxSession> tmux_;
};

#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtySession::PtySession(const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  std::vector<char*> argv;
  for (const std::string& word : options.command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) throw std::runtime_error("forkpty failed");
  if (child_ == 0) {
    setenv("TERM", options.term.c_str(), 1);
    unsetenv("TMUX");
    unsetenv("STY");
    setenv("OVRIN_NO_STATE", "1", 1);  // the reader leaves the user's state file alone
    for (const auto& [name, value] : options.environment)
      setenv(name.c_str(), value.c_str(), 1);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!ended_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Write(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

bool PtySession::ReadSome(int milliseconds) {
  pollfd watch{master_, POLLIN, 0};
  if (poll(&watch, 1, milliseconds) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // EIO: every descriptor of the program's side is closed.
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void PtySession::ReadFor(std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  while (Clock::now() < deadline) {
    if (!ReadSome(MillisecondsLeft(deadline))) return;
  }
}

bool PtySession::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (output_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !ReadSome(MillisecondsLeft(deadline))) {
      return output_.find(text) != std::string::npos;
    }
  }
  return true;
}

void PtySession::WaitUntilQuiet(std::chrono::milliseconds quiet,
                                std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    const std::size_t before = output_.size();
    ReadFor(quiet);
    if (output_.size() == before) return;
  }
}

void PtySession::Resize(int columns, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel signals the program's process group
}

std::optional<int> PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!ended_) {
    const pid_t done = waitpid(child_, &status_, WNOHANG);
    if (done == child_) {
      ended_ = true;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    if (!ReadSome(20)) usleep(20000);
  }
  ReadFor(std::chrono::milliseconds(50));  // what it wrote last
  if (!WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

#include "support/tmux_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char* kTarget = "=probe:0.0";
constexpr Milliseconds kPollInterval(30);

constexpr const char* kNoTmux = "tmux is not installed";

// Whether execvp would find tmux: an executable file of that name in a directory of PATH (an
// empty entry is the current directory; without PATH, the C library's default).
bool TmuxInstalled() {
  const char* variable = std::getenv("PATH");
  const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
  for (std::size_t from = 0; from <= path.size();) {
    std::size_t end = path.find(':', from);
    if (end == std::string::npos) end = path.size();
    const std::string directory = end == from ? "." : path.substr(from, end - from);
    if (access((directory + "/tmux").c_str(), X_OK) == 0) return true;
    from = end + 1;
  }
  return false;
}

// Ends the test that wanted a session as skipped, wherever the session is made (the body, a
// helper, SetUp): the skip is recorded, and Google Test takes the exception for an assertion
// it has already reported, so nothing after it runs and nothing counts as failed.
[[noreturn]] void SkipWithoutTmux() {
  [] { GTEST_SKIP() << kNoTmux; }();
  throw testing::AssertionException(
      testing::TestPartResult(testing::TestPartResult::kSkip, __FILE__, __LINE__, kNoTmux));
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

TmuxSession::TmuxSession(const TmuxOptions& options) {
  if (!TmuxInstalled()) SkipWithoutTmux();
  socket_ = directory_.path + "socket";
  config_ = directory_.path + "tmux.conf";
  {
    std::ofstream config(config_);
    config << "set -g status off\n"
           << "set -s escape-time 0\n"
           << "set -g remain-on-exit on\n"
           << "set -g remain-on-exit-format \"\"\n"
           << "set -g history-limit 100\n"
           << "set -g default-terminal \"" << options.term << "\"\n";
  }
  std::vector<std::string> arguments = {
      "new-session", "-d",
      "-s",          "probe",
      "-x",          std::to_string(options.columns),
      "-y",          std::to_string(options.rows),
      "-c",          options.directory.empty() ? directory_.path : options.directory};
  // The reader's state file goes into the session's own directory, never the user's, unless the
  // test puts it elsewhere.
  bool state_placed = false;
  for (const auto& [name, value] : options.environment) {
    arguments.push_back("-e");
    arguments.push_back(name + "=" + value);
    state_placed = state_placed || name == "XDG_STATE_HOME";
  }
  if (!state_placed) {
    arguments.push_back("-e");
    arguments.push_back("XDG_STATE_HOME=" + directory_.path + "state");
  }
  arguments.push_back(options.command);
  Run(arguments);
  running_ = true;
}

TmuxSession::~TmuxSession() {
  Kill();
}

std::string TmuxSession::Run(const std::vector<std::string>& arguments, bool check) {
  std::vector<std::string> all = {"tmux", "-u", "-S", socket_, "-f", config_};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("no pipe");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("no fork");
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execvp("tmux", argv.data());
    _exit(127);
  }
  close(output[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(output[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (check && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    throw std::runtime_error("tmux " + arguments.front() + " failed");
  }
  return text;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys)
    Run({"send-keys", "-t", kTarget, key});
}

void TmuxSession::SendText(const std::string& text) {
  Run({"send-keys", "-t", kTarget, "-l", text});
}

void TmuxSession::SendBytes(const std::string& bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", kTarget, "-H"};
  for (char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
    arguments.push_back(hex);
  }
  Run(arguments);
}

std::string TmuxSession::Capture(bool colours) {
  if (colours) return Run({"capture-pane", "-p", "-N", "-e", "-t", kTarget});
  return Run({"capture-pane", "-p", "-N", "-t", kTarget});
}

bool TmuxSession::WaitForText(const std::string& text, Milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (Capture().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string TmuxSession::WaitUntilStable(Milliseconds quiet, Milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  std::string last = Capture();
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(kPollInterval);
    std::string now = Capture();
    auto at = std::chrono::steady_clock::now();
    if (now != last) {
      last = now;
      since = at;
    } else if (at - since >= quiet) {
      return last;
    }
    if (at > end) return last;
  }
}

void TmuxSession::Resize(int columns, int rows) {
  Run({"resize-window", "-t", "=probe", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::Format(const std::string& format) {
  return Trim(Run({"display-message", "-p", "-t", kTarget, format}));
}

bool TmuxSession::PaneDead() {
  return Format("#{pane_dead}") == "1";
}

std::optional<int> TmuxSession::WaitForExit(Milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (PaneDead()) {
      std::string status = Format("#{pane_dead_status}");
      if (!status.empty()) return std::stoi(status);
      if (!Format("#{pane_dead_signal}").empty()) return std::nullopt;
      // tmux 3.3a can miss the child's end; a SIGCHLD makes it look again.
      std::string server = Format("#{pid}");
      if (!server.empty()) kill(static_cast<pid_t>(std::stoi(server)), SIGCHLD);
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void TmuxSession::Kill() {
  if (!running_) return;
  running_ = false;
  Run({"kill-server"}, false);
}

std::vector<std::string> ScreenRows(const std::string& screen) {
  std::vector<std::string> rows;
  for (std::size_t from = 0; from <= screen.size();) {
    std::size_t end = screen.find('\n', from);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(from, end - from));
    from = end + 1;
  }
  return rows;
}

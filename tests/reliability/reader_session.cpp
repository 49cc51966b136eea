#include "reliability/reader_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

std::string Command(const ReaderOptions& options) {
  return std::string("printf 'before-ovrin") + (options.marker_line_end ? "\\n" : "") +
         "'; sh -c 'echo $$ >ovrin.pid; " + options.launch + "' 2>ovrin.stderr; " +
         "echo \"ovrin-exit $?\"; stty -a; echo modes-shown; read line";
}

}  // namespace

ReaderSession::ReaderSession(const ReaderOptions& options) {
  // A copy, not a link: the reader finds its database beside its own real file.
  std::filesystem::copy_file(OVRIN_READER, directory_.path + "ovrin");
  if (options.database) directory_.Write("zor.#h#", *options.database);
  if (options.prepare) options.prepare(directory_.path);
  TmuxOptions tmux;
  tmux.command = Command(options);
  tmux.term = options.term;
  tmux.directory = directory_.path;
  tmux.environment = options.environment;
  tmux_ = std::make_unique<TmuxSession>(tmux);
}

int ReaderSession::Pid() {
  auto end = std::chrono::steady_clock::now() + Milliseconds(10000);
  for (;;) {
    std::string text = ReadFile("ovrin.pid");
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    if (std::chrono::steady_clock::now() > end) return 0;
    std::this_thread::sleep_for(Milliseconds(20));
  }
}

void ReaderSession::Press(const std::string& key) {
  tmux_->SendKeys({key});
  tmux_->WaitUntilStable(Milliseconds(150));
}

std::optional<int> ReaderSession::WaitForStatus(Milliseconds timeout) {
  static const std::regex status("ovrin-exit ([0-9]+)");
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::smatch match;
    std::string screen = tmux_->Capture();
    if (std::regex_search(screen, match, status)) return std::stoi(match[1]);
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(Milliseconds(30));
  }
}

bool ReaderSession::Ended() {
  return tmux_->Capture().find("ovrin-exit ") != std::string::npos;
}

std::string ReaderSession::Stderr() const {
  return ReadFile("ovrin.stderr");
}

std::string ReaderSession::ReadFile(const std::string& name) const {
  return directory_.Read(name);
}

void ReaderSession::ExpectTerminalGivenBack() {
  // Looked at while the shell still reads: tmux hides the cursor of a pane that has ended.
  ASSERT_TRUE(tmux_->WaitForText("modes-shown")) << tmux_->Capture();
  std::string screen = tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0") << screen;
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1") << screen;
  EXPECT_EQ(tmux_->Format("#{mouse_any_flag}"), "0") << screen;  // the terminal's mouse again
  EXPECT_NE(screen.find("before-ovrin"), std::string::npos) << screen;
  for (const char* mode : {"icanon", "echo", "icrnl", "isig", "opost"}) {
    std::regex on(std::string("(^|\\s)") + mode + "(\\s|$)");
    EXPECT_TRUE(std::regex_search(screen, on)) << mode << " is off\n" << screen;
  }
  EXPECT_NE(screen.find("quit = ^\\;"), std::string::npos) << screen;
  tmux_->SendKeys({"Enter"});  // a line the shell reads: input works again
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
}

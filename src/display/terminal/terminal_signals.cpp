// Ending by a signal: the terminal is given back from inside the handler, with sequences and
// modes prepared while curses was started.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "display/terminal/terminal_state.h"

// Last: term.h defines macros named after terminal capabilities, such as lines.
#include <curses.h>
#include <term.h>

namespace {

struct EndRestore {
  int terminal;         // the controlling terminal's descriptor
  termios shell_modes;  // the terminal's modes as found
  bool have_shell_modes;
  char restore[512];  // what puts the terminal back from full-screen mode
  int restore_length;
  char keypad_off[64];  // what puts the keypad back from the host view
  int keypad_off_length;
  bool signals_installed;
};

EndRestore end_restore;
volatile std::sig_atomic_t console_line_modes;  // the console line is read without quit character

void AppendCapability(char* out, int& length, int capacity, const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  int n = static_cast<int>(std::strlen(value));
  if (length + n > capacity) return;
  std::memcpy(out + length, value, n);
  length += n;
}

void RestoreFromSignal() {
  TerminalMode mode = Mode();
  if (mode == TerminalMode::kFullScreen && end_restore.restore_length > 0) {
    ssize_t ignored = write(end_restore.terminal, end_restore.restore, end_restore.restore_length);
    (void)ignored;
  }
  if (mode == TerminalMode::kHostKeys && end_restore.keypad_off_length > 0) {
    ssize_t ignored =
        write(end_restore.terminal, end_restore.keypad_off, end_restore.keypad_off_length);
    (void)ignored;
  }
  if ((mode != TerminalMode::kShell || console_line_modes != 0) && end_restore.have_shell_modes) {
    tcsetattr(end_restore.terminal, TCSANOW, &end_restore.shell_modes);
  }
  MarkShellMode();
}

// Only async-signal-safe calls: the sequences and modes were prepared when curses started.
void HandleEndSignal(int signal_number) {
  RestoreFromSignal();
  std::signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

// What switches the terminal's mouse reports off, as curses switched them on: the entry's own
// XM with 0, else xterm's normal tracking mode. Only where the reader took the mouse and the
// entry has a mouse report.
void AppendMouseOff(char* out, int& length, int capacity) {
  const char* report = tigetstr("kmous");
  if (!TakesMouse() || report == nullptr || report == reinterpret_cast<const char*>(-1) ||
      *report == '\0') {
    return;
  }
  const char* xm = tigetstr("XM");
  const char* off = "\033[?1000l";
  if (xm != nullptr && xm != reinterpret_cast<const char*>(-1)) off = tiparm(xm, 0);
  int n = off != nullptr ? static_cast<int>(std::strlen(off)) : 0;
  if (n == 0 || length + n > capacity) return;
  std::memcpy(out + length, off, n);
  length += n;
}

}  // namespace

void InstallEndSignals() {
  if (end_restore.signals_installed) return;
  end_restore.signals_installed = true;
  struct sigaction action {};
  action.sa_handler = HandleEndSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGQUIT);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started ignoring it: keep doing so
    sigaction(signal_number, &action, nullptr);
  }
  // A write to a closed pipe or past the file size limit then fails with its own error.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void MarkConsoleLineModes(bool changed) {
  console_line_modes = changed ? 1 : 0;
}

void SaveShellModes(int terminal) {
  end_restore.terminal = terminal;
  end_restore.have_shell_modes = tcgetattr(terminal, &end_restore.shell_modes) == 0;
}

void PrepareEndRestore() {
  EndRestore& e = end_restore;
  e.restore_length = 0;
  AppendMouseOff(e.restore, e.restore_length, sizeof e.restore);
  AppendCapability(e.restore, e.restore_length, sizeof e.restore, "sgr0");
  AppendCapability(e.restore, e.restore_length, sizeof e.restore, "cnorm");
  AppendCapability(e.restore, e.restore_length, sizeof e.restore, "rmkx");
  AppendCapability(e.restore, e.restore_length, sizeof e.restore, "rmcup");
  e.keypad_off_length = 0;
  AppendCapability(e.keypad_off, e.keypad_off_length, sizeof e.keypad_off, "rmkx");
}

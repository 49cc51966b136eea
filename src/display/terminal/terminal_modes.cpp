// The terminal's modes: full-screen mode on the alternate screen while the program shows its
// cells, the normal screen (with keys read raw, or in the shell's modes) while every cell is a
// host cell or the console is used, and the way back to the terminal the user had.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/terminal/terminal_colours.h"
#include "display/terminal/terminal_state.h"

namespace {

bool started;                     // curses set up
volatile std::sig_atomic_t mode;  // a TerminalMode; read by the signal handlers

void SetMode(TerminalMode new_mode) {
  mode = static_cast<std::sig_atomic_t>(new_mode);
}

// In the C locale ncursesw shows no Cyrillic and loses typed keys.
void SetLocale() {
  std::setlocale(LC_ALL, "");
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

void StartCurses() {
  InstallEndSignals();
  SetLocale();
  SaveShellModes();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    FailIo("open", "terminal", 0, "not a terminal that curses can drive (see TERM)");
  }
  started = true;
  SetMode(TerminalMode::kFullScreen);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // for the keypad's transmit mode; the keys are read as bytes
  meta(stdscr, TRUE);
  SetUpColours();
  StartKeyboard();
  PrepareEndRestore();
  terminal_cells.repaint = true;
}

void LeaveFullScreen() {
  if (Mode() != TerminalMode::kFullScreen) return;
  def_prog_mode();
  endwin();
  SetMode(TerminalMode::kShell);
}

}  // namespace

TerminalMode Mode() {
  return static_cast<TerminalMode>(mode);
}

void MarkShellMode() {
  SetMode(TerminalMode::kShell);
}

void ShowScreen(ShowPurpose purpose) {
  if (AllHostCells()) {
    LeaveFullScreen();
    if (purpose == ShowPurpose::kKeys) {
      if (!started) {
        StartCurses();
        untouchwin(stdscr);
        LeaveFullScreen();
      }
      if (Mode() == TerminalMode::kShell) {
        reset_prog_mode();
        SetMode(TerminalMode::kHostKeys);
      }
    } else if (Mode() == TerminalMode::kHostKeys) {
      reset_shell_mode();
      SetMode(TerminalMode::kShell);
    }
    return;
  }
  if (purpose == ShowPurpose::kConsole && Mode() != TerminalMode::kFullScreen) {
    // Already on the normal screen: going back and forth would lose the console's cursor.
    if (Mode() == TerminalMode::kHostKeys) {
      reset_shell_mode();
      SetMode(TerminalMode::kShell);
    }
    return;
  }
  if (!started) {
    StartCurses();
  } else if (Mode() != TerminalMode::kFullScreen) {
    reset_prog_mode();
    SetMode(TerminalMode::kFullScreen);
    // The terminal shows the normal screen now, whatever was painted before: paint it all,
    // even when the cells are the same as then (F6 and back).
    terminal_cells.repaint = true;
  }
  Paint();
  if (purpose == ShowPurpose::kConsole) LeaveFullScreen();
}

void RestoreTerminal() {
  if (!started) return;
  if (Mode() == TerminalMode::kFullScreen) {
    def_prog_mode();
    endwin();
  } else if (Mode() == TerminalMode::kHostKeys) {
    reset_shell_mode();
  }
  SetMode(TerminalMode::kShell);
  std::fflush(stdout);
}

// --- platform.h: speaker ---

void SpeakerOn(std::uint16_t /*divisor*/) {
  ShowScreen(ShowPurpose::kTone);
  if (Mode() == TerminalMode::kFullScreen) {
    beep();
  } else {
    ssize_t ignored = write(STDOUT_FILENO, "\a", 1);
    (void)ignored;
  }
}

void SpeakerOff() {}

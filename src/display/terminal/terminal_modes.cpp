// The terminal's modes: full-screen mode on the alternate screen while the program shows its
// cells, the normal screen (with keys read raw, or in the shell's modes) while every cell is a
// host cell or the console is used, and the way back to the terminal the user had.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/terminal/terminal_colours.h"
#include "display/terminal/terminal_state.h"

// Last: term.h defines macros named after terminal capabilities, such as lines.
#include <curses.h>
#include <term.h>

namespace {

bool started;                     // curses set up
int terminal = -1;                // the controlling terminal, once opened
volatile std::sig_atomic_t mode;  // a TerminalMode; read by the signal handlers

void SetMode(TerminalMode new_mode) {
  mode = static_cast<std::sig_atomic_t>(new_mode);
}

// In the C locale ncursesw shows no Cyrillic and loses typed keys. The reader needs the
// character set and the language of the system's messages; the other categories are not read,
// each one a file fewer to open at the start.
void SetLocale() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// A terminal that cannot move its cursor would get every row on one line: it is refused before
// anything is written to it.
void CheckTerminalEntry(int descriptor) {
  constexpr char kNoCursor[] = "the terminal cannot move its cursor (see TERM)";
  int error = 0;
  if (setupterm(nullptr, descriptor, &error) != OK) {
    // 1: an entry for a hard-copy terminal.
    FailIo("open", "terminal", 0,
           error == 1 ? kNoCursor : "not a terminal that curses can drive (see TERM)");
  }
  const char* address = tigetstr("cup");
  bool addressable = address != nullptr && address != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable) FailIo("open", "terminal", 0, kNoCursor);
}

// Ctrl+\ is a key of the reader, not the terminal's quit signal, for as long as curses runs;
// curses keeps this in its program modes and has the shell's modes from before.
void DisableQuitCharacter() {
  termios modes{};
  if (tcgetattr(terminal, &modes) != 0) return;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  tcsetattr(terminal, TCSANOW, &modes);
  def_prog_mode();
}

// Until its first endwin, curses writes out what it has at every cursor move of an update, a
// write for each row; from then on an update goes out when it is done (or its buffer of
// (2 + LINES) x (6 + COLUMNS) bytes is full). So curses is left once before anything is drawn,
// with its output going nowhere meanwhile: the terminal sees neither the normal screen nor the
// modes switched, and the first update takes the modes up again with the picture.
void LeaveFirstUpdateMode(int descriptor) {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int kept = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (nowhere < 0 || kept < 0 || dup2(nowhere, descriptor) < 0) {
    if (nowhere >= 0) close(nowhere);
    if (kept >= 0) close(kept);
    return;
  }
  endwin();
  dup3(kept, descriptor, O_CLOEXEC);
  close(kept);
  close(nowhere);
}

void StartCurses() {
  InstallEndSignals();
  SetLocale();
  const int descriptor = TerminalDescriptor();
  SaveShellModes(descriptor);
  CheckTerminalEntry(descriptor);
  WatchResizes();
  // Two streams over the one descriptor, neither closed: the process ends with them.
  FILE* output = fdopen(descriptor, "w");
  FILE* input = fdopen(descriptor, "r");
  if (output == nullptr || input == nullptr || newterm(nullptr, output, input) == nullptr) {
    FailIo("open", "terminal", 0, "not a terminal that curses can drive (see TERM)");
  }
  started = true;
  SetMode(TerminalMode::kFullScreen);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);
  keypad(stdscr, TRUE);  // for the keypad's transmit mode; the keys are read as bytes
  meta(stdscr, TRUE);
  DisableQuitCharacter();
  SetUpColours(terminal_settings.theme_colours);
  StartKeyboard();
  PrepareEndRestore();
  LeaveFirstUpdateMode(descriptor);
  cell_screen.repaint = true;
}

char leave_sequence[256];  // the terminal's way off the alternate screen, padding applied
int leave_length;

int KeepLeaveByte(int byte) {
  if (leave_length < static_cast<int>(sizeof leave_sequence)) {
    leave_sequence[leave_length++] = static_cast<char>(byte);
  }
  return byte;
}

void WriteToTerminal(const char* bytes, int length) {
  for (int done = 0; done < length;) {
    ssize_t n = write(terminal, bytes + done, static_cast<std::size_t>(length - done));
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<int>(n);
  }
}

// Curses writes a carriage return after leaving the alternate screen, which would put the
// user's cursor back at the start of its line: the alternate screen is left after curses is
// done, so that the terminal's own saved cursor stands. A terminal without an alternate screen
// keeps the reader's last picture, the cursor on its bottom line: with fresh_line, what follows
// (the console's text, a message at the end) goes on a new line below it instead of over it.
void EndCursesWindow(bool fresh_line) {
  TakeMouseRelease();
  def_prog_mode();
  char* leave = exit_ca_mode;
  exit_ca_mode = nullptr;
  endwin();
  exit_ca_mode = leave;
  if (leave == nullptr || *leave == '\0') {
    if (fresh_line) WriteToTerminal("\n", 1);
    return;
  }
  leave_length = 0;
  tputs(leave, 1, KeepLeaveByte);
  WriteToTerminal(leave_sequence, leave_length);
}

void LeaveFullScreen(bool fresh_line) {
  if (Mode() != TerminalMode::kFullScreen) return;
  EndCursesWindow(fresh_line);
  SetMode(TerminalMode::kShell);
}

}  // namespace

PlatformSettings terminal_settings = kDefaultPlatformSettings;

void ApplyPlatformSettings(const PlatformSettings& settings) {
  terminal_settings = settings;
}

bool TakesMouse() {
  if (terminal_settings.mouse != MouseUse::kAuto) return terminal_settings.mouse == MouseUse::kOn;
  const char* term = std::getenv("TERM");
  const bool screen_term = term != nullptr && std::strncmp(term, "screen", 6) == 0;
  return std::getenv("STY") == nullptr && (!screen_term || std::getenv("TMUX") != nullptr);
}

int TerminalDescriptor() {
  if (terminal >= 0) return terminal;
  terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) FailIo("open", "terminal", errno, nullptr);
  return terminal;
}

void CheckTerminalInput() {
  pollfd watch{terminal, POLLIN, 0};
  if (poll(&watch, 1, 0) == 1 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    FailIo("read", "terminal", EIO, nullptr);
  }
}

TerminalMode Mode() {
  return static_cast<TerminalMode>(mode);
}

void MarkShellMode() {
  SetMode(TerminalMode::kShell);
}

void ShowScreen(ShowPurpose purpose) {
  if (AllHostCells()) {
    LeaveFullScreen(purpose == ShowPurpose::kConsole || purpose == ShowPurpose::kEnd);
    if (purpose == ShowPurpose::kKeys) {
      if (!started) {
        StartCurses();
        untouchwin(stdscr);
        LeaveFullScreen(false);
      }
      if (Mode() == TerminalMode::kShell) {
        reset_prog_mode();
        keypad(stdscr, TRUE);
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
    keypad(stdscr, TRUE);  // the keypad's transmit mode, which curses left
    SetMode(TerminalMode::kFullScreen);
    // The terminal shows the normal screen now, whatever was painted before: paint it all,
    // even when the cells are the same as then (F6 and back).
    cell_screen.repaint = true;
  }
  PaintCells();
  if (purpose == ShowPurpose::kConsole) LeaveFullScreen(true);
}

void RestoreTerminal() {
  if (!started) return;
  if (Mode() == TerminalMode::kFullScreen) {
    EndCursesWindow(true);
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
    ssize_t ignored = write(TerminalDescriptor(), "\a", 1);
    (void)ignored;
  }
}

void SpeakerOff() {}

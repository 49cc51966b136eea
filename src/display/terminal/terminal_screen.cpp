// The cell array shown through ncursesw, the keyboard read through it, and the way back to the
// terminal the user had.
#define _XOPEN_SOURCE_EXTENDED 1

#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "display/cp866.h"
#include "display/platform.h"
#include "display/terminal/key_translation.h"
#include "display/terminal/terminal_state.h"

// Last: term.h defines macros named after terminal capabilities, such as lines.
#include <curses.h>
#include <term.h>

namespace {

enum class TerminalMode {
  kShell,     // the normal screen in the shell's modes (curses not entered, or left)
  kHostKeys,  // the normal screen, but keys are read raw and without echo
  kFullScreen,
};

enum class ColourMode { kNone, kEight, kSixteen };

struct Terminal {
  Byte cells[kScreenBytes];         // the video memory; all 00h: host cells
  Byte shown[kScreenBytes];         // what stdscr holds of them
  bool started;                     // curses set up
  volatile std::sig_atomic_t mode;  // a TerminalMode; read by the signal handlers
  ColourMode colours;
  bool pair_made[1 + 8 * 16];  // the colour pairs of the sixteen-colour mode set up so far
  bool repaint;                // everything must be drawn again
  bool too_small;              // the size notice is shown instead of the cells
  int cursor_row;              // 0-based, as last set
  int cursor_column;
  int painted_row;  // the cursor as last shown
  int painted_column;
  bool key_waiting;  // a key read ahead by BiosKeyReady
  std::uint16_t waiting_key;
  termios shell_modes;  // the terminal's modes as found, for the signal handlers
  bool have_shell_modes;
  char restore[512];  // what puts the terminal back from full-screen mode
  int restore_length;
  char keypad_off[64];  // what puts the keypad back from the host view
  int keypad_off_length;
  bool signals_installed;
};

Terminal terminal;

constexpr Byte kNoCells[kScreenBytes] = {};

// CGA colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr short kCgaToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

TerminalMode Mode() {
  return static_cast<TerminalMode>(terminal.mode);
}
void SetMode(TerminalMode mode) {
  terminal.mode = static_cast<std::sig_atomic_t>(mode);
}

bool AllHostCells() {
  return std::memcmp(terminal.cells, kNoCells, kScreenBytes) == 0;
}

void AppendCapability(char* out, int& length, int capacity, const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  int n = static_cast<int>(std::strlen(value));
  if (length + n > capacity) return;
  std::memcpy(out + length, value, n);
  length += n;
}

// In the C locale ncursesw shows no Cyrillic and loses typed keys.
void SetLocale() {
  std::setlocale(LC_ALL, "");
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

void SetUpColours() {
  terminal.colours = ColourMode::kNone;
  if (!has_colors() || start_color() == ERR) return;
  bool default_colours = use_default_colors() == OK;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    terminal.colours = ColourMode::kSixteen;  // each pair is made when first shown
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    // With only 64 pairs, pair 0 itself has to be black on black.
    if (COLOR_PAIRS == 64 || !default_colours) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    int first = COLOR_PAIRS > 64 ? 1 : 0;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        int pair = first + bg * 8 + fg;
        if (pair > 0) init_pair(static_cast<short>(pair), kCgaToAnsi[fg], kCgaToAnsi[bg]);
      }
    }
    terminal.colours = ColourMode::kEight;
  }
}

void CellStyle(Byte attribute, attr_t& attrs, short& pair) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  attrs = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  switch (terminal.colours) {
    case ColourMode::kSixteen:
      pair = static_cast<short>(1 + bg * 16 + fg);
      if (!terminal.pair_made[pair]) {
        init_pair(pair, static_cast<short>(kCgaToAnsi[fg & 7] + (fg & 8)), kCgaToAnsi[bg]);
        terminal.pair_made[pair] = true;
      }
      break;
    case ColourMode::kEight:
      pair = static_cast<short>((COLOR_PAIRS > 64 ? 1 : 0) + bg * 8 + (fg & 7));
      if ((fg & 8) != 0) attrs |= A_BOLD;
      break;
    case ColourMode::kNone:
      pair = 0;
      if ((fg & 8) != 0) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
}

// Binds a sequence to a key code unless ncurses already knows it (or it clashes with a longer
// or shorter known one).
void DefineFallback(const char* sequence, int code) {
  if (key_defined(sequence) == 0) define_key(sequence, code);
}

// Terminals send the modified keys differently, so the entry's own strings come first and the
// common xterm-style (and VT220-style) sequences fill what the entry lacks.
void DefineKeys() {
  struct Capability {
    const char* name;
    int scan;
  };
  static constexpr Capability kModified[] = {
      {"kLFT5", 0x73}, {"kRIT5", 0x74}, {"kEND5", 0x75}, {"kHOM5", 0x77}};
  for (const Capability& capability : kModified) {
    const char* value = tigetstr(capability.name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    if (key_defined(value) >= 0) define_key(value, OwnKeyCode(capability.scan));
  }
  struct Sequence {
    const char* text;
    int code;
  };
  // Shift/F7 and Ctrl/F7 have no code of their own in ncurses (F19 is Shift/F7 to xterm but
  // Shift/F9 to the Linux console), so their sequences are bound even where the entry has them.
  static constexpr Sequence kShiftedFunction[] = {
      {"\033[18;2~", OwnKeyCode(0x5A)},  // xterm
      {"\033[31~", OwnKeyCode(0x5A)},    // VT220, Linux console, rxvt
      {"\033[18;5~", OwnKeyCode(0x64)},  // xterm
      {"\033[18^", OwnKeyCode(0x64)},    // rxvt
  };
  for (const Sequence& sequence : kShiftedFunction) {
    if (key_defined(sequence.text) >= 0) define_key(sequence.text, sequence.code);
  }
  static constexpr Sequence kFallbacks[] = {
      {"\033[1;5D", OwnKeyCode(0x73)},
      {"\033[1;5C", OwnKeyCode(0x74)},
      {"\033[1;5F", OwnKeyCode(0x75)},
      {"\033[1;5H", OwnKeyCode(0x77)},
      {"\033[1~", KEY_HOME},
      {"\033[4~", KEY_END},
      {"\033[7~", KEY_HOME},
      {"\033[8~", KEY_END},
      {"\033OH", KEY_HOME},
      {"\033OF", KEY_END},
      {"\033[H", KEY_HOME},
      {"\033[F", KEY_END},
      {"\033OP", KEY_F(1)},
      {"\033OQ", KEY_F(2)},
      {"\033OR", KEY_F(3)},
      {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)},
      {"\033[12~", KEY_F(2)},
      {"\033[13~", KEY_F(3)},
      {"\033[14~", KEY_F(4)},
      {"\033[15~", KEY_F(5)},
      {"\033[17~", KEY_F(6)},
      {"\033[18~", KEY_F(7)},
      {"\033[19~", KEY_F(8)},
      {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)},
      {"\033[A", KEY_UP},
      {"\033[B", KEY_DOWN},
      {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},
      {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},
      {"\033OD", KEY_LEFT},
      {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},
      {"\033[5~", KEY_PPAGE},
      {"\033[6~", KEY_NPAGE},
      {"\033Ow", KEY_A1},
      {"\033Ox", KEY_UP},  // the keypad, Num Lock off
      {"\033Oy", KEY_A3},
      {"\033Ot", KEY_LEFT},
      {"\033Ov", KEY_RIGHT},
      {"\033Oq", KEY_C1},
      {"\033Or", KEY_DOWN},
      {"\033Os", KEY_C3},
      {"\033Op", KEY_IC},
      {"\033On", KEY_DC},
      {"\033OM", KEY_ENTER},
  };
  for (const Sequence& sequence : kFallbacks)
    DefineFallback(sequence.text, sequence.code);
}

void StartCurses() {
  InstallEndSignals();
  SetLocale();
  terminal.have_shell_modes = tcgetattr(STDIN_FILENO, &terminal.shell_modes) == 0;
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    FailIo("open", "terminal", 0, "not a terminal that curses can drive (see TERM)");
  }
  terminal.started = true;
  SetMode(TerminalMode::kFullScreen);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  SetUpColours();
  DefineKeys();
  terminal.restore_length = 0;
  AppendCapability(terminal.restore, terminal.restore_length, sizeof terminal.restore, "sgr0");
  AppendCapability(terminal.restore, terminal.restore_length, sizeof terminal.restore, "cnorm");
  AppendCapability(terminal.restore, terminal.restore_length, sizeof terminal.restore, "rmkx");
  AppendCapability(terminal.restore, terminal.restore_length, sizeof terminal.restore, "rmcup");
  terminal.keypad_off_length = 0;
  AppendCapability(terminal.keypad_off, terminal.keypad_off_length, sizeof terminal.keypad_off,
                   "rmkx");
  terminal.repaint = true;
}

void ShowSizeNotice() {
  char notice[96];
  std::snprintf(notice, sizeof notice, "The terminal must be at least 80x25; it is %dx%d.", COLS,
                LINES);
  erase();
  mvaddnstr(0, 0, notice, COLS);
  curs_set(0);
}

void PaintRow(int row) {
  cchar_t line[kScreenColumns];
  const Byte* cell = terminal.cells + row * kScreenColumns * 2;
  for (int column = 0; column < kScreenColumns; ++column, cell += 2) {
    wchar_t text[2] = {L' ', L'\0'};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (cell[0] != 0 || cell[1] != 0) {  // a host cell shows blank
      text[0] = static_cast<wchar_t>(kCp866ToUnicode[cell[0]]);
      CellStyle(cell[1], attrs, pair);
    }
    setcchar(&line[column], text, attrs, pair, nullptr);
  }
  mvadd_wchnstr(row, 0, line, kScreenColumns);
}

void Paint() {
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    if (!terminal.too_small || terminal.repaint) ShowSizeNotice();
    terminal.too_small = true;
    terminal.repaint = false;
    refresh();
    return;
  }
  if (terminal.too_small) terminal.repaint = true;
  terminal.too_small = false;
  // The key polls come here every few milliseconds; most find nothing new.
  if (!terminal.repaint && terminal.painted_row == terminal.cursor_row &&
      terminal.painted_column == terminal.cursor_column &&
      std::memcmp(terminal.cells, terminal.shown, kScreenBytes) == 0) {
    return;
  }
  if (terminal.repaint) {
    erase();
    clearok(curscr, TRUE);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    int at = row * kScreenColumns * 2;
    if (terminal.repaint ||
        std::memcmp(terminal.cells + at, terminal.shown + at, kScreenColumns * 2) != 0) {
      PaintRow(row);
      std::memcpy(terminal.shown + at, terminal.cells + at, kScreenColumns * 2);
    }
  }
  terminal.repaint = false;
  terminal.painted_row = terminal.cursor_row;
  terminal.painted_column = terminal.cursor_column;
  if (terminal.cursor_row >= 0 && terminal.cursor_row < kScreenRows &&
      terminal.cursor_column >= 0 && terminal.cursor_column < kScreenColumns) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    move(terminal.cursor_row, terminal.cursor_column);
  } else {
    curs_set(0);
    leaveok(stdscr, TRUE);  // a hidden cursor need not be moved back after an update
  }
  refresh();
}

void LeaveFullScreen() {
  if (Mode() != TerminalMode::kFullScreen) return;
  def_prog_mode();
  endwin();
  SetMode(TerminalMode::kShell);
}

// The terminal's own answer to one wait for input: a PC key code, or 0 for none.
std::uint16_t ReadInput(int wait_milliseconds) {
  timeout(wait_milliseconds);
  wint_t input = 0;
  int result = get_wch(&input);
  if (result == ERR) return 0;
  if (result == KEY_CODE_YES && input == KEY_RESIZE) {
    terminal.repaint = true;
    // On the user's screen the resize must not bring full-screen mode back by itself.
    if (Mode() != TerminalMode::kFullScreen) untouchwin(stdscr);
    return 0;
  }
  if (result == OK && input == 0x1B) {
    // An escape sequence the terminal entry does not know arrives as Esc and the rest at once;
    // it must not act as Esc.
    timeout(0);
    wint_t next = 0;
    int next_result = get_wch(&next);
    if (next_result == OK && (next == '[' || next == 'O')) {
      bool csi = next == '[';
      while (get_wch(&next) == OK) {
        if (!csi || (next >= 0x40 && next <= 0x7E)) break;
      }
      return 0;
    }
    if (next_result == OK) unget_wch(static_cast<wchar_t>(next));
    if (next_result == KEY_CODE_YES) ungetch(static_cast<int>(next));
  }
  std::uint16_t key = TranslateKey(result == KEY_CODE_YES, static_cast<std::uint32_t>(input));
  if (terminal.too_small) return 0;  // keys typed blind are dropped
  return key;
}

void RestoreFromSignal() {
  TerminalMode mode = Mode();
  if (mode == TerminalMode::kFullScreen && terminal.restore_length > 0) {
    ssize_t ignored = write(STDOUT_FILENO, terminal.restore, terminal.restore_length);
    (void)ignored;
  }
  if (mode == TerminalMode::kHostKeys && terminal.keypad_off_length > 0) {
    ssize_t ignored = write(STDOUT_FILENO, terminal.keypad_off, terminal.keypad_off_length);
    (void)ignored;
  }
  if (mode != TerminalMode::kShell && terminal.have_shell_modes) {
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.shell_modes);
  }
  SetMode(TerminalMode::kShell);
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

}  // namespace

void InstallEndSignals() {
  if (terminal.signals_installed) return;
  terminal.signals_installed = true;
  struct sigaction action {};
  action.sa_handler = HandleEndSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGINT);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started ignoring it: keep doing so
    sigaction(signal_number, &action, nullptr);
  }
}

void ShowScreen(ShowPurpose purpose) {
  if (AllHostCells()) {
    LeaveFullScreen();
    if (purpose == ShowPurpose::kKeys) {
      if (!terminal.started) {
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
  if (!terminal.started) {
    StartCurses();
  } else if (Mode() != TerminalMode::kFullScreen) {
    reset_prog_mode();
    SetMode(TerminalMode::kFullScreen);
    // The terminal shows the normal screen now, whatever was painted before: paint it all,
    // even when the cells are the same as then (F6 and back).
    terminal.repaint = true;
  }
  Paint();
  if (purpose == ShowPurpose::kConsole) LeaveFullScreen();
}

void RestoreTerminal() {
  if (!terminal.started) return;
  if (Mode() == TerminalMode::kFullScreen) {
    def_prog_mode();
    endwin();
  } else if (Mode() == TerminalMode::kHostKeys) {
    reset_shell_mode();
  }
  SetMode(TerminalMode::kShell);
  std::fflush(stdout);
}

// --- platform.h: screen ---

AdapterInfo QueryAdapter() {
  return AdapterInfo{0x20, 0x60};
}  // an active EGA: nothing waits

Byte* VideoMemory(std::uint16_t /*segment*/) {
  return terminal.cells;
}

void WaitForRetrace() {}

void SetVideoSignal(Byte /*mode*/) {}

void SetCursorPosition(int row, int column) {
  terminal.cursor_row = row;
  terminal.cursor_column = column;
}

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

// --- platform.h: keyboard ---

std::uint16_t BiosReadKey(bool /*extended*/) {
  for (;;) {
    if (terminal.key_waiting) {
      terminal.key_waiting = false;
      return terminal.waiting_key;
    }
    ShowScreen(ShowPurpose::kKeys);
    std::uint16_t key = ReadInput(1000);  // a resize ends the wait at once
    if (key != 0) return key;
  }
}

bool BiosKeyReady() {
  if (terminal.key_waiting) return true;
  ShowScreen(ShowPurpose::kKeys);
  // Every wake-up costs the process tens of microseconds in the kernel: waiting 50 ms keeps a
  // box's five-second wait to about a hundred of them, and it ends at most that much late.
  std::uint16_t key = ReadInput(50);
  if (key == 0) return false;
  terminal.key_waiting = true;
  terminal.waiting_key = key;
  return true;
}

std::uint16_t ReadShiftFlags() {
  return 0;
}

Byte ReadMachineModel() {
  return 0xFF;
}  // not AT-class: the standard read, no E0h codes

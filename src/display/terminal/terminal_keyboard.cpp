// The keyboard of the terminal: curses reads the bytes (keypad transmit mode on, its own key
// table emptied but for the mouse's report), the key parser makes PC keys of them, and resizes
// and mouse events come in between.
#define _XOPEN_SOURCE_EXTENDED 1

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "display/key_codes.h"
#include "display/key_wait/key_wait.h"
#include "display/terminal/key_parser.h"
#include "display/terminal/key_translation.h"
#include "display/terminal/terminal_state.h"

// Last: term.h defines macros named after terminal capabilities, such as lines.
#include <curses.h>
#include <term.h>

namespace {

KeyParser parser;
int escape_delay;  // milliseconds
MouseEvent last_mouse;
bool button_held;  // a report of a button pressed came, and none of its release yet

// How long the release of a button held is waited for when the reader leaves its screen: a
// click's press and release come a tenth of a second or so apart.
constexpr int kReleaseWait = 500;

// The terminal's bytes are read here rather than through curses, which polls before each
// byte of a key's sequence: a byte is taken from a descriptor of its own that does not block,
// and only when none has come is there a wait. A byte at a time, so that what is typed after the
// last key stays for the program after the reader. Resizes come by a signal handler of the
// reader's. On the Linux console curses reads instead, since the mouse may come from gpm through
// it.
bool reads_directly;
int input_descriptor = -1;      // the terminal again, for reading without blocking
int resize_pipe[2] = {-1, -1};  // written by the SIGWINCH handler, so that a wait ends
volatile std::sig_atomic_t resized;

void NoteResize(int /*signal_number*/) {
  const int saved = errno;
  resized = 1;
  const char byte = 0;
  ssize_t ignored = write(resize_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// After a resize: curses takes the terminal's new size, as its own handler would have.
void TakeNewSize() {
  resized = 0;
  char drained[16];
  while (read(resize_pipe[0], drained, sizeof drained) > 0) {
  }
  winsize size{};
  if (ioctl(TerminalDescriptor(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
}

// What NextInput gives when the watched file changed.
constexpr int kFileChanged = ERR - 1;
// Where curses reads, the watched file is looked at this often while a wait lasts.
constexpr int kCursesWatchSlice = 250;
bool change_seen;  // the watched file changed while the release of a button was waited for

// getch within milliseconds (-1: no limit), the watched file looked at between slices of it.
int CursesInput(int milliseconds) {
  const std::uint64_t start = MonotonicMilliseconds();
  for (;;) {
    int slice = milliseconds;
    if (FileWatched()) {
      if (TakeFileWatchReport()) return kFileChanged;
      if (milliseconds < 0 || milliseconds > kCursesWatchSlice) slice = kCursesWatchSlice;
    }
    timeout(slice);
    const int input = getch();
    if (input != ERR || slice == milliseconds) return input;
    const std::uint64_t passed = MonotonicMilliseconds() - start;
    if (milliseconds >= 0 && passed >= static_cast<std::uint64_t>(milliseconds)) return ERR;
  }
}

// The next byte of the terminal within milliseconds (-1: no limit), as getch gives it: ERR when
// none came, KEY_RESIZE after a resize, kFileChanged when the watched file changed; curses' keys
// and mouse events too where curses reads.
int NextInput(int milliseconds) {
  if (!reads_directly) return CursesInput(milliseconds);
  for (bool waited = false;;) {
    if (resized) {
      TakeNewSize();
      return KEY_RESIZE;
    }
    Byte byte = 0;
    const ssize_t count = read(input_descriptor, &byte, 1);
    if (count == 1) return byte;
    if (count == 0 || (errno != EAGAIN && errno != EINTR) || waited || milliseconds == 0) {
      return ERR;  // the time is up, or the terminal has hung up (seen by CheckTerminalInput)
    }
    pollfd watch[3] = {{input_descriptor, POLLIN, 0},
                       {resize_pipe[0], POLLIN, 0},
                       {FileWatchDescriptor(), POLLIN, 0}};  // -1: none, which poll passes over
    const int ready = poll(watch, 3, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ERR;
    if ((watch[2].revents & POLLIN) != 0) {
      if (TakeFileWatchReport()) return kFileChanged;
      if (watch[0].revents == 0 && watch[1].revents == 0) continue;  // another file's news
    }
    waited = (watch[1].revents & POLLIN) == 0;  // a resize's wake-up does not use up the wait
  }
}

// Notes from a report whether a button is held: pressed (buttons 1 to 3, not the wheel, not a
// motion) or released.
void NoteButton(const MouseReport& report) {
  constexpr int kMotionBit = 32;
  constexpr int kWheelBit = 64;
  if (report.release || (report.button & 3) == 3) {
    button_held = false;
  } else if ((report.button & (kMotionBit | kWheelBit)) == 0) {
    button_held = true;
  }
}
// What a key read gives the program. Ctrl/L also has the whole terminal drawn again (whatever
// else wrote to it) at the next showing.
std::uint16_t Deliver(std::uint16_t code) {
  if (code == key::kCtrlL) cell_screen.repaint = true;
  return DeliverKey(code, cell_screen.too_small);
}

// A mouse event as the key the program reads: the left button pressed or the wheel turned, at
// (0-based) column x and row y of the terminal, placed in the picture (0 and 0 in the surround,
// or while the user's own screen shows). Any other event is no key, and so is one outside the
// terminal or while the mouse is left to the terminal.
std::uint16_t MouseKey(MouseAction action, int x, int y) {
  if (!TakesMouse() || action == MouseAction::kNone) return 0;
  if (x < 0 || x >= COLS || y < 0 || y >= LINES) return 0;
  MouseEvent mouse{action, 0, 0};
  if (Mode() == TerminalMode::kFullScreen) PictureCell(y, x, mouse.row, mouse.column);
  last_mouse = mouse;
  return kMouseKey;
}

// What a report of xterm's form stands for; the modifier keys make no difference.
MouseAction ReportAction(const MouseReport& report) {
  constexpr int kModifierBits = 4 | 8 | 16;
  constexpr int kMotionBit = 32;
  if (report.release || (report.button & kMotionBit) != 0) return MouseAction::kNone;
  switch (report.button & ~kModifierBits) {
    case 0:
      return MouseAction::kClick;
    case 64:
      return MouseAction::kWheelUp;
    case 65:
      return MouseAction::kWheelDown;
    default:
      return MouseAction::kNone;
  }
}

// An event curses read itself (from gpm on the Linux console).
std::uint16_t CursesMouseKey() {
  MEVENT event{};
  if (getmouse(&event) != OK) return 0;
  MouseAction action = MouseAction::kNone;
  if ((event.bstate & BUTTON1_PRESSED) != 0) {
    action = MouseAction::kClick;
  } else if ((event.bstate & BUTTON4_PRESSED) != 0) {
    action = MouseAction::kWheelUp;
  } else if ((event.bstate & BUTTON5_PRESSED) != 0) {
    action = MouseAction::kWheelDown;
  }
  return MouseKey(action, event.x, event.y);
}

// Typed characters arrive in the locale's character set. Outside UTF-8 only the single-byte
// sets (KOI8-R, CP1251 and the like) hold the Cyrillic letters; their bytes are looked up once.
void TakeLocaleCharacters() {
  if (MB_CUR_MAX != 1) return;
  // mbrtowc rather than btowc: glibc's inline btowc would bring in the C++ run-time library.
  char32_t characters[256] = {};
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const char text = static_cast<char>(byte);
    wchar_t character = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&character, &text, 1, &state) == 1) {
      characters[byte] = static_cast<char32_t>(character);
    }
  }
  UseSingleByteCharacters(parser, characters);
}

// Has the terminal report the left button and the wheel, where it can: curses knows how to ask
// each terminal (and gpm on the Linux console) and switches the reports off and on with its
// modes. Press and release come apart at once, rather than curses waiting to make a click.
void StartMouse() {
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
}

// The number of the standard string capabilities, those strnames names.
int StandardStringCount() {
  int count = 0;
  while (strnames[count] != nullptr)
    ++count;
  return count;
}

}  // namespace

void WatchResizes() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return;
  input_descriptor = open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (input_descriptor < 0 || pipe(resize_pipe) != 0) return;
  for (int end : resize_pipe) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGWINCH, &action, nullptr) == 0) reads_directly = true;
}

void StartKeyboard() {
  ResetKeyParser(parser);
  TakeLocaleCharacters();
  escape_delay = get_escdelay();
  if (TakesMouse()) StartMouse();
  // The key sequences curses knows are the entry's key capabilities (those named k...), the
  // standard ones and the entry's own; each is looked up for the code curses gives it, which is
  // cheaper than asking curses for the sequences of every code, a walk of all it knows each.
  // The values are read from the entry in place: tigetstr would search for each name.
  const TERMTYPE& entry = cur_term->type;
  int standard = entry.num_Strings - entry.ext_Strings;
  if (standard > StandardStringCount()) standard = StandardStringCount();
  for (int k = 0; k < entry.num_Strings; ++k) {
    const char* name = k < standard
                           ? strnames[k]
                           : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + k - standard];
    if (name == nullptr || name[0] != 'k') continue;
    const char* sequence = entry.Strings[k];
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) continue;
    const int code = key_defined(sequence);
    if (code <= 0) continue;
    // The parser knows the mouse's reports by their own forms, which curses reads with no
    // limit of time: a report cut short would take the next key with it.
    if (code == KEY_MOUSE) {
      define_key(sequence, 0);
    } else if (BindKeySequence(parser, sequence,
                               TranslateKey(true, static_cast<std::uint32_t>(code)),
                               Binding::kAsGiven)) {
      define_key(sequence, 0);  // curses no longer matches it
    }
  }
  // Terminals send the modified keys differently, so the entry's own strings come first.
  struct Capability {
    const char* name;
    std::uint16_t key;
  };
  static constexpr Capability kModified[] = {{"kLFT5", key::kCtrlLeft},
                                             {"kRIT5", key::kCtrlRight},
                                             {"kEND5", key::kCtrlEnd},
                                             {"kHOM5", key::kCtrlHome}};
  for (const Capability& capability : kModified) {
    const char* value = tigetstr(capability.name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    BindKeySequence(parser, value, capability.key, Binding::kOverEntry);
  }
  BindFallbackKeys(parser);
  if (std::strncmp(termname(), "linux", 5) == 0) BindLinuxConsoleKeys(parser);
}

// --- key_wait.h: the terminal's part ---

void ShowScreenForKeys() {
  ShowScreen(ShowPurpose::kKeys);
}

// The terminal's own answer to one wait for input: a PC key code, or 0 for none.
std::uint16_t ReadPlatformInput(int wait_milliseconds) {
  if (change_seen) {
    change_seen = false;
    return kFileChangeKey;
  }
  for (;;) {
    std::uint16_t key = 0;
    KeyStep step = TakeKey(parser, key);
    if (step == KeyStep::kKey) return Deliver(key);
    if (step == KeyStep::kMouse) {
      const MouseReport& report = parser.report;
      NoteButton(report);
      key = MouseKey(ReportAction(report), report.column - 1, report.row - 1);
      if (key != 0) return Deliver(key);
      continue;
    }
    const int input = NextInput(step == KeyStep::kUnfinished         ? escape_delay
                                : step == KeyStep::kReportUnfinished ? kReportDelay
                                                                     : wait_milliseconds);
    if (input == ERR) {
      if (wait_milliseconds != 0) CheckTerminalInput();  // a hung-up terminal gives ERR at once
      if (step == KeyStep::kNone) return 0;
      if (step == KeyStep::kReportUnfinished) {
        PassReportDelay(parser);
      } else {
        PassKeyDelay(parser);
      }
    } else if (input == kFileChanged) {
      return kFileChangeKey;
    } else if (input == KEY_RESIZE) {
      cell_screen.repaint = true;
      // On the user's screen the resize must not bring full-screen mode back by itself.
      if (Mode() != TerminalMode::kFullScreen) untouchwin(stdscr);
      return 0;
    } else if (input == KEY_MOUSE) {
      const std::uint16_t mouse = CursesMouseKey();
      if (mouse != 0) return Deliver(mouse);
    } else if (input > 0xFF) {
      // A sequence curses still knows, since the parser had no room for it.
      return Deliver(TranslateKey(true, static_cast<std::uint32_t>(input)));
    } else {
      PutKeyByte(parser, static_cast<Byte>(input));
    }
  }
}

void TakeMouseRelease() {
  const std::uint64_t deadline = MonotonicMilliseconds() + kReleaseWait;
  while (button_held) {
    std::uint16_t key = 0;
    const KeyStep step = TakeKey(parser, key);
    if (step == KeyStep::kMouse) {
      NoteButton(parser.report);
      continue;
    }
    if (step == KeyStep::kKey) continue;  // typed while the button was held: gone with it
    const std::uint64_t now = MonotonicMilliseconds();
    if (now >= deadline) break;
    const int input = NextInput(static_cast<int>(deadline - now));
    if (input == kFileChanged) change_seen = true;
    if (input == ERR) break;
    if (input >= 0 && input <= 0xFF) PutKeyByte(parser, static_cast<Byte>(input));
  }
  button_held = false;
}

void PauseFor(int milliseconds) {
  // Interrupted by a signal, it ends early; the caller looks at the clock again.
  timespec pause{milliseconds / 1000, milliseconds % 1000 * 1000000L};
  nanosleep(&pause, nullptr);
}

// --- platform.h: keyboard (the rest in key_wait.cpp) ---

MouseEvent LastMouseEvent() {
  return last_mouse;
}

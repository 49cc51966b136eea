// The keyboard of the terminal: curses reads the bytes (keypad transmit mode on, its own key
// table emptied), the key parser makes PC keys of them, and resizes come in between.
#define _XOPEN_SOURCE_EXTENDED 1

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "display/terminal/key_parser.h"
#include "display/terminal/key_translation.h"
#include "display/terminal/terminal_state.h"

// Last: term.h defines macros named after terminal capabilities, such as lines.
#include <curses.h>
#include <term.h>

namespace {

// Terminal entries number their extended key capabilities from KEY_MAX + 1 on; none has this
// many.
constexpr int kExtendedKeyCodes = 512;

constexpr std::uint16_t kF10Key = 0x4400;
constexpr std::uint16_t kCtrlLKey = 0x260C;

KeyParser parser;
bool key_waiting;  // a key read ahead by BiosKeyReady
std::uint16_t waiting_key;
bool quitting;  // F10 or ESC came while the size notice showed, and ESC has been given

// While quitting, the keys that end the program by its own ways from wherever it is: ESC leaves
// any box or help page (and ends it at the main menu), then F10 ends it from the viewer.
std::uint16_t QuitKey() {
  if (quitting) return kF10Key;
  quitting = true;
  return kEscKey;
}

// What a key read gives the program. Ctrl/L also has the whole terminal drawn again (whatever
// else wrote to it) at the next showing. Keys typed blind, while the size notice shows, are
// dropped, but F10 and ESC start the quitting.
std::uint16_t Deliver(std::uint16_t key) {
  if (key == kCtrlLKey) terminal_cells.repaint = true;
  if (!terminal_cells.too_small) return key;
  if (key == kF10Key || key == kEscKey) return QuitKey();
  return 0;
}

// The terminal's own answer to one wait for input: a PC key code, or 0 for none.
std::uint16_t ReadInput(int wait_milliseconds) {
  if (quitting) return QuitKey();
  for (;;) {
    std::uint16_t key = 0;
    KeyStep step = TakeKey(parser, key);
    if (step == KeyStep::kKey) return Deliver(key);
    timeout(step == KeyStep::kUnfinished ? get_escdelay() : wait_milliseconds);
    int input = getch();
    if (input == ERR) {
      if (wait_milliseconds != 0) CheckTerminalInput();  // a hung-up terminal gives ERR at once
      if (step == KeyStep::kNone) return 0;
      PassKeyDelay(parser);
    } else if (input == KEY_RESIZE) {
      terminal_cells.repaint = true;
      // On the user's screen the resize must not bring full-screen mode back by itself.
      if (Mode() != TerminalMode::kFullScreen) untouchwin(stdscr);
      return 0;
    } else if (input > 0xFF) {
      // A sequence curses still knows, since the parser had no room for it.
      return Deliver(TranslateKey(true, static_cast<std::uint32_t>(input)));
    } else {
      PutKeyByte(parser, static_cast<Byte>(input));
    }
  }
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

}  // namespace

void StartKeyboard() {
  ResetKeyParser(parser);
  TakeLocaleCharacters();
  for (int code = KEY_MIN; code <= KEY_MAX + kExtendedKeyCodes; ++code) {
    const std::uint16_t key = TranslateKey(true, static_cast<std::uint32_t>(code));
    for (int kept = 0;;) {
      char* sequence = keybound(code, kept);
      if (sequence == nullptr) break;
      if (BindKeySequence(parser, sequence, key, Binding::kAsGiven)) {
        define_key(sequence, 0);  // curses no longer matches it
      } else {
        ++kept;
      }
      std::free(sequence);
    }
  }
  // Terminals send the modified keys differently, so the entry's own strings come first.
  struct Capability {
    const char* name;
    int scan;
  };
  static constexpr Capability kModified[] = {
      {"kLFT5", 0x73}, {"kRIT5", 0x74}, {"kEND5", 0x75}, {"kHOM5", 0x77}};
  for (const Capability& capability : kModified) {
    const char* value = tigetstr(capability.name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    BindKeySequence(parser, value, static_cast<std::uint16_t>(capability.scan << 8),
                    Binding::kOverEntry);
  }
  BindFallbackKeys(parser);
  if (std::strncmp(termname(), "linux", 5) == 0) BindLinuxConsoleKeys(parser);
}

// --- platform.h: keyboard ---

std::uint16_t BiosReadKey(bool /*extended*/) {
  for (;;) {
    if (key_waiting) {
      key_waiting = false;
      return waiting_key;
    }
    ShowScreen(ShowPurpose::kKeys);
    std::uint16_t key = ReadInput(-1);  // no time limit: a resize ends the wait at once
    if (key != 0) return key;
  }
}

bool BiosKeyReady() {
  if (key_waiting) return true;
  ShowScreen(ShowPurpose::kKeys);
  std::uint16_t key = ReadInput(0);
  if (key == 0) return false;
  key_waiting = true;
  waiting_key = key;
  return true;
}

void WaitForKeyOrTime(std::uint32_t hundredths, bool key_ends_it) {
  const int milliseconds = static_cast<int>(hundredths) * 10;
  if (!key_ends_it) {
    // Interrupted by a signal, it ends early; the caller looks at the clock again.
    timespec pause{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    nanosleep(&pause, nullptr);
    return;
  }
  if (key_waiting) return;
  ShowScreen(ShowPurpose::kKeys);
  // One wake-up for the whole wait: a key, a resize or the time ends it.
  std::uint16_t key = ReadInput(milliseconds);
  if (key == 0) return;
  key_waiting = true;
  waiting_key = key;
}

MouseEvent LastMouseEvent() {
  return MouseEvent{MouseAction::kNone, 0, 0};
}

std::uint16_t ReadShiftFlags() {
  return 0;
}

Byte ReadMachineModel() {
  return 0xFF;
}  // not AT-class: the standard read, no E0h codes

// The keyboard and the mouse of the Windows console: ReadConsoleInputW's events made PC key
// codes, and a wait for the input handle that ends with the first key or the time.
#include "display/windows/console_keys.h"
#include "display/windows/windows_state.h"

namespace {

constexpr std::uint16_t kF10Key = 0x4400;
constexpr std::uint16_t kEscKey = 0x011B;

MouseEvent last_mouse;
DWORD last_buttons;  // the buttons held at the last mouse event
bool key_waiting;    // a key read ahead by BiosKeyReady
std::uint16_t waiting_key;
bool quitting;  // F10 or ESC came while the size notice showed, and ESC has been given

// While quitting, the keys that end the program by its own ways from wherever it is: ESC leaves
// any box or help page (and ends it at the main menu), then F10 ends it from the viewer.
std::uint16_t QuitKey() {
  if (quitting) return kF10Key;
  quitting = true;
  return kEscKey;
}

// Keys typed blind, while the size notice shows, are dropped, but F10 and ESC start the
// quitting.
std::uint16_t Deliver(std::uint16_t key) {
  if (!console_cells.too_small) return key;
  if (key == kF10Key || key == kEscKey) return QuitKey();
  return 0;
}

// The left button pressed or the wheel turned, placed in the picture (0 and 0 in the surround,
// or while the user's own screen shows); anything else is no key.
std::uint16_t MouseKey(const MOUSE_EVENT_RECORD& event) {
  const DWORD held = event.dwButtonState;
  MouseAction action = MouseAction::kNone;
  if ((event.dwEventFlags & MOUSE_WHEELED) != 0) {
    const auto turn = static_cast<SHORT>(HIWORD(held));
    action = turn > 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
  } else if (event.dwEventFlags == 0 || event.dwEventFlags == DOUBLE_CLICK) {
    // A second click comes as a double click, with the button held as before.
    const DWORD pressed = event.dwEventFlags == DOUBLE_CLICK ? held : held & ~last_buttons;
    if ((pressed & FROM_LEFT_1ST_BUTTON_PRESSED) != 0) action = MouseAction::kClick;
    last_buttons = held;
  } else if ((event.dwEventFlags & MOUSE_MOVED) != 0) {
    last_buttons = held;
  }
  if (!console_settings.mouse) return 0;
  if (action == MouseAction::kNone) return 0;
  MouseEvent mouse{action, 0, 0};
  const int row = event.dwMousePosition.Y - console_cells.origin_row + 1;
  const int column = event.dwMousePosition.X - console_cells.origin_column + 1;
  if (ProgramScreenShown() && !console_cells.too_small && row >= 1 && row <= kScreenRows &&
      column >= 1 && column <= kScreenColumns) {
    mouse.row = row;
    mouse.column = column;
  }
  last_mouse = mouse;
  return kMouseKey;
}

// The key an input event stands for; 0 for none. A change of the window's size has the
// picture painted again.
std::uint16_t EventKey(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      if (!event.bKeyDown) return 0;
      const ConsoleKey key{event.wVirtualKeyCode, event.wVirtualScanCode,
                           static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
      return PcKeyCode(key);
    }
    case MOUSE_EVENT:
      return MouseKey(record.Event.MouseEvent);
    case WINDOW_BUFFER_SIZE_EVENT:
      console_cells.repaint = true;
      return 0;
    default:
      return 0;
  }
}

// The console's answer to one wait for input of at most milliseconds (INFINITE: no limit): a
// PC key code, or 0 when the time passed or the window changed size.
std::uint16_t ReadInput(DWORD milliseconds) {
  if (quitting) return QuitKey();
  SetInputMode(InputMode::kKeys);
  const HANDLE input = ConsoleInput();
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count)) {
      FailIo("read", "console", 0, "the console's input failed");
    }
    if (count == 0) {
      DWORD left = INFINITE;
      if (milliseconds != INFINITE) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return 0;
        left = static_cast<DWORD>(deadline - now);
      }
      const DWORD woken = WaitForSingleObject(input, left);
      if (woken == WAIT_TIMEOUT) return 0;
      if (woken != WAIT_OBJECT_0) FailIo("read", "console", 0, "the console's input failed");
      continue;
    }
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got) || got != 1) {
      FailIo("read", "console", 0, "the console's input failed");
    }
    const std::uint16_t key = EventKey(record);
    if (key != 0) {
      const std::uint16_t delivered = Deliver(key);
      if (delivered != 0) return delivered;
    } else if (console_cells.repaint) {
      return 0;
    }
  }
}

}  // namespace

// --- platform.h: keyboard ---

std::uint16_t BiosReadKey(bool /*extended*/) {
  for (;;) {
    if (key_waiting) {
      key_waiting = false;
      return waiting_key;
    }
    ShowScreen(ShowPurpose::kKeys);
    const std::uint16_t key = ReadInput(INFINITE);  // a resize ends the wait at once
    if (key != 0) return key;
  }
}

bool BiosKeyReady() {
  if (key_waiting) return true;
  ShowScreen(ShowPurpose::kKeys);
  const std::uint16_t key = ReadInput(0);
  if (key == 0) return false;
  key_waiting = true;
  waiting_key = key;
  return true;
}

void WaitForKeyOrTime(std::uint32_t hundredths, bool key_ends_it) {
  const DWORD milliseconds = hundredths * 10;
  if (!key_ends_it) {
    Sleep(milliseconds);
    return;
  }
  if (key_waiting) return;
  ShowScreen(ShowPurpose::kKeys);
  // One wake-up for the whole wait: a key, a resize or the time ends it.
  const std::uint16_t key = ReadInput(milliseconds);
  if (key == 0) return;
  key_waiting = true;
  waiting_key = key;
}

MouseEvent LastMouseEvent() {
  return last_mouse;
}

std::uint16_t ReadShiftFlags() {
  return 0;
}

Byte ReadMachineModel() {
  return 0xFF;
}  // not AT-class: the standard read, no E0h codes

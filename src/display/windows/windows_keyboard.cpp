// The keyboard and the mouse of the Windows console: ReadConsoleInputW's events made PC key
// codes, and a wait for the input handle that ends with the first key or the time.
#include "display/key_wait/key_wait.h"
#include "display/windows/console_keys.h"
#include "display/windows/windows_state.h"

namespace {

MouseEvent last_mouse;
DWORD last_buttons;  // the buttons held at the last mouse event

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
  if (console_settings.mouse == MouseUse::kOff) return 0;
  if (action == MouseAction::kNone) return 0;
  MouseEvent mouse{action, 0, 0};
  if (ProgramScreenShown()) {
    PictureCell(event.dwMousePosition.Y, event.dwMousePosition.X, mouse.row, mouse.column);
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
      cell_screen.repaint = true;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// --- key_wait.h: the console's part ---

void ShowScreenForKeys() {
  ShowScreen(ShowPurpose::kKeys);
}

// The console's answer to one wait for input of at most milliseconds (-1: no limit): a PC key
// code, or 0 when the time passed or the window changed size.
std::uint16_t ReadPlatformInput(int milliseconds) {
  SetInputMode(InputMode::kKeys);
  const HANDLE input = ConsoleInput();
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count)) {
      FailIo("read", "console", 0, "the console's input failed");
    }
    if (count == 0) {
      DWORD left = INFINITE;
      if (milliseconds >= 0) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return 0;
        left = static_cast<DWORD>(deadline - now);
      }
      const HANDLE watch = FileWatchHandle();
      const HANDLE handles[2] = {input, watch};
      const DWORD woken =
          WaitForMultipleObjects(watch != INVALID_HANDLE_VALUE ? 2 : 1, handles, FALSE, left);
      if (woken == WAIT_TIMEOUT) return 0;
      if (woken == WAIT_OBJECT_0 + 1) {
        if (TakeFileWatchReport()) return kFileChangeKey;
        continue;
      }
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
      const std::uint16_t delivered = DeliverKey(key, cell_screen.too_small);
      if (delivered != 0) return delivered;
    } else if (cell_screen.repaint) {
      return 0;
    }
  }
}

void PauseFor(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

// --- platform.h: keyboard (the rest in key_wait.cpp) ---

MouseEvent LastMouseEvent() {
  return last_mouse;
}

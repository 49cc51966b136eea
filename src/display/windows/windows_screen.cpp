// The cell array in a console screen buffer of the program's own, shown with WriteConsoleOutputW
// in the middle of the window; the user's screen is the buffer the console had.
#include <cstdio>
#include <cstring>

#include "display/cp866.h"
#include "display/size_notice.h"
#include "display/windows/windows_state.h"

ConsoleCells console_cells;

namespace {

constexpr Byte kNoCells[kScreenBytes] = {};
constexpr WORD kBlankAttribute = 0x07;

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE user_screen = INVALID_HANDLE_VALUE;
HANDLE program_screen = INVALID_HANDLE_VALUE;
bool program_shown;
DWORD found_input_mode;
CONSOLE_CURSOR_INFO found_cursor{25, TRUE};
// The cursor as last shown: row, column (in the buffer) and whether visible; -3 = not yet.
int shown_cursor_row = -3;
int shown_cursor_column = -3;
bool shown_cursor_visible;

HANDLE OpenConsole(const wchar_t* name) {
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailIo("open", "console", 0, "no console to show the reader");
  return handle;
}

void OpenConsoles() {
  if (input != INVALID_HANDLE_VALUE) return;
  input = OpenConsole(L"CONIN$");
  user_screen = OpenConsole(L"CONOUT$");
  GetConsoleMode(input, &found_input_mode);
  GetConsoleCursorInfo(user_screen, &found_cursor);
}

void ShowCursor(int row, int column, bool visible) {
  if (row == shown_cursor_row && column == shown_cursor_column && visible == shown_cursor_visible)
    return;
  if (row >= 0)
    SetConsoleCursorPosition(program_screen,
                             COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
  CONSOLE_CURSOR_INFO cursor{found_cursor.dwSize, visible ? TRUE : FALSE};
  SetConsoleCursorInfo(program_screen, &cursor);
  shown_cursor_row = row;
  shown_cursor_column = column;
  shown_cursor_visible = visible;
}

void ClearBuffer(int rows, int columns) {
  DWORD done = 0;
  const DWORD cells = static_cast<DWORD>(rows) * static_cast<DWORD>(columns);
  FillConsoleOutputCharacterW(program_screen, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(program_screen, kBlankAttribute, cells, COORD{0, 0}, &done);
}

void ShowSizeNotice(int rows, int columns) {
  char notice[kMaxNoticeLength + 1];
  std::snprintf(notice, sizeof notice,
                "The console window must be at least 80x25; it is %dx%d. F10 or Ctrl-C quits.",
                columns, rows);
  ClearBuffer(rows, columns);
  NoticePiece pieces[kMaxNoticeLength];
  const int count = WrapNotice(notice, rows, columns, pieces);
  for (int k = 0; k < count; ++k) {
    DWORD done = 0;
    const COORD at{static_cast<SHORT>(pieces[k].column), static_cast<SHORT>(pieces[k].row)};
    WriteConsoleOutputCharacterA(program_screen, notice + pieces[k].start,
                                 static_cast<DWORD>(pieces[k].length), at, &done);
  }
  ShowCursor(-1, -1, false);
}

// The buffer is kept the window's size, so that no scroll bar shows and the window's top left
// cell is the buffer's.
void FitBufferToWindow(int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(program_screen, &info);
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (info.dwSize.X != columns || info.dwSize.Y != rows || info.srWindow.Left != 0 ||
      info.srWindow.Top != 0) {
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(program_screen, TRUE, &window);
    SetConsoleScreenBufferSize(program_screen,
                               COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
  }
}

void Paint() {
  int rows = 0;
  int columns = 0;
  FitBufferToWindow(rows, columns);
  if (rows != console_cells.window_rows || columns != console_cells.window_columns) {
    console_cells.window_rows = rows;
    console_cells.window_columns = columns;
    console_cells.repaint = true;
  }
  if (rows < kScreenRows || columns < kScreenColumns) {
    if (!console_cells.too_small || console_cells.repaint) ShowSizeNotice(rows, columns);
    console_cells.too_small = true;
    console_cells.repaint = false;
    return;
  }
  if (console_cells.too_small) console_cells.repaint = true;
  console_cells.too_small = false;
  console_cells.origin_row = (rows - kScreenRows) / 2;
  console_cells.origin_column = (columns - kScreenColumns) / 2;
  if (console_cells.repaint) ClearBuffer(rows, columns);
  if (console_cells.repaint ||
      std::memcmp(console_cells.cells, console_cells.shown, kScreenBytes) != 0) {
    static CHAR_INFO picture[kScreenRows * kScreenColumns];
    for (int k = 0; k < kScreenRows * kScreenColumns; ++k) {
      const Byte character = console_cells.cells[2 * k];
      const Byte attribute = console_cells.cells[2 * k + 1];
      const bool host = character == 0 && attribute == 0;  // a host cell shows blank
      picture[k].Char.UnicodeChar = static_cast<WCHAR>(kCp866ToUnicode[character]);
      picture[k].Attributes = host ? kBlankAttribute : attribute;
    }
    SMALL_RECT region{static_cast<SHORT>(console_cells.origin_column),
                      static_cast<SHORT>(console_cells.origin_row),
                      static_cast<SHORT>(console_cells.origin_column + kScreenColumns - 1),
                      static_cast<SHORT>(console_cells.origin_row + kScreenRows - 1)};
    WriteConsoleOutputW(program_screen, picture, COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                        &region);
    std::memcpy(console_cells.shown, console_cells.cells, kScreenBytes);
  }
  console_cells.repaint = false;
  const int row = console_cells.cursor_row;
  const int column = console_cells.cursor_column;
  if (row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns) {
    ShowCursor(console_cells.origin_row + row, console_cells.origin_column + column, true);
  } else if (console_cells.hidden_row >= 1 && console_cells.hidden_row <= kScreenRows &&
             console_cells.hidden_column >= 1 && console_cells.hidden_column <= kScreenColumns) {
    // Screen readers follow the cursor even while it is hidden.
    ShowCursor(console_cells.origin_row + console_cells.hidden_row - 1,
               console_cells.origin_column + console_cells.hidden_column - 1, false);
  } else {
    ShowCursor(shown_cursor_row, shown_cursor_column, false);
  }
}

void ShowUserScreen() {
  if (!program_shown) return;
  SetConsoleActiveScreenBuffer(user_screen);
  program_shown = false;
}

void ShowProgramScreen() {
  if (program_shown) return;
  if (program_screen == INVALID_HANDLE_VALUE) {
    program_screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (program_screen == INVALID_HANDLE_VALUE) {
      FailIo("open", "console", 0, "no screen buffer of its own could be made");
    }
  }
  SetConsoleActiveScreenBuffer(program_screen);
  program_shown = true;
  // The window may have changed size while the user's buffer showed.
  console_cells.repaint = true;
}

}  // namespace

HANDLE ConsoleInput() {
  OpenConsoles();
  return input;
}

HANDLE UserScreen() {
  OpenConsoles();
  return user_screen;
}

bool ProgramScreenShown() {
  return program_shown;
}

bool AllHostCells() {
  return std::memcmp(console_cells.cells, kNoCells, kScreenBytes) == 0;
}

void ShowScreen(ShowPurpose purpose) {
  OpenConsoles();
  if (AllHostCells()) {
    ShowUserScreen();
    return;
  }
  // Already on the user's screen: going back and forth would only flicker.
  if (purpose == ShowPurpose::kConsole && !program_shown) return;
  ShowProgramScreen();
  Paint();
  if (purpose == ShowPurpose::kConsole) ShowUserScreen();
}

void SetInputMode(InputMode mode) {
  OpenConsoles();
  DWORD wanted = found_input_mode;
  if (mode == InputMode::kKeys) {
    // Ctrl+C stays the console's, for the control handler; quick edit (selecting with the
    // mouse) is switched off while the reader takes the mouse.
    wanted =
        ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
        (console_settings.mouse ? ENABLE_MOUSE_INPUT
                                : found_input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE));
  } else if (mode == InputMode::kLines) {
    wanted = found_input_mode | ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  }
  SetConsoleMode(input, wanted);
}

void RestoreConsole() {
  if (input == INVALID_HANDLE_VALUE) return;
  SetConsoleMode(input, found_input_mode);
  SetConsoleActiveScreenBuffer(user_screen);
  program_shown = false;
}

// --- platform.h: screen ---

AdapterInfo QueryAdapter() {
  return AdapterInfo{0x20, 0x60};
}  // an active EGA: nothing waits

Byte* VideoMemory(std::uint16_t /*segment*/) {
  return console_cells.cells;
}

void WaitForRetrace() {}

void SetVideoSignal(Byte /*mode*/) {}

void SetCursorPosition(int row, int column) {
  console_cells.cursor_row = row;
  console_cells.cursor_column = column;
}

void SetHiddenCursorPlace(int row, int column) {
  console_cells.hidden_row = row;
  console_cells.hidden_column = column;
}

// The cell screen's window in a console screen buffer of the program's own, drawn with
// WriteConsoleOutputW; the user's screen is the buffer the console had.
#include "display/cp866.h"
#include "display/windows/windows_state.h"

namespace {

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
  cell_screen.repaint = true;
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

void ShowScreen(ShowPurpose purpose) {
  OpenConsoles();
  if (AllHostCells()) {
    ShowUserScreen();
    return;
  }
  // Already on the user's screen: going back and forth would only flicker.
  if (purpose == ShowPurpose::kConsole && !program_shown) return;
  ShowProgramScreen();
  PaintCells();
  if (purpose == ShowPurpose::kConsole) ShowUserScreen();
}

void SetInputMode(InputMode mode) {
  OpenConsoles();
  DWORD wanted = found_input_mode;
  if (mode == InputMode::kKeys) {
    // Ctrl+C stays the console's, for the control handler; quick edit (selecting with the
    // mouse) is switched off while the reader takes the mouse.
    wanted = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
             (console_settings.mouse != MouseUse::kOff
                  ? ENABLE_MOUSE_INPUT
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

// --- cell_screen.h: the console's part ---

const char kWindowName[] = "console window";

// The buffer is kept the window's size, so that no scroll bar shows and the window's top left
// cell is the buffer's.
void ReadWindowSize(int& rows, int& columns) {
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

void ClearWindowCells() {
  DWORD done = 0;
  const DWORD cells =
      static_cast<DWORD>(cell_screen.window_rows) * static_cast<DWORD>(cell_screen.window_columns);
  FillConsoleOutputCharacterW(program_screen, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(program_screen, kBlankAttribute, cells, COORD{0, 0}, &done);
}

void ShowNotice(const char* notice, const NoticePiece* pieces, int count) {
  ClearWindowCells();
  for (int k = 0; k < count; ++k) {
    DWORD done = 0;
    const COORD at{static_cast<SHORT>(pieces[k].column), static_cast<SHORT>(pieces[k].row)};
    WriteConsoleOutputCharacterA(program_screen, notice + pieces[k].start,
                                 static_cast<DWORD>(pieces[k].length), at, &done);
  }
  ShowCursor(-1, -1, false);
}

void PaintCellRow(int row, int first, int last) {
  CHAR_INFO line[kScreenColumns];
  const int count = last - first + 1;
  const Byte* cell = cell_screen.cells + (row * kScreenColumns + first) * 2;
  for (int k = 0; k < count; ++k, cell += 2) {
    const bool host = cell[0] == 0 && cell[1] == 0;  // a host cell shows blank
    line[k].Char.UnicodeChar = static_cast<WCHAR>(kCp866ToUnicode[cell[0]]);
    line[k].Attributes = host ? kBlankAttribute : cell[1];
  }
  const auto top = static_cast<SHORT>(cell_screen.origin_row + row);
  const auto left = static_cast<SHORT>(cell_screen.origin_column + first);
  SMALL_RECT region{left, top, static_cast<SHORT>(left + count - 1), top};
  WriteConsoleOutputW(program_screen, line, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0},
                      &region);
}

void PlaceCursor(CursorState state, int row, int column) {
  if (state == CursorState::kHidden) {
    ShowCursor(shown_cursor_row, shown_cursor_column, false);
  } else {
    ShowCursor(row, column, state == CursorState::kShown);
  }
}

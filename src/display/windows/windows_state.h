// What the parts of the Windows console platform share: the cell array and what the program's
// screen buffer shows of it, the two screen buffers (the program's and the user's own, the one
// the console had), and the console's modes.
#pragma once

#include "display/platform.h"
#include "base/windows_api.h"

// --- windows_screen.cpp: the cell array in the program's screen buffer ---

struct ConsoleCells {
  Byte cells[kScreenBytes];  // the video memory; all 00h: host cells
  Byte shown[kScreenBytes];  // what the program's buffer holds of them
  bool repaint;              // everything must be drawn again
  bool too_small;            // the size notice is shown instead of the cells
  int cursor_row;            // 0-based, as last set
  int cursor_column;
  int hidden_row;  // where a hidden cursor stands, 1-based; 0 = wherever drawing left it
  int hidden_column;
  int window_rows;  // the console window as last painted
  int window_columns;
  int origin_row;  // where the picture's top left cell stands in the buffer, 0-based
  int origin_column;
};
extern ConsoleCells console_cells;

extern PlatformSettings console_settings;  // as the command line set them

// Whether every cell is a host cell, so that the user's own screen is to be shown.
bool AllHostCells();

// Whether the program's screen buffer is the one the console shows.
bool ProgramScreenShown();

// The console's input and the user's screen buffer (CONIN$ and CONOUT$ as found), opened on
// the first call; without a console the program ends with "ovrin: open console: ...".
HANDLE ConsoleInput();
HANDLE UserScreen();

// Why the screen is brought up to date; it decides which buffer is shown afterwards.
enum class ShowPurpose {
  kKeys,     // a key wait follows
  kTone,     // the bell follows
  kConsole,  // console input or output follows, on the user's screen buffer
  kEnd,      // the program ends
};

// Copies the cell array to the program's buffer and shows it, or shows the user's buffer when
// every cell is a host cell.
void ShowScreen(ShowPurpose purpose);

// How the console's input is read: key events (and the mouse's, if taken), or lines as the
// console edits them, or as the program found it.
enum class InputMode { kKeys, kLines, kAsFound };
void SetInputMode(InputMode mode);

// Gives the console back as the program found it: the user's buffer shown, the input's modes.
// Called from the control handler's thread too, so it only makes console calls.
void RestoreConsole();

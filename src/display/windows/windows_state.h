// What the parts of the Windows console platform share: the cell screen (display/cell_screen/,
// its window given by windows_screen.cpp in the program's screen buffer), the two screen buffers
// (the program's and the user's own, the one the console had), and the console's modes.
#pragma once

#include "base/windows_api.h"
#include "display/cell_screen/cell_screen.h"
#include "display/platform.h"

// --- windows_screen.cpp: the cell screen in the program's screen buffer ---

extern PlatformSettings console_settings;  // as the command line set them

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

// --- windows_file_watch.cpp ---

// The change notification that is signalled when the watched file may have changed, or
// INVALID_HANDLE_VALUE while nothing is watched.
HANDLE FileWatchHandle();

// Takes what the notification reported, and waits for the next: whether the watched file
// changed.
bool TakeFileWatchReport();

// What the parts of the terminal platform share: the cell screen (display/cell_screen/, its
// window given by terminal_paint.cpp), the terminal's modes between full-screen mode and the user's
// own screen, and the steps of starting and ending curses.
#pragma once

#include <csignal>

#include "display/cell_screen/cell_screen.h"
#include "display/platform.h"

// --- terminal_modes.cpp ---

extern PlatformSettings terminal_settings;  // as the command line set them

// Whether the reader takes the mouse's reports: as the command line says, and by default except
// inside GNU screen (STY set, or a screen TERM outside tmux), where a lone ESC would wait for the
// next key while screen looks for a report behind it.
bool TakesMouse();

enum class TerminalMode {
  kShell,     // the normal screen in the shell's modes (curses not entered, or left)
  kHostKeys,  // the normal screen, but keys are read raw and without echo
  kFullScreen,
};

// The controlling terminal's descriptor (/dev/tty, whatever descriptors 0 to 2 are), opened on
// the first call; without one the program ends with "ovrin: open terminal: <reason>".
int TerminalDescriptor();

// After a wait for keys that gave none: ends the program ("ovrin: read terminal: ...", status 1)
// when the terminal has hung up or failed, since no key can come any more.
void CheckTerminalInput();

// The mode now; async-signal-safe.
TerminalMode Mode();

// Notes that the terminal is back in the shell's modes; async-signal-safe.
void MarkShellMode();

// Why the screen is brought up to date; it decides the terminal's modes afterwards.
enum class ShowPurpose {
  kKeys,     // a key wait follows: keys are read without echo even on the user's own screen
  kTone,     // the bell follows
  kConsole,  // console input or output follows, on the normal screen in the shell's modes
  kEnd,      // the program ends
};

// Copies the cell array to the terminal (or shows the user's own screen when every cell is a
// host cell) and sets the terminal's modes for what follows.
void ShowScreen(ShowPurpose purpose);

// Leaves the terminal as the program found it: normal screen, shell modes, cursor visible.
void RestoreTerminal();

// --- terminal_signals.cpp ---

// Installs the handlers of SIGTERM, SIGHUP, SIGINT and SIGQUIT once, before the terminal is
// touched, and ignores SIGPIPE and SIGXFSZ, so that a failed write is reported as one.
void InstallEndSignals();

// Keeps the modes of the terminal (a descriptor) as found, before curses changes them; a signal
// puts them back there.
void SaveShellModes(int terminal);

// Notes that the shell's modes are changed for reading a console line (true) or back (false), so
// that a signal meanwhile puts them back too; async-signal-safe.
void MarkConsoleLineModes(bool changed);

// Prepares, once curses has read the terminal entry, what a signal handler writes to give the
// terminal back.
void PrepareEndRestore();

// --- terminal_keyboard.cpp ---

// Before curses starts: resizes are taken by a signal handler of the reader's, which ends a
// wait for keys, and the terminal is read as many bytes at a time as have come (except on the
// Linux console, where curses reads, for the mouse of gpm).
void WatchResizes();

// Takes the key sequences of the terminal entry over from curses, which from then on gives
// the raw bytes (and the mouse's events, if the mouse is taken); call after
// keypad(stdscr, TRUE).
void StartKeyboard();

// Before the terminal's own screen comes back: where the last mouse report was a button's press,
// waits a moment for its release and takes it, so that it is not left in the input for the shell
// or the command after the reader. Nothing else is read.
void TakeMouseRelease();

// --- terminal_process.cpp ---

// ConsoleReadLine on a terminal (a descriptor open for reading and writing); at the end of input
// it writes a line end there, since the terminal echoed none.
int ReadConsoleLine(int terminal, Byte* buffer, int capacity);

// --- terminal_file_watch.cpp ---

// Whether WatchFile watches a file.
bool FileWatched();

// The descriptor that becomes readable when the watched file may have changed, or -1 where
// there is none (nothing watched, or a system that must look at the file's status instead).
int FileWatchDescriptor();

// Takes what the watch has reported since: whether the watched file changed. Never blocks.
bool TakeFileWatchReport();

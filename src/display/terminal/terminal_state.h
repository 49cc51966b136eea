// What the parts of the terminal platform share: the terminal's state between full-screen mode
// and the user's own screen, and bringing it up to date.
#pragma once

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

// Installs the handlers of SIGTERM, SIGHUP and SIGINT once, before the terminal is touched.
void InstallEndSignals();

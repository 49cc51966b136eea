// The start of the program and its one regular end.
#pragma once

#include "control/program_state.h"

// Runs the start-up up to the command loop: state, program directory, the user's screen saved
// and the opening screen shown, the database opened (or the error box and the end), the
// directory read, the title length found.
void StartUp(ProgramState& state);

// The same on the database file named (any path, kept as given for the error reports), or on the
// default one when file is null. A file that cannot be opened or would not show ends the
// program before anything is shown: "ovrin: open <file>: <reason>", exit status 1.
void StartUp(ProgramState& state, const char* file);

// Puts the user's screen back, writes "Return code 007" and ends with exit status 7.
[[noreturn]] void LeaveProgram();

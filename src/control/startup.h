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

// What the command line asks of the start beyond naming the database.
struct StartRequest {
  const char* file;   // the database named, or null for the default one
  const char* topic;  // the subsection to open at (control/topic.h), or null
  bool resume;        // without a TOPIC, open where the last run on the database ended
  bool keep_places;   // read and write the state file (state/state_file.h)
  bool follow_file;   // show the file anew whenever it is rebuilt (with a file named)
};

// The same, and then the run begins at the TOPIC: the command loop shows it as if it had been
// followed from subsection 1, or the index filtered by it when several titles hold it. The
// database is then opened before anything is shown, the default one too, and a TOPIC that names
// no subsection with text ends the program there: "ovrin: open <file>: <reason>", status 1.
// With resume it begins, as after a TOPIC, at the last place of the state file, if that still
// has text.
void StartUp(ProgramState& state, const StartRequest& request);

// Puts the user's screen back, writes "Return code 007" and ends with exit status 7.
[[noreturn]] void LeaveProgram();

// Screen scenarios: a database and a key script in, the 25 rows of text and attributes out,
// compared with a readable file kept beside the test. Run a test with
// OVRIN_REGENERATE_SCENARIOS=1 to write the files anew after a deliberate change.
#pragma once

#include <string>

#include "control/program_state.h"
#include "control/startup.h"
#include "database/database_writer.h"
#include "support/scratch_directory.h"

// A fresh reader: the in-memory platform reset, the search patterns and their history as at the
// start of a run.
void ResetReader();

// Writes database as zor.#h# into a fresh scratch directory and makes it the program's
// directory. Keep the directory returned while the reader runs; it goes with the record.
[[nodiscard]] ScratchDirectory InstallDatabase(const WriterDatabase& database);

// Runs the reader (start-up, command loop) until it ends or the key script runs out.
// Returns its exit status, or -1 when the script ran out.
int RunReader(ProgramState& state);

// The same, started as the command line asks (a file, a TOPIC, the state file, following).
int RunReader(ProgramState& state, const StartRequest& request);

// The screen as text: 25 rows of characters, then 25 rows of attribute runs.
std::string ScreenDump(const Byte* cells);

// Compares the screen with directory/name.screen; on a difference the message names the rows.
// An empty string means they agree.
std::string CompareScreen(const std::string& directory, const std::string& name, const Byte* cells);

// A line whose references are given by their text: each (target, text) is found in the line
// after the previous one.
struct RefText {
  int target;
  std::string text;
};
WriterLine TextLineWith(const std::string& utf8, const std::vector<RefText>& references = {});

// A subsection of count plain lines "Строка k", with the references given placed on the lines
// named (line, target, text): the text is appended to that line.
struct LineRef {
  int line;
  int target;
  std::string text;
};
WriterSubsection NumberedSubsection(int number, const std::string& title, int count,
                                    const std::vector<LineRef>& references = {});

// What view needs of the system: a temporary database, and the reader run on it and waited for.
// POSIX in view_process.cpp, Windows in view_process_windows.cpp.
#pragma once

#include <ostream>
#include <string>

// Makes an empty new file for the temporary database ($TMPDIR, else /tmp; on Windows the
// directory GetTempPath names), its name ending in .#h#. On failure returns false with the
// name tried and the reason.
bool MakeTemporaryDatabase(std::string& name, std::string& reason);

// Removes the temporary database.
void RemoveTemporaryDatabase(const std::string& name);

// The reader beside this program, or the bare name for a search of PATH.
std::string ReaderProgram();

// Runs reader on the database (at topic, a TOPIC of ovrin, when it is not empty) and waits for
// it, the keys that end a foreground job left to the reader; the reader keeps no places of the
// temporary database (OVRIN_NO_STATE). Returns the reader's exit status (128 + the signal that
// ended it), or kExitUsage with the reason on err when it could not be run.
int RunReader(const std::string& reader, const std::string& database, const std::string& topic,
              std::ostream& err);

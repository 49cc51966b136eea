// What view needs of the system: a temporary database, and the reader run on it and waited for.
// POSIX in view_process.cpp, Windows in view_process_windows.cpp.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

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
//
// With a watch, the sources' directories are watched meanwhile: each save of a source (written,
// or a file renamed onto its name, as editors save) has rebuild run once the saves have stopped
// for a moment, and the line it returns goes to the reader as its notice (OVRIN_NOTICES).
struct SourceWatch {
  std::vector<std::string> sources;
  // Builds the database anew (written only when the build goes well): "" then, else the notice.
  std::function<std::string()> rebuild;
};
int RunReader(const std::string& reader, const std::string& database, const std::string& topic,
              std::ostream& err, const SourceWatch* watch = nullptr);

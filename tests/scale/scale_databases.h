// Help databases at the limits of the file format, as hostile as it lets them be: one stream of
// 60 MB that every entry names, 4096 full subsections, lines of every length, streams that run
// to record 32767, entries that begin anywhere inside one long stream. For the tests that bound
// the memory of every ovrin-db command and the reader's text search, and for bench/run; written
// byte by byte, since the writer refuses most of them. Like the writer, this allocates freely.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct ScaleDatabase {
  const char* name;  // as ovrin-scale-db takes it
  const char* what;
  std::string (*bytes)();  // the whole file, 60 MB or so
  // Words (UTF-8): one the file does not hold at all; one it holds only where the reader shows
  // none of it (past column 78, past line 218, in a reference's bytes), so that a search must
  // read the streams to tell; one the text of some subsections holds.
  const char* absent;
  const char* hidden;
  const char* present;
};

// Its name, for the names of parameterised tests.
inline void PrintTo(const ScaleDatabase& database, std::ostream* out) {
  *out << database.name;
}

// Every one, in a fixed order; the same bytes on every machine and every run.
const std::vector<ScaleDatabase>& ScaleDatabases();

// The one named name; null if there is none.
const ScaleDatabase* FindScaleDatabase(const std::string& name);

// A database's name as a test name takes it ('-' is not allowed there).
std::string ScaleTestName(const ScaleDatabase& database);

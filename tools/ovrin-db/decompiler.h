// A database back to the source format, from what the reader shows of it.
#pragma once

#include <ostream>
#include <string>

#include "ovrin-db/diagnostics.h"

// Writes database file as one source (UTF-8) whose build shows every subsection the reader can
// show exactly as the reader shows it now: title, lines, references, additional block. Each
// subsection is decoded with the reader's own routines. A subsection the reader cannot show is
// written without text, with a warning giving the reason. Returns the exit status: 0, or with
// errors in problems 1 if the file is no database at all, 2 if it cannot be read.
int DecompileDatabaseFile(const std::string& file, std::ostream& source, DiagnosticList& problems);
// The same into a string.
int DecompileDatabaseFile(const std::string& file, std::string& source, DiagnosticList& problems);

// The name decompiled subsection number gets: main for 1, sN for the others.
std::string GeneratedName(int number);

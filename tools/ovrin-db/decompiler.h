// A scanned database back to the source format.
#pragma once

#include <string>

#include "ovrin-db/database_scan.h"
#include "ovrin-db/diagnostics.h"

// Writes database as one source (UTF-8). Returns false, with the reasons in problems, if some
// part cannot be written in the source format (a reference target beyond 4096, overlapping
// references, a reference past column 78).
bool DecompileDatabase(const std::string& file, const ScannedDatabase& database,
                       std::string& source, DiagnosticList& problems);

// The name decompiled subsection number gets: main for 1, sN for the others.
std::string GeneratedName(int number);

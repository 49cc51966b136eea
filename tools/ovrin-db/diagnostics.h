// Compiler-style problem reports of ovrin-db: "file:line:col: error: message" for sources,
// "file: subsection N: warning: message" for databases.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// A file name as the places in it hold it: the name kept once for the whole run, however many
// places there are (a place for every line and reference of a source), and copied as a pointer.
class PlaceFile {
 public:
  PlaceFile();
  PlaceFile(const std::string& name);                            // NOLINT: a name is a place's file
  PlaceFile(const char* name) : PlaceFile(std::string(name)) {}  // NOLINT
  operator const std::string&() const { return *name_; }         // NOLINT
  const std::string& name() const { return *name_; }
  bool empty() const { return name_->empty(); }

 private:
  const std::string* name_;
};

// A place in a source file; line and column are 1-based, column in characters. order is the
// file's position on the command line, so reports can be sorted by file.
struct SourcePlace {
  PlaceFile file;
  int order = 0;
  int line = 0;
  int column = 0;
};

// A note adds to the error or warning before it (a way out, the likely cause).
enum class Severity { kWarning, kError, kNote };

// An edit that puts a source report right, on the report's line: the characters from column
// (1-based) to before column + length replaced by text. None while length is negative.
struct SourceFix {
  int column = 0;
  int length = -1;
  std::string text;
};

struct Diagnostic {
  SourcePlace place;
  Severity severity = Severity::kError;
  std::string message;
  int subsection = 0;  // for a database: the subsection concerned, 0 = the file as a whole
  int length = 0;      // the characters the report is about from place.column; 0 = not known
  SourceFix fix;       // for an editor to offer
};

using DiagnosticList = std::vector<Diagnostic>;

// Adds an error or a warning at a source place.
void ReportAt(DiagnosticList& list, const SourcePlace& place, const std::string& message,
              Severity severity = Severity::kError);

// Gives the last report the characters it is about, and an edit that puts it right when
// fix_length is not negative (see SourceFix).
void MarkLastReport(DiagnosticList& list, int length, int fix_column = 0, int fix_length = -1,
                    const std::string& fix_text = "");

// Adds a report on database file: on its subsection, or on the file as a whole for 0.
void ReportInDatabase(DiagnosticList& list, const std::string& file, int subsection,
                      Severity severity, const std::string& message);

// Sorts source reports by file, line and column, keeping the order of reports at one place.
void SortByPlace(DiagnosticList& list);

// One report as a line: "file:line:col: error: message" (line and column left out when 0),
// or "file: subsection N: error: message" for a database report. Characters that would not
// print (control characters from a source's names and lines) are written as escapes.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

// Writes every report, one a line.
void PrintDiagnostics(const DiagnosticList& list, std::ostream& out);

// Whether any report is an error.
bool HasErrors(const DiagnosticList& list);

// Whether any report is a warning.
bool HasWarnings(const DiagnosticList& list);

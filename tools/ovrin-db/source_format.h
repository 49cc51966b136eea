// The help source format (.ovh): parsing UTF-8 sources into named subsections, then numbering
// them, resolving references and checking the database's limits, into what the writer takes.
// The parsing is in source_parse.cpp, the compiling in source_compile.cpp, check's warnings in
// source_warnings.cpp.
#pragma once

#include <string>
#include <vector>

#include "database/database_writer.h"
#include "ovrin-db/diagnostics.h"
#include "ovrin-db/text_codes.h"

// A reference as written: to a name, or to a number (#N, or #!N stored as it stands).
inline constexpr int kNoStatedLength = -1000;
struct SourceLink {
  std::string name;  // empty for a numeric target
  int number = -1;   // the numeric target, or after resolving the named one's number
  int column = 1;    // of the chain's first character in the stored line
  int length = 0;
  int stated_length = kNoStatedLength;  // "=L" after the target, replacing the text's length
  SourcePlace place;                    // of the '['
  SourcePlace name_place;
};

struct SourceLine {
  std::string text;  // code page 866, trimmed as stored
  bool centred = false;
  bool block = false;
  std::vector<SourceLink> links;
  SourcePlace place;
  std::vector<int> columns;  // the source column of each byte of text, with keep_columns
};

struct SourceSubsection {
  std::string name;  // may be empty for "@empty #N"
  int pinned = 0;    // the number asked for, 0 = any
  bool has_text = true;
  std::string title;               // code page 866
  std::vector<int> title_columns;  // the source column of each byte of title, with keep_columns
  std::vector<SourceLine> lines;
  SourcePlace place;
  int number = 0;  // after numbering
};

struct SourceDatabase {
  std::string title;  // code page 866
  bool has_title = false;
  SourcePlace title_place;
  std::vector<SourceSubsection> subsections;  // in the order declared
  std::vector<std::string> files;             // the files parsed, in order
};

// How the parser treats the source's text.
struct SourceOptions {
  // Characters that cannot be stored but have a usual replacement (ё → е, — → -, « » → ")
  // are replaced, with a warning each, instead of being errors.
  bool replace_unstorable = false;
  // Parsing stops adding to a list that holds this many reports (one error says so), and
  // compiling stops reporting; 0: no limit. Bounds what a hostile text costs a server.
  std::size_t max_reports = 0;
  // SourceLine::columns and SourceSubsection::title_columns are kept, for telling where in the
  // source a stored character came from.
  bool keep_columns = false;
};

// One source given as its text, as an editor holds it.
struct SourceText {
  std::string file;                   // the name it is reported under
  const std::string* text = nullptr;  // UTF-8, not owned; null for a file that was not read
  std::string reason;                 // why it was not
};

// Parses one source file's text (UTF-8) and adds its subsections to database. Problems go to
// diagnostics, with places in file. A text that is not UTF-8 is one error, and nothing of it is
// parsed: then returns false, as when the reports reached options.max_reports.
bool ParseSource(const std::string& file, int order, const std::string& text,
                 SourceDatabase& database, DiagnosticList& diagnostics,
                 const SourceOptions& options = {});

// What ParseTextLine keeps from one call to the next, so that a run of lines allocates little.
struct TextLineRoom {
  SourceDatabase database;
  std::vector<DecodedCharacter> decoded;
  std::vector<int> columns;
};

// Parses one line of a source (UTF-8, without its line end) as ParseSource parses it inside a
// subsection's text, into line as build stores it (an empty line as the blank line it is once
// text follows). Problems go to diagnostics. Returns false if it is no line of text: a comment, a
// directive other than @text and @centre, or not UTF-8.
bool ParseTextLine(const std::string& text, SourceLine& line, DiagnosticList& diagnostics,
                   TextLineRoom& room);

// Numbers the subsections, resolves references and checks the limits of the format; fills out
// (subsections in number order) when no error was found.
// Past max_reports reports (0: no limit) no unknown name is reported. With move_lines the lines'
// texts are moved into out, not copied, and database is left without them.
void CompileDatabase(SourceDatabase& database, WriterDatabase& out, DiagnosticList& diagnostics,
                     std::size_t max_reports = 0, bool move_lines = false);

// Reads, parses and compiles source files; unreadable files are reported too. Returns whether
// out was filled (no errors). parsed, if given, receives the numbered subsections.
bool CompileSourceFiles(const std::vector<std::string>& files, WriterDatabase& out,
                        DiagnosticList& diagnostics, SourceDatabase* parsed = nullptr,
                        const SourceOptions& options = {});

// Reads source files for CompileSourceTexts: texts receives their bytes, one per file.
std::vector<SourceText> ReadSources(const std::vector<std::string>& files,
                                    std::vector<std::string>& texts);

// CompileSourceFiles on sources already read: each one's position in the list is its order;
// the sources that were not read are reported, the others parsed, and all compiled when every
// one was read and parsed. Reports sorted by place.
bool CompileSourceTexts(const std::vector<SourceText>& sources, WriterDatabase& out,
                        DiagnosticList& diagnostics, SourceDatabase* parsed = nullptr,
                        const SourceOptions& options = {});

// What check reports on sources: CompileSourceTexts' reports and, for sources that compile,
// WarnAboutSources' warnings, sorted by place. parsed, if given, receives the subsections.
void CheckSourceTexts(const std::vector<SourceText>& sources, DiagnosticList& diagnostics,
                      SourceDatabase* parsed = nullptr, const SourceOptions& options = {});

// Warnings for numbered sources: references to subsections without text or to numbers no
// subsection has, and subsections unreachable from subsection 1.
// Past max_reports reports (0: no limit) no more are added.
void WarnAboutSources(const SourceDatabase& database, DiagnosticList& diagnostics,
                      std::size_t max_reports = 0);

// Whether a name can be used for a subsection: not empty, no blanks, none of # : [ ] ( ).
bool IsValidName(const std::string& name);

// The language server's view of the author's sources: the documents the editor holds, the
// sets of sources that make one database each, and every set checked as check checks it, with
// places translated between the tool's (line, column in characters) and the editor's (line
// and character from 0, in the encoding agreed on).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ovrin-db/source_format.h"

// The file, beside the sources, that names them in their order, one a line (# comments), and
// may hold the line --replace-unstorable; without it a folder's *.ovh make one database, in
// the order of their names.
inline constexpr char kProjectFileName[] = "ovrin.sources";

// The reports a set of sources may give before its checking stops, and those sent for a file.
inline constexpr std::size_t kMaxSetReports = 5000;
inline constexpr std::size_t kMaxFileReports = 1000;

// How the editor counts the characters of a line.
enum class PositionEncoding { kUtf16, kUtf8, kUtf32 };

struct OpenDocument {
  std::string uri;  // as the editor names it
  std::string text;
  bool too_large = false;  // past kMaxSourceBytes: its text is dropped until it is sent whole
};

// A source read from disk, kept while its size and time stay the same.
struct DiskSource {
  std::string text;
  bool read = false;
  std::string reason;    // why it was not
  long long stamp = -1;  // the time it was written, as the file system counts
  long long size = -1;
};

struct CheckedFile {
  std::string path;
  std::string uri;
  const std::string* text = nullptr;     // null for a file that was not read
  std::vector<std::size_t> line_starts;  // byte offsets in text of lines 1, 2, ...
  int project_line = 0;                  // the line of the project file that names it, 0 for none
  // Per line (index line - 1): the subsection and the line of it that the line is, or -1.
  std::vector<std::pair<int, int>> text_lines;
  std::vector<int> declares;  // per line: the subsection declared there, or -1
};

struct CheckedSet {
  std::string key;      // the project file's path, or the folder's, or a lone file's
  std::string project;  // the project file, if the set has one
  std::string project_uri;
  std::vector<CheckedFile> files;  // in order: a SourcePlace's order indexes them
  SourceOptions options;
  SourceDatabase database;
  DiagnosticList diagnostics;
};

struct Workspace {
  std::string root;      // the folder the editor opened, or empty
  bool use_disk = true;  // false: only the documents the editor holds, as one set
  PositionEncoding encoding = PositionEncoding::kUtf16;
  std::map<std::string, OpenDocument> documents;  // by path
  std::map<std::string, DiskSource> disk;         // by path
  std::vector<CheckedSet> sets;
  bool changed = true;   // documents changed since the sets were checked
  bool checked = false;  // the sets were checked since their diagnostics were sent
  std::map<std::string, std::string> published;  // per URI: the diagnostics sent last, as JSON
};

// A file name from a file: URI, made absolute and normal; empty for another scheme.
std::string PathFromUri(const std::string& uri);
// The file: URI of a path.
std::string UriFromPath(const std::string& path);

// Finds the sets of the open documents again and checks every set when anything they hold
// changed, in the editor or on disk. Returns whether it checked.
bool CheckWorkspace(Workspace& workspace);

// A place in a checked set: the file, and the tool's line and column (in characters, composed
// as the parser composes them), both from 1.
struct SourceSpot {
  const CheckedSet* set = nullptr;
  int file = 0;
  int line = 0;
  int column = 0;
};

// The place of the editor's position in a document of a checked set; false if none holds it.
bool FindSpot(const Workspace& workspace, const std::string& uri, int line, int character,
              SourceSpot& spot);

// The line's text (UTF-8, without its line end), empty past the end.
std::string LineText(const CheckedFile& file, int line);

// Translates columns of a file's lines into the editor's characters, walking a line once for
// columns asked in increasing order (a column before the last one asked starts it again).
struct ColumnCounter {
  const CheckedFile* file = nullptr;
  PositionEncoding encoding = PositionEncoding::kUtf16;
  int line = 0;
  std::string text;      // of line
  std::size_t byte = 0;  // of the character at column
  int column = 1;
  int units = 0;  // the editor's units before byte
};

// The editor's character for a column of a line (a column past the end: the end).
int CharacterOf(ColumnCounter& counter, int line, int column);
int CharacterOf(const CheckedFile& file, int line, int column, PositionEncoding encoding);

// The subcommands of ovrin-db; each takes the arguments after its name, writes its results to
// out and its reports to err, and returns the exit status. A new one is declared here and given
// its row in the table of commands in tool.cpp, which dispatches and writes the general help.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ovrin-db/source_format.h"
#include "ovrin-db/tool_files.h"

using Arguments = std::vector<std::string>;

// build -o FILE SOURCE...: compiles help sources into a database.
int RunBuild(const Arguments& args, std::ostream& out, std::ostream& err);

// Compiles sources into a database's bytes, reporting problems on err as build does; returns 0
// or the exit status. parsed, if given, receives the numbered subsections.
int CompileDatabaseBytes(const char* command, const std::vector<std::string>& sources,
                         const SourceOptions& options, std::string& bytes, std::ostream& err,
                         SourceDatabase* parsed = nullptr);

// dump [-o FILE] FILE [N...]: the header, the directory and the decoded subsections, as text.
int RunDump(const Arguments& args, std::ostream& out, std::ostream& err);

// check [-Werror] FILE|SOURCE...: warnings and errors for a database or for sources.
int RunCheck(const Arguments& args, std::ostream& out, std::ostream& err);

// decompile FILE -o SOURCE: a database back to source.
int RunDecompile(const Arguments& args, std::ostream& out, std::ostream& err);

// export-html FILE -o DIR: the database as HTML pages drawn like the reader's screen.
int RunExportHtml(const Arguments& args, std::ostream& out, std::ostream& err);

// search [-i] [-c] FILE PATTERN: every match of a text in the subsections, as grep lists them.
int RunSearch(const Arguments& args, std::ostream& out, std::ostream& err);

// refs FILE TARGET: every reference to subsection TARGET.
int RunRefs(const Arguments& args, std::ostream& out, std::ostream& err);

// names SOURCE...|DATABASE: every subsection's number, name, place and title, for scripts.
int RunNames(const Arguments& args, std::ostream& out, std::ostream& err);

// view SOURCE...: builds the sources into a temporary database and runs the reader on it.
int RunView(const Arguments& args, std::ostream& out, std::ostream& err);

// lsp: a Language Server Protocol server for help sources on standard input and output.
int RunLsp(const Arguments& args, std::ostream& out, std::ostream& err);

// The whole tool: args[0] is a subcommand, or --help, --version or --list-commands (the
// command names one a line, left out of the help).
int RunTool(const Arguments& args, std::ostream& out, std::ostream& err);

// Exit statuses shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the input has errors (or warnings, with -Werror)
inline constexpr int kExitUsage = 2;   // the command line was wrong, or a file could not be
                                       // read or written

// The report of an output that could not be written: "ovrin-db: write FILE: REASON".
void ReportWriteFailure(const std::string& file, const std::string& reason, std::ostream& err);

// Refuses (on err, returning true) an output that is one of the inputs, "-" standing for
// standard output and standard input (WritesOver).
bool OutputIsAnInput(const char* command, const std::string& output,
                     const std::vector<std::string>& inputs, std::ostream& err,
                     LinkAtOutput links = LinkAtOutput::kFollowed);

// Writes bytes to out when output is "-", else as the whole file output (WriteWholeFile); a
// file that could not be written is reported on err. Returns kExitOk, else kExitUsage.
int WriteOutput(const std::string& output, const std::string& bytes, std::ostream& out,
                std::ostream& err);

// The subcommands of ovrin-db; each takes the arguments after its name, writes its results to
// out and its reports to err, and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

// build SOURCE... -o FILE: compiles help sources into a database.
int RunBuild(const Arguments& args, std::ostream& out, std::ostream& err);

// dump FILE [N...]: the header, the directory and the decoded subsections, as text.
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

// The whole tool: args[0] is the subcommand.
int RunTool(const Arguments& args, std::ostream& out, std::ostream& err);

// Exit statuses shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the input had errors, or the output could not be made
inline constexpr int kExitUsage = 2;   // the command line was wrong

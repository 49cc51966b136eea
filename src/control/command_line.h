// The reader's command line: ovrin [OPTION]... [FILE [TOPIC]]. Read before anything else happens,
// so that --help, --version and a wrong command line never need the terminal.
#pragma once

#include <cstdio>

#include "display/platform.h"

enum class CommandLineAction {
  kRead,        // start the reader
  kHelp,        // --help
  kVersion,     // --version
  kListTitles,  // --list-titles, for the completion of TOPIC: not in the help
  kUsageError,  // an unknown option, an option with an argument it does not take or without one
                // it needs, or more operands than FILE and TOPIC
};

struct CommandLine {
  CommandLineAction action;
  PlatformSettings settings;
  const char* file;   // the database named, one of argv's own strings; null for the default
  const char* topic;  // where to open (after FILE, or --at), one of argv's strings; or null
  bool resume;        // --resume: where the last run on the database ended
  bool no_state;      // --no-state: no state file read or written
  bool no_reload;     // --no-reload: FILE is not shown anew when it is rebuilt
};

// Parses argv with getopt_long ("--" ends the options). getopt's own complaint about a wrong
// option goes to standard error; argv may be permuted. Can be called again for a new argv.
CommandLine ParseCommandLine(int argc, char** argv);

// The texts of --help, --version and a usage error.
void WriteHelp(std::FILE* out);
void WriteVersion(std::FILE* out);
void WriteUsage(std::FILE* out);

// For the actions that end at once (help, version, the titles, usage error): writes what they
// write and returns the exit status (0, or 2 for a usage error; 1 if standard output cannot be
// written, or for the titles, if the file is no database).
int RunCommandLineAction(const CommandLine& line);

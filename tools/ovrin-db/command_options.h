// The command line of one ovrin-db command, read with getopt_long: -oFILE, -o FILE,
// --output=FILE, --output FILE, options after operands, and -- to end the options.
#pragma once

#include <getopt.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ovrin-db/commands.h"

struct ParsedOptions {
  std::vector<std::pair<int, std::string>> options;  // getopt's code and the argument, in order
  std::vector<std::string> operands;
};

// Reads args of command ("build", ...) with getopt_long's short and long options; a wrong
// option is reported on err ("ovrin-db build: ...") and false returned.
bool ParseOptions(const char* command, const Arguments& args, const char* shorts,
                  const option* longs, ParsedOptions& parsed, std::ostream& err);

// "(see ovrin-db COMMAND --help)", for usage errors.
std::string SeeHelp(const char* command);

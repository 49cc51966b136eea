#include "ovrin-db/command_options.h"
#include "ovrin-db/text_codes.h"

#include <cstring>

std::string SeeHelp(const char* command) {
  return std::string("(see ovrin-db ") + command + " --help)";
}

bool ParseOptions(const char* command, const Arguments& args, const char* shorts,
                  const option* longs, ParsedOptions& parsed, std::ostream& err) {
  std::string name = std::string("ovrin-db ") + command;
  std::vector<std::string> copies(args.begin(), args.end());
  std::vector<char*> argv;
  argv.push_back(name.data());
  for (std::string& arg : copies)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;
  // Our own messages, to err; ':' first tells a missing argument from an unknown option.
  std::string with_colon = std::string(":") + shorts;
  opterr = 0;
  optind = 0;  // glibc: start afresh
  for (;;) {
    int index = -1;
    const int code = getopt_long(argc, argv.data(), with_colon.c_str(), longs, &index);
    if (code == -1) break;
    const std::string given = argv[optind - 1];
    if (code == ':' || code == '?') {
      std::string shown = given;
      if (optopt != 0 && given.rfind("--", 0) != 0)
        shown = std::string("-") + static_cast<char>(optopt);
      shown = shown.substr(0, shown.find('='));
      err << name << ": "
          << (code == ':' ? "option '" + EscapeNonPrinting(shown) + "' needs an argument"
                          : "unknown option '" + EscapeNonPrinting(shown) + "'")
          << ' ' << SeeHelp(command) << '\n';
      return false;
    }
    parsed.options.emplace_back(code, optarg != nullptr ? optarg : "");
  }
  for (int k = optind; k < argc; ++k)
    parsed.operands.push_back(argv[k]);
  return true;
}

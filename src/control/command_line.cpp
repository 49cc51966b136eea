#include "control/command_line.h"

#include <getopt.h>

#include "build_version.h"
#include "control/topic.h"
#include "display/printable_text.h"

namespace {

enum OptionCode {
  kHelpOption = 1,
  kVersionOption,
  kMouseOption,
  kNoMouseOption,
  kThemeColoursOption,
  kAtOption,
  kResumeOption,
  kNoStateOption,
  kNoReloadOption,
  kListTitlesOption,
};

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"mouse", no_argument, nullptr, kMouseOption},
    {"no-mouse", no_argument, nullptr, kNoMouseOption},
    {"theme-colours", no_argument, nullptr, kThemeColoursOption},
    {"at", required_argument, nullptr, kAtOption},
    {"resume", no_argument, nullptr, kResumeOption},
    {"no-state", no_argument, nullptr, kNoStateOption},
    {"no-reload", no_argument, nullptr, kNoReloadOption},
    {"list-titles", no_argument, nullptr, kListTitlesOption},
    {nullptr, 0, nullptr, 0},
};

constexpr char kUsage[] = "Usage: ovrin [OPTION]... [FILE [TOPIC]]\n";

constexpr char kHelp[] =
    "Reads the hypertext help database FILE full screen in the terminal; without FILE, the\n"
    "database zor.#h# in the directory of the program file. With TOPIC it opens at that\n"
    "subsection, with the main menu beneath it for ESC: a number N, or N:LINE for that line\n"
    "of it, or a title (one equal to TOPIC, else the one that begins with it, else the one\n"
    "that holds it; letters without case). If several titles hold it, the index of titles\n"
    "opens, filtered by it.\n"
    "\n"
    "Options:\n"
    "  --at TOPIC       open at TOPIC, also in the default database\n"
    "  --resume         open where the last run on the database ended (without TOPIC)\n"
    "  --no-state       neither read nor write the state file (marks and last places); so\n"
    "                   too when OVRIN_NO_STATE is set and not empty\n"
    "  --no-reload      keep showing FILE as it was opened; without it, a FILE rebuilt or\n"
    "                   written while the reader runs is shown anew at the same place\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --mouse          take the mouse also inside GNU screen (there ESC then acts only with\n"
    "                   the next key)\n"
    "  --no-mouse       leave the mouse to the terminal, for its own text selection\n"
    "  --theme-colours  draw with the terminal's own sixteen colours instead of the PC's\n"
    "                   palette on 256-colour terminals\n"
    "  --               end the options (for a FILE whose name begins with -)\n"
    "\n"
    "Keys:\n"
    "  arrows           move the link cursor from reference to reference\n"
    "  Home End         the first or the last page\n"
    "  PgUp PgDn        the page before or after\n"
    "  ENTER            follow the selected reference\n"
    "  i                the index of titles: type to filter, ENTER goes, ESC comes back\n"
    "  m LETTER         mark the place (a-z, A-Z), kept between runs\n"
    "  ' LETTER         back to the mark, ESC then comes back here\n"
    "  ESC              back to the subsection before (on the first one: quit)\n"
    "  F1               help\n"
    "  F2               append the subsection to vatrek.txt in the current directory\n"
    "  F5               the main menu\n"
    "  F6               the user's own screen, until a key is pressed\n"
    "  F7               search the references of the subsection for a pattern\n"
    "  Shift-F7 Ctrl-F7 repeat that search forwards or backwards\n"
    "  / Alt-F7         search the text of every subsection for a pattern\n"
    "  n N              repeat that search forwards or backwards\n"
    "  Space b          the page after or before, as PgDn and PgUp\n"
    "  ?                a page of the keys beyond the DOS program's\n"
    "  F9               run one shell command\n"
    "  F10 q            quit\n"
    "  Ctrl-C           interrupt: the terminal is given back and the reader ends\n"
    "\n"
    "The terminal must be at least 80x25. While it is smaller the reader shows the size it\n"
    "needs and waits for it to grow: F10, ESC or Ctrl-C quits.\n"
    "\n"
    "Mouse: a click on a reference follows it, the wheel scrolls, and a click on\n"
    "\"F1 - помощь\" or \"F10 - выход\" acts as that key. With --no-mouse, and inside GNU\n"
    "screen unless --mouse is given, the terminal keeps the mouse; most terminals also select\n"
    "text with Shift+drag while the reader has it.\n"
    "\n"
    "Between runs the marks and the place each run ended are kept, for each database file,\n"
    "in $XDG_STATE_HOME/ovrin/places (else ~/.local/state/ovrin/places; on Windows\n"
    "%LOCALAPPDATA%\\ovrin\\places); a file that cannot be read or written is passed over.\n"
    "\n"
    "Exit status:\n"
    "  0  --help or --version; or F9 could not start the command interpreter\n"
    "  1  FILE could not be read, TOPIC names no subsection with text, or the terminal could\n"
    "     not be used (message on standard error)\n"
    "  2  usage error\n"
    "  7  the reader ended normally (\"Return code 007\"), or the default database could not\n"
    "     be opened\n"
    "  A signal that ends the reader ends it as that signal would.\n";

constexpr char kTryHelp[] = "Try 'ovrin --help' for more information.\n";

// What getopt_long found wrong: a long option it does not know, one given an argument it does
// not take (optopt is then the option's code) or one without the argument it takes (missing), or
// a letter it does not know.
void ReportWrongOption(const char* word, bool missing) {
  // The word is the user's: shown escaped, it cannot drive the terminal.
  static char shown[4096];
  const char letter[2] = {static_cast<char>(optopt), '\0'};
  const bool long_option = word[0] == '-' && word[1] == '-';
  ShowText(!missing && !long_option ? letter : word, shown, sizeof shown);
  if (missing) {
    std::fprintf(stderr, "ovrin: option '%s' requires an argument\n", shown);
  } else if (!long_option) {
    std::fprintf(stderr, "ovrin: invalid option -- '%s'\n", shown);
  } else if (optopt != 0) {
    std::fprintf(stderr, "ovrin: option '%s' doesn't allow an argument\n", shown);
  } else {
    std::fprintf(stderr, "ovrin: unrecognized option '%s'\n", shown);
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line{
      CommandLineAction::kRead, kDefaultPlatformSettings, nullptr, nullptr, false, false, false};
  bool help = false;
  bool version = false;
  bool list_titles = false;
  bool wrong = false;
  optind = 0;  // glibc: start afresh, whatever an earlier parse left
  opterr = 0;  // said below, under the program's name rather than argv[0], a full path on Windows
  for (;;) {
    // The leading ':' tells an option without its argument from an unknown one.
    const int code = getopt_long(argc, argv, ":", kOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case kHelpOption:
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case kMouseOption:
        line.settings.mouse = MouseUse::kOn;
        break;
      case kNoMouseOption:
        line.settings.mouse = MouseUse::kOff;
        break;
      case kThemeColoursOption:
        line.settings.theme_colours = true;
        break;
      case kAtOption:
        line.topic = optarg;
        break;
      case kResumeOption:
        line.resume = true;
        break;
      case kNoStateOption:
        line.no_state = true;
        break;
      case kNoReloadOption:
        line.no_reload = true;
        break;
      case kListTitlesOption:
        list_titles = true;
        break;
      default:  // '?', or ':' for a missing argument
        ReportWrongOption(argv[optind - 1], code == ':');
        wrong = true;
        break;
    }
  }
  const int operands = argc - optind;
  if (operands > 2) {
    std::fputs("ovrin: more than FILE and TOPIC\n", stderr);
    wrong = true;
  } else if (operands == 2 && line.topic != nullptr) {
    std::fputs("ovrin: TOPIC given twice, with --at and after FILE\n", stderr);
    wrong = true;
  }
  if (operands >= 1) line.file = argv[optind];
  if (operands == 2) line.topic = argv[optind + 1];
  if (wrong) {
    line.action = CommandLineAction::kUsageError;
  } else if (help) {
    line.action = CommandLineAction::kHelp;
  } else if (version) {
    line.action = CommandLineAction::kVersion;
  } else if (list_titles) {
    line.action = CommandLineAction::kListTitles;
  }
  return line;
}

void WriteHelp(std::FILE* out) {
  std::fputs(kUsage, out);
  std::fputs(kHelp, out);
}

void WriteVersion(std::FILE* out) {
  std::fprintf(out, "ovrin %s (build %s)\n", kProjectVersion, kBuildVersion);
}

void WriteUsage(std::FILE* out) {
  std::fputs(kUsage, out);
  std::fputs(kTryHelp, out);
}

int RunCommandLineAction(const CommandLine& line) {
  switch (line.action) {
    case CommandLineAction::kUsageError:
      WriteUsage(stderr);
      return 2;
    case CommandLineAction::kHelp:
      WriteHelp(stdout);
      break;
    case CommandLineAction::kVersion:
      WriteVersion(stdout);
      break;
    case CommandLineAction::kListTitles:
      return WriteTitleList(line.file);
    case CommandLineAction::kRead:
      return 0;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::perror("ovrin: write standard output");
    return 1;
  }
  return 0;
}

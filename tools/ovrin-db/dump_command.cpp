#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ovrin-db/command_options.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/database_scan.h"
#include "ovrin-db/streamed_output.h"
#include "ovrin-db/text_codes.h"

namespace {

constexpr const char* kDumpHelp =
    "usage: ovrin-db dump [-o FILE] FILE [N...]\n"
    "\n"
    "Shows a help database as text: the header (title, subsection count N), the\n"
    "directory, and for every subsection (or only for the numbers N given) its\n"
    "title, its lines of 78 columns as the reader shows them, its reference table\n"
    "(target, length, line, column, referenced text) and whether it has an\n"
    "additional-information block. Subsections whose stream is damaged are named\n"
    "but not shown. A FILE of - is standard input, when that is a file.\n"
    "\n"
    "  -o, --output=FILE  write the text to FILE (replaced when complete) instead of\n"
    "                     standard output; - is standard output\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit status: 0 shown; 1 FILE is not a help database; 2 a wrong command line,\n"
    "or a file that could not be read or written.\n";

const option kLongOptions[] = {{"output", required_argument, nullptr, 'o'},
                               {"help", no_argument, nullptr, 'h'},
                               {nullptr, 0, nullptr, 0}};

std::string Quoted(const std::string& cp866) {
  std::size_t last = cp866.find_last_not_of(' ');
  return "\"" + Cp866ToUtf8(cp866.substr(0, last == std::string::npos ? 0 : last + 1)) + "\"";
}

std::string Padded(int value, int width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, ' ') +
         text;
}

void DumpSubsection(const ScannedSubsection& s, std::ostream& out) {
  out << "\nsubsection " << s.number << '\n';
  if (!s.has_text) {
    out << "  no text\n";
    return;
  }
  if (!s.readable) {
    out << "  stream damaged, not shown\n";
    return;
  }
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  DecodeScannedSubsection(s, *text, *links);
  const bool block = s.block_lines > 0;
  out << "  title " << Quoted(std::string(text->title, text->title + kLineWidth)) << '\n';
  out << "  lines " << text->count << ", references " << links->count << ", additional block "
      << (block ? "yes" : "no") << '\n';
  for (int k = 1; k <= text->count; ++k) {
    std::string line(text->lines[k], text->lines[k] + kLineWidth);
    out << Padded(k, 5) << " |" << Cp866ToUtf8(line) << "|\n";
  }
  for (int k = 1; k <= links->count; ++k) {
    const LinkEntry& link = links->entries[k];
    std::string chain;
    if (link.line >= 1 && link.line <= text->count && link.column >= 1) {
      for (int c = link.column; c < link.column + link.length && c <= kLineWidth; ++c) {
        chain += static_cast<char>(text->lines[link.line][c - 1]);
      }
    }
    out << "  reference" << Padded(k, 4) << ": target " << link.target << ", length " << link.length
        << ", line " << link.line << ", column " << link.column << ", \"" << Cp866ToUtf8(chain)
        << "\"\n";
  }
}

void DumpDatabase(const std::string& file, const ScannedDatabase& database,
                  const std::vector<int>& wanted, std::ostream& out) {
  out << "database " << EscapeNonPrinting(file) << '\n';
  out << "title " << Quoted(database.title) << '\n';
  out << "subsections " << database.count << '\n';
  out << "directory\n";
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    out << Padded(k, 5) << "  ";
    if (!s.has_text) {
      out << "no text\n";
    } else {
      out << "record " << s.record << ", position " << s.position << ", offset " << s.offset
          << '\n';
    }
  }
  if (wanted.empty()) {
    for (int k = 1; k <= database.entries; ++k)
      DumpSubsection(database.subsections[k], out);
  } else {
    for (int number : wanted)
      DumpSubsection(database.subsections[number], out);
  }
}

}  // namespace

int RunDump(const Arguments& args, std::ostream& out, std::ostream& err) {
  ParsedOptions parsed;
  if (!ParseOptions("dump", args, "o:h", kLongOptions, parsed, err)) return kExitUsage;
  std::string output = "-";
  for (const auto& [code, value] : parsed.options) {
    if (code == 'h') {
      out << kDumpHelp;
      return kExitOk;
    }
    output = value;
  }
  if (parsed.operands.empty()) {
    err << "ovrin-db dump: no database file " << SeeHelp("dump") << '\n';
    return kExitUsage;
  }
  if (output.empty()) {
    err << "ovrin-db dump: -o needs a file name " << SeeHelp("dump") << '\n';
    return kExitUsage;
  }
  const std::string file = parsed.operands[0];
  std::vector<int> wanted;
  for (std::size_t k = 1; k < parsed.operands.size(); ++k) {
    const std::string& arg = parsed.operands[k];
    char* end = nullptr;
    long number = std::strtol(arg.c_str(), &end, 10);
    if (arg.empty() || *end != '\0' || number < 1 || number > kMaxSubsections) {
      err << "ovrin-db dump: '" << EscapeNonPrinting(arg)
          << "' is not a subsection number (1 to 4096)\n";
      return kExitUsage;
    }
    wanted.push_back(static_cast<int>(number));
  }
  if (OutputIsAnInput("dump", output, {file}, err)) return kExitUsage;
  ScannedDatabase database;
  int errors = 0;
  if (int status = ReadAndScanDatabase("dump", file, true, database, errors, err);
      status != kExitOk) {
    return status;
  }
  for (int number : wanted) {
    if (number > database.entries) {
      err << "ovrin-db dump: " << EscapeNonPrinting(file) << " has no subsection " << number
          << " (N is " << database.count << ")\n";
      return kExitUsage;
    }
  }
  std::string reason;
  if (!OpenScannedDatabase(file, reason)) {
    err << "ovrin-db dump: cannot open " << EscapeNonPrinting(file) << ": " << reason << '\n';
    return kExitUsage;
  }
  StreamedOutput text(output, out);
  DumpDatabase(file, database, wanted, text.stream());
  return text.Finish(err);
}

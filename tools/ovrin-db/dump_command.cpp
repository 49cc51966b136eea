#include <algorithm>
#include <charconv>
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

void AppendNumber(std::string& out, long value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The number right-aligned in width columns.
void AppendPadded(std::string& out, int value, int width) {
  char digits[16];
  const auto length =
      static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(digits, static_cast<std::size_t>(length));
}

// Code page 866 text in quotes, without its trailing blanks.
void AppendQuoted(std::string& out, const char* cp866, std::size_t size) {
  while (size > 0 && cp866[size - 1] == ' ')
    --size;
  out += '"';
  AppendCp866ToUtf8(out, cp866, size);
  out += '"';
}

// What one subsection after another reuses.
struct DumpRoom {
  TextBuffer text;
  LinkTable links;
  std::string out;  // a subsection's text, written at once
};

void DumpSubsection(const ScannedSubsection& s, DumpRoom& room, std::ostream& stream) {
  std::string& out = room.out;
  out.clear();
  out += "\nsubsection ";
  AppendNumber(out, s.number);
  out += '\n';
  if (!s.has_text) {
    out += "  no text\n";
  } else if (!s.readable) {
    out += "  stream damaged, not shown\n";
  } else {
    const TextBuffer& text = room.text;
    const LinkTable& links = room.links;
    DecodeScannedSubsection(s, room.text, room.links);
    const bool block = s.block_lines > 0;
    out += "  title ";
    AppendQuoted(out, reinterpret_cast<const char*>(text.title), kLineWidth);
    out += "\n  lines ";
    AppendNumber(out, text.count);
    out += ", references ";
    AppendNumber(out, links.count);
    out += ", additional block ";
    out += block ? "yes\n" : "no\n";
    for (int k = 1; k <= text.count; ++k) {
      AppendPadded(out, k, 5);
      out += " |";
      AppendCp866ToUtf8(out, reinterpret_cast<const char*>(text.lines[k]), kLineWidth);
      out += "|\n";
    }
    for (int k = 1; k <= links.count; ++k) {
      const LinkEntry& link = links.entries[k];
      out += "  reference";
      AppendPadded(out, k, 4);
      out += ": target ";
      AppendNumber(out, link.target);
      out += ", length ";
      AppendNumber(out, link.length);
      out += ", line ";
      AppendNumber(out, link.line);
      out += ", column ";
      AppendNumber(out, link.column);
      out += ", \"";
      if (link.line >= 1 && link.line <= text.count && link.column >= 1) {
        const int end = std::min(link.column + link.length - 1, kLineWidth);
        if (end >= link.column) {
          AppendCp866ToUtf8(out,
                            reinterpret_cast<const char*>(text.lines[link.line]) + link.column - 1,
                            static_cast<std::size_t>(end - link.column + 1));
        }
      }
      out += "\"\n";
    }
  }
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

void DumpDatabase(const std::string& file, const ScannedDatabase& database,
                  const std::vector<int>& wanted, std::ostream& stream) {
  auto room = std::make_unique<DumpRoom>();
  std::string& out = room->out;
  out += "database ";
  out += EscapeNonPrinting(file);
  out += "\ntitle ";
  AppendQuoted(out, database.title.data(), database.title.size());
  out += "\nsubsections ";
  AppendNumber(out, database.count);
  out += "\ndirectory\n";
  for (int k = 1; k <= database.entries; ++k) {
    const ScannedSubsection& s = database.subsections[k];
    AppendPadded(out, k, 5);
    out += "  ";
    if (!s.has_text) {
      out += "no text\n";
    } else {
      out += "record ";
      AppendNumber(out, s.record);
      out += ", position ";
      AppendNumber(out, s.position);
      out += ", offset ";
      AppendNumber(out, s.offset);
      out += '\n';
    }
  }
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (wanted.empty()) {
    for (int k = 1; k <= database.entries; ++k)
      DumpSubsection(database.subsections[k], *room, stream);
  } else {
    for (int number : wanted)
      DumpSubsection(database.subsections[number], *room, stream);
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

// Helpers of the ovrin-db tests: fixture subsections, running the tool in-process, and decoding
// a database file through the reader's own routines; and the tests' scratch directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_file.h"
#include "database/database_writer.h"
#include "database/subsection_decoder.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/tool_files.h"
#include "support/scratch_directory.h"

inline WriterLine Line(const std::string& text, std::vector<WriterLink> links = {},
                       bool block = false) {
  WriterLine line;
  line.text = text;
  line.links = std::move(links);
  line.block = block;
  return line;
}

// Subsection number titled "T<number>".
inline WriterSubsection Subsection(int number, std::vector<WriterLine> lines) {
  WriterSubsection s;
  s.number = number;
  s.title = "T" + std::to_string(number);
  s.lines = std::move(lines);
  return s;
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

inline ToolRun RunOvrinDb(const Arguments& args) {
  std::ostringstream out;
  std::ostringstream err;
  int status = RunTool(args, out, err);
  return {status, out.str(), err.str()};
}

// One subsection as the reader decodes it.
struct DecodedSubsection {
  std::string title;
  std::vector<std::string> lines;  // 78 characters each
  std::vector<LinkEntry> links;
};

// Decodes subsection number of the database bytes with the reader's routines.
inline DecodedSubsection DecodeFromBytes(const std::string& bytes, int number) {
  ScratchDirectory directory;
  std::int16_t status = 0;
  OpenDatabaseFile(directory.Write("any.db", bytes).c_str(), status);
  auto buffer = std::make_unique<RecordBuffer>();
  auto dir = std::make_unique<SubsectionDirectory>();
  Byte title[kTitleWidth];
  ReadDirectory(*buffer, title, *dir);
  auto text = std::make_unique<TextBuffer>();
  auto links = std::make_unique<LinkTable>();
  std::int16_t record = dir->entries[number].record;
  DecodeSubsection(record, dir->entries[number].position, *buffer, *text, *links);
  DecodedSubsection decoded;
  decoded.title.assign(text->title, text->title + kLineWidth);
  for (int k = 1; k <= text->count; ++k) {
    decoded.lines.emplace_back(text->lines[k], text->lines[k] + kLineWidth);
  }
  for (int k = 1; k <= links->count; ++k)
    decoded.links.push_back(links->entries[k]);
  return decoded;
}

inline std::string Padded(const std::string& text) {
  std::string line = text;
  line.resize(kLineWidth, ' ');
  return line;
}

// A UTF-8 text as a decoded line shows it: blank padded to 78 characters.
inline std::string ShownAs(const std::string& utf8) {
  int characters = 0;
  for (char c : utf8)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return utf8 + std::string(characters < kLineWidth ? kLineWidth - characters : 0, ' ');
}

/*
 * Writes a database's bytes to a scratch directory, points the in-memory platform's program path
 * there, then opens and decodes that file into one heap-held DatabaseState. Install has to run
 * before Open, and Open before Decode, which takes its record and position from the directory that
 * Open read.
 */
#include "database/database_fixture.h"

#include <fstream>

#include "support/memory_platform.h"

void DatabaseTest::SetUp() {
  ResetMemoryPlatform();
  state = std::make_unique<DatabaseState>();
  state->status = 0;
}

std::string DatabaseTest::Install(const std::string& bytes) {
  // A later Install in the same test keeps the directory and overwrites the file.
  if (!scratch) {
    scratch.emplace();
    directory = scratch->path;
  }
  std::string name = directory + "zor.#h#";
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  memory.program_path = directory + "ovrin";
  return name;
}

void DatabaseTest::Open() {
  LocateProgramDirectory(state->path);
  state->status = 0;
  OpenDatabase(state->path, state->status);
  ASSERT_EQ(state->status, 0);
  ReadDirectory(state->buffer, state->title, state->directory);
}

void DatabaseTest::OpenStream(const std::string& stream) {
  WriterDatabase database;
  WriterSubsection s;
  s.number = 1;
  s.raw = stream;
  database.subsections.push_back(s);
  Install(database);
  Open();
}

void DatabaseTest::Decode(int number) {
  // A copy, because DecodeSubsection moves record on to the last one it read and the entry must
  // stay reusable.
  std::int16_t record = state->directory.entries[number].record;
  DecodeSubsection(record, state->directory.entries[number].position, state->buffer, state->text,
                   state->links);
}

std::string DatabaseTest::Line(int k) const {
  return std::string(reinterpret_cast<const char*>(state->text.lines[k]), kLineWidth);
}

static std::string TrimBlanks(std::string text) {
  // For a text of blanks npos + 1 wraps to 0, so everything goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string DatabaseTest::Trimmed(int k) const {
  return TrimBlanks(Line(k));
}

std::string DatabaseTest::Title() const {
  return TrimBlanks(std::string(reinterpret_cast<const char*>(state->text.title), kLineWidth));
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out += static_cast<char>(v);
  return out;
}

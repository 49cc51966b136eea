// Fuzz target: any text as a help source of ovrin-db. It is parsed and compiled; what compiles
// without errors must also be writable, and the database written must read back: every
// subsection decodes without a failed read, with its references and its plain lines as given.
// Half the inputs are parsed with the unstorable characters replaced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "database/database_file.h"
#include "database/database_writer.h"
#include "database/subsection_decoder.h"
#include "fuzz/fuzz_support.h"
#include "ovrin-db/source_format.h"
#include "support/memory_platform.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "ovrin fuzz: compiled source: %s\n", what.c_str());
  std::abort();
}

void ReadBack(const WriterDatabase& database, const std::string& bytes, ReaderData& reader) {
  OpenScratchDatabase(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  try {
    ReadDirectory(reader.buffer, reader.title, reader.directory);
    for (const WriterSubsection& subsection : database.subsections) {
      const DirectoryEntry& entry = reader.directory.entries[subsection.number];
      std::int16_t record = entry.record;
      DecodeSubsection(record, entry.position, reader.buffer, reader.text, reader.links);
      CheckDecoded(reader.text, reader.links);
      int links = 0;
      int line = 0;
      for (const WriterLine& written : subsection.lines) {
        links += static_cast<int>(written.links.size());
        if (written.block) continue;
        ++line;
        if (written.centred) continue;
        std::string expected = written.text;
        expected.resize(kLineWidth, ' ');
        if (expected.compare(0, kLineWidth, reinterpret_cast<const char*>(reader.text.lines[line]),
                             kLineWidth) != 0) {
          Fail("subsection " + std::to_string(subsection.number) + " line " + std::to_string(line) +
               " reads back changed");
        }
      }
      if (reader.links.count != links)
        Fail("subsection " + std::to_string(subsection.number) + " reads back " +
             std::to_string(reader.links.count) + " references of " + std::to_string(links));
    }
  } catch (const ProgramExit&) {
    Fail("a read of the database written failed: " + memory.error_output);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto reader = std::make_unique<ReaderData>();
  const std::string text(reinterpret_cast<const char*>(data), size);
  SourceDatabase source;
  DiagnosticList diagnostics;
  // Half the inputs with the unstorable characters replaced: the input's length decides, so
  // that the text itself stays as the fuzzer made it.
  SourceOptions options;
  options.replace_unstorable = size % 2 == 1;
  ParseSource("fuzz.ovh", 0, text, source, diagnostics, options);
  WriterDatabase database;
  CompileDatabase(source, database, diagnostics);
  if (HasErrors(diagnostics)) return 0;
  WarnAboutSources(source, diagnostics);
  for (const Diagnostic& diagnostic : diagnostics)
    (void)FormatDiagnostic(diagnostic);
  std::string bytes;
  try {
    bytes = BuildDatabase(database);
  } catch (const WriterError& error) {
    Fail(std::string("compiled without errors, but cannot be written: ") + error.what());
  }
  ReadBack(database, bytes, *reader);
  return 0;
}

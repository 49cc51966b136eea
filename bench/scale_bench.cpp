// The hostile databases (scale_databases.h) through ovrin-db and the reader's text search. The
// one that keeps most readings apart (77 readings of one line of 61 MB) through ovrin-db check,
// ovrin-db search and the reader's text search, all for a word that only a reading of the
// streams can tell is not shown; the one whose subsections each decode longest (entries anywhere
// in 218 lines of 270,000 characters) through the commands that decode every subsection:
// decompile, export-html, dump and refs. The time is per run.
#include <benchmark/benchmark.h>

#include <map>
#include <sstream>
#include <string>

#include "control/startup.h"
#include "database/database_file.h"
#include "ovrin-db/commands.h"
#include "scale/scale_databases.h"
#include "search/text_search.h"
#include "support/memory_platform.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"
#include "viewer/command.h"

namespace {

constexpr char kWorst[] = "distinct-readings";
constexpr char kLongestDecodes[] = "shifted-long-lines";

struct WorstFile {
  ScratchDirectory directory;
  std::string path;
  long bytes = 0;
  const ScaleDatabase* database = nullptr;
};

// Written once each, as the program's own database.
const WorstFile& Written(const char* name) {
  static auto* files = new std::map<std::string, WorstFile*>();
  WorstFile*& made = (*files)[name];
  if (made == nullptr) {
    made = new WorstFile();
    made->database = FindScaleDatabase(name);
    const std::string bytes = made->database->bytes();
    made->bytes = static_cast<long>(bytes.size());
    made->path = made->directory.Write("zor.#h#", bytes);
  }
  return *made;
}

const WorstFile& Worst() {
  return Written(kWorst);
}

void ToolRun(benchmark::State& run, int (*command)(const Arguments&, std::ostream&, std::ostream&),
             const Arguments& args, const WorstFile& file = Worst()) {
  for (auto _ : run) {
    std::ostringstream out;
    std::ostringstream err;
    benchmark::DoNotOptimize(command(args, out, err));
  }
  run.counters["file_bytes"] = static_cast<double>(file.bytes);
}

void ScaleToolCheck(benchmark::State& run) {
  ToolRun(run, RunCheck, {Worst().path});
}
BENCHMARK(ScaleToolCheck)->Unit(benchmark::kMillisecond);

void ScaleToolSearch(benchmark::State& run) {
  ToolRun(run, RunSearch, {Worst().path, Worst().database->hidden});
}
BENCHMARK(ScaleToolSearch)->Unit(benchmark::kMillisecond);

// Every subsection decoded, the output into files beside the database (refs' few lines into
// memory).
void ScaleToolDecompile(benchmark::State& run) {
  const WorstFile& file = Written(kLongestDecodes);
  ToolRun(run, RunDecompile, {file.path, "-o", file.directory.path + "x.ovh"}, file);
}
BENCHMARK(ScaleToolDecompile)->Unit(benchmark::kMillisecond);

void ScaleToolExportHtml(benchmark::State& run) {
  const WorstFile& file = Written(kLongestDecodes);
  ToolRun(run, RunExportHtml, {file.path, "-o", file.directory.path + "html"}, file);
}
BENCHMARK(ScaleToolExportHtml)->Unit(benchmark::kMillisecond);

void ScaleToolDump(benchmark::State& run) {
  const WorstFile& file = Written(kLongestDecodes);
  ToolRun(run, RunDump, {"-o", file.directory.path + "dump.txt", file.path}, file);
}
BENCHMARK(ScaleToolDump)->Unit(benchmark::kMillisecond);

void ScaleToolRefs(benchmark::State& run) {
  const WorstFile& file = Written(kLongestDecodes);
  ToolRun(run, RunRefs, {file.path, "2"}, file);
}
BENCHMARK(ScaleToolRefs)->Unit(benchmark::kMillisecond);

// The reader's search as / and ENTER start it, over the program's database opened as at start.
void ScaleReaderSearch(benchmark::State& run) {
  const WorstFile& file = Worst();
  ResetMemoryPlatform();
  ResetTextSearch();
  memory.program_path = file.directory.path + "ovrin";
  static ProgramPath path;
  static RecordBuffer buffer;
  static Byte title[kTitleWidth];
  static SubsectionDirectory directory;
  std::int16_t status = 0;
  LocateProgramDirectory(path);
  OpenDatabase(path, status);
  if (status != 0) {
    run.SkipWithError("the database cannot be opened");
    return;
  }
  ReadDirectory(buffer, title, directory);
  const std::string word = Cp866FromUtf8(file.database->hidden);
  for (auto _ : run) {
    for (char c : word)
      PressKey(static_cast<Byte>(c));
    PressKey(0x1C0D);  // ENTER
    TextMatch match{};
    std::int16_t top_line = 1;
    std::int16_t selected_link = 1;
    if (SearchText(directory, 1, 1, kTextSearchCode, match, top_line, selected_link)) {
      run.SkipWithError("the search found a word the reader does not show");
      return;
    }
  }
  run.counters["file_bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(ScaleReaderSearch)->Unit(benchmark::kMillisecond);

}  // namespace

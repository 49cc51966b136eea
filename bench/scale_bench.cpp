// The hostile database that keeps most readings apart (scale_databases.h: 77 readings of one
// line of 61 MB), through ovrin-db check, ovrin-db search and the reader's own text search, all
// for a word that only a reading of the streams can tell is not shown. The time is per run.
#include <benchmark/benchmark.h>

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

struct WorstFile {
  ScratchDirectory directory;
  std::string path;
  long bytes = 0;
  const ScaleDatabase* database = nullptr;
};

// Written once, as the program's own database.
const WorstFile& Worst() {
  static WorstFile* file = [] {
    auto* made = new WorstFile();
    made->database = FindScaleDatabase(kWorst);
    const std::string bytes = made->database->bytes();
    made->bytes = static_cast<long>(bytes.size());
    made->path = made->directory.Write("zor.#h#", bytes);
    return made;
  }();
  return *file;
}

void ToolRun(benchmark::State& run, int (*command)(const Arguments&, std::ostream&, std::ostream&),
             const Arguments& args) {
  const WorstFile& file = Worst();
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

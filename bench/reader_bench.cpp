// The reader's own costs on the in-memory platform: the decoder over a maximal database, a text
// search through all of it, and a session of cursor and paging keys through the whole program.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_databases.h"
#include "control/command_loop.h"
#include "control/startup.h"
#include "database/database_file.h"
#include "database/subsection_decoder.h"
#include "index/index_screen.h"
#include "search/text_search.h"
#include "support/memory_platform.h"
#include "support/scratch_directory.h"
#include "viewer/command.h"

namespace {

std::vector<ScratchDirectory> installed;  // removed at exit, with the vector

// Writes the database into a fresh directory, to be reported as the program's own. Returns the
// directory, ending in '/'.
std::string InstallDatabase(const WriterDatabase& database) {
  installed.emplace_back();
  WriteDatabaseFile(database, installed.back().path + "zor.#h#");
  return installed.back().path;
}

struct DecodeState {
  ProgramPath path;
  std::int16_t status;
  RecordBuffer buffer;
  Byte title[kTitleWidth];
  SubsectionDirectory directory;
  TextBuffer text;
  LinkTable links;
};

// Installs the database as the program's own and opens it as the reader does, with its
// directory read; false, with the benchmark marked failed, when it cannot be opened.
bool OpenAsTheProgramsDatabase(const WriterDatabase& database, DecodeState& state,
                               benchmark::State& run) {
  memory.program_path = InstallDatabase(database) + "ovrin";
  LocateProgramDirectory(state.path);
  state.status = 0;
  OpenDatabase(state.path, state.status);
  if (state.status != 0) {
    run.SkipWithError("the generated database cannot be opened");
    return false;
  }
  ReadDirectory(state.buffer, state.title, state.directory);
  return true;
}

void DecodeEverySubsection(benchmark::State& run) {
  static const WriterDatabase database = MaximalDatabase();
  static const long stream_bytes = StreamBytes(database);
  static DecodeState state;
  ResetMemoryPlatform();
  if (!OpenAsTheProgramsDatabase(database, state, run)) return;
  const int count = state.directory.count;
  long lines = 0;
  for (auto _ : run) {
    for (int k = 1; k <= count; ++k) {
      std::int16_t record = state.directory.entries[k].record;
      DecodeSubsection(record, state.directory.entries[k].position, state.buffer, state.text,
                       state.links);
      lines += state.text.count;
      benchmark::DoNotOptimize(state.text);
      benchmark::DoNotOptimize(state.links);
    }
  }
  run.SetBytesProcessed(run.iterations() * stream_bytes);
  run.counters["subsections"] = count;
  run.counters["stream_bytes"] = static_cast<double>(stream_bytes);
  run.counters["lines_per_pass"] =
      static_cast<double>(lines) / static_cast<double>(run.iterations());
  run.counters["seconds_per_subsection"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(DecodeEverySubsection)->Unit(benchmark::kMillisecond);

// The floor the decoder is measured against: a plain sum of the same stream bytes, held in
// memory, in the same process.
void ByteSumOfStreams(benchmark::State& run) {
  static const WriterDatabase database = MaximalDatabase();
  std::string bytes;
  for (const WriterSubsection& s : database.subsections)
    bytes += EncodeStream(s);
  const auto* data = reinterpret_cast<const Byte*>(bytes.data());
  const std::size_t size = bytes.size();
  for (auto _ : run) {
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < size; ++k)
      sum += data[k];
    benchmark::DoNotOptimize(sum);
  }
  run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(size));
  run.counters["stream_bytes"] = static_cast<double>(size);
}
BENCHMARK(ByteSumOfStreams)->Unit(benchmark::kMillisecond);

// One text search of the whole reader's text search for a pattern over the maximal database
// that it never finds: every stream read and passed over, the box typed into and the not-found
// box shown on the way. The time is per search.
void SearchFindingNothing(benchmark::State& run, const std::vector<Byte>& pattern) {
  static const WriterDatabase database = MaximalDatabase();
  static const long stream_bytes = StreamBytes(database);
  static DecodeState state;
  ResetMemoryPlatform();
  ResetTextSearch();
  if (!OpenAsTheProgramsDatabase(database, state, run)) return;
  for (auto _ : run) {
    for (Byte c : pattern)
      PressKey(c);
    PressKey(0x1C0D);  // ENTER
    TextMatch match{};
    std::int16_t top_line = 1;
    std::int16_t selected_link = 1;
    if (SearchText(state.directory, 1, 1, kTextSearchCode, match, top_line, selected_link)) {
      run.SkipWithError("the search found the pattern");
      return;
    }
  }
  run.SetBytesProcessed(run.iterations() * stream_bytes);
  run.counters["subsections"] = state.directory.count;
  run.counters["stream_bytes"] = static_cast<double>(stream_bytes);
}

// "Справочник": a word of the language the generated text is in, which it never holds.
void TextSearchFindingNothing(benchmark::State& run) {
  SearchFindingNothing(run, {0x91, 0xAF, 0xE0, 0xA0, 0xA2, 0xAE, 0xE7, 0xAD, 0xA8, 0xAA});
}
BENCHMARK(TextSearchFindingNothing)->Unit(benchmark::kMillisecond);

// "а а а": its longest blank-free piece, the letter а, is on every line, but the generated
// words have two letters at least, so that the whole pattern is nowhere.
void TextSearchWorstCase(benchmark::State& run) {
  SearchFindingNothing(run, {0xA0, ' ', 0xA0, ' ', 0xA0});
}
BENCHMARK(TextSearchWorstCase)->Unit(benchmark::kMillisecond);

// The index on the maximal database as i opens it in a fresh run: the database opened anew, so
// that every title is read from the file again, the list filtered (nothing typed) and drawn;
// ESC leaves it.
void IndexOpening(benchmark::State& run) {
  static const WriterDatabase database = MaximalDatabase();
  static DecodeState state;
  ResetMemoryPlatform();
  if (!OpenAsTheProgramsDatabase(database, state, run)) return;
  const Byte title[] = " Benchmark ";
  for (auto _ : run) {
    run.PauseTiming();
    PressKey(0x011B);  // ESC
    run.ResumeTiming();
    OpenDatabase(state.path, state.status);  // a database opened anew: its titles are read again
    std::int16_t chosen = 0;
    if (RunIndex(state.directory, title, 10, 1, nullptr, 0, chosen)) {
      run.SkipWithError("the index chose a subsection");
      return;
    }
  }
  run.counters["subsections"] = state.directory.count;
}
BENCHMARK(IndexOpening)->Unit(benchmark::kMillisecond);

// Typing into the index on the maximal database, its titles read already: "Раздел 40" a letter
// at a time (every title holds the first six, then fewer and fewer), then Ctrl/Backspace back to
// all of them. Each key filters the 4096 titles and draws the list; the time is per key, the
// opening's own filtering and drawing counted as one more.
void IndexFiltering(benchmark::State& run) {
  static const WriterDatabase database = MaximalDatabase();
  static DecodeState state;
  ResetMemoryPlatform();
  if (!OpenAsTheProgramsDatabase(database, state, run)) return;
  const Byte title[] = " Benchmark ";
  const Byte typed[] = {0x90, 0xA0, 0xA7, 0xA4, 0xA5, 0xAB, ' ', '4', '0'};  // Раздел 40
  const int keys = static_cast<int>(sizeof typed) + 1;
  std::int16_t chosen = 0;
  PressKey(0x011B);
  RunIndex(state.directory, title, 10, 1, nullptr, 0, chosen);  // reads the titles once
  for (auto _ : run) {
    run.PauseTiming();
    for (Byte c : typed)
      PressKey(c);
    PressKey(0x0E7F);  // Ctrl/Backspace
    PressKey(0x011B);  // ESC
    run.ResumeTiming();
    RunIndex(state.directory, title, 10, 1, nullptr, 0, chosen);
  }
  run.counters["keys"] = keys;
  run.counters["seconds_per_key"] = benchmark::Counter(
      keys + 1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(IndexFiltering)->Unit(benchmark::kMillisecond);

ProgramState program;

void CursorAndPagingKeys(benchmark::State& run) {
  static const std::vector<SessionKey> keys = SessionKeys();
  static const std::string directory = InstallDatabase(ViewerDatabase());
  long key_reads = 0;
  for (auto _ : run) {
    run.PauseTiming();
    ResetMemoryPlatform();
    memory.program_path = directory + "ovrin";
    for (const SessionKey& key : keys)
      PressKey(key.code);
    run.ResumeTiming();
    try {
      StartUp(program);
      CommandLoop(program);
    } catch (const KeysExhausted&) {
      // The session is over: every key has been read.
    } catch (const ProgramExit& exit) {
      run.SkipWithError(("the reader ended with status " + std::to_string(exit.status)).c_str());
      return;
    }
    key_reads += memory.key_reads;
  }
  const double keys_per_session = static_cast<double>(keys.size());
  if (key_reads != static_cast<long>(keys.size()) * static_cast<long>(run.iterations())) {
    run.SkipWithError("the session ended before its last key");
    return;
  }
  run.counters["keys"] = keys_per_session;
  run.counters["seconds_per_key"] =
      benchmark::Counter(keys_per_session, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(CursorAndPagingKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// ovrin-db build of the maximal database's source (the database decompiled, some 37 MB of UTF-8)
// beside iconv(3) converting the same bytes from UTF-8 to code page 866, as `iconv -f UTF-8 -t
// CP866` does: each from the source file to a file of its own.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_databases.h"
#include "ovrin-db/commands.h"
#include "ovrin-db/decompiler.h"
#include "support/scratch_directory.h"

namespace {

struct MaximalSourceFile {
  ScratchDirectory dir;
  std::string source = dir.path + "maximal.ovh";
  long bytes = 0;
};

const MaximalSourceFile& MaximalSource() {
  static const std::unique_ptr<MaximalSourceFile> file = [] {
    auto made = std::make_unique<MaximalSourceFile>();
    const std::string database = made->dir.path + "maximal.#h#";
    WriteDatabaseFile(MaximalDatabase(), database);
    std::string text;
    DiagnosticList problems;
    DecompileDatabaseFile(database, text, problems);
    std::ofstream(made->source, std::ios::binary) << text;
    made->bytes = static_cast<long>(text.size());
    return made;
  }();
  return *file;
}

void BuildMaximalSource(benchmark::State& run) {
  const MaximalSourceFile& file = MaximalSource();
  const std::string output = file.dir.path + "built.#h#";
  for (auto _ : run) {
    std::ostringstream out;
    std::ostringstream err;
    if (RunTool({"build", "-o", output, file.source}, out, err) != kExitOk) {
      run.SkipWithError(err.str().c_str());
      break;
    }
  }
  run.counters["source_bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(BuildMaximalSource)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void IconvMaximalSource(benchmark::State& run) {
  const MaximalSourceFile& file = MaximalSource();
  const std::string output = file.dir.path + "converted.txt";
  iconv_t to_cp866 = iconv_open("CP866", "UTF-8");
  if (to_cp866 == reinterpret_cast<iconv_t>(-1)) {
    run.SkipWithError("iconv has no CP866");
    return;
  }
  // The room made once, as the command's buffers are: only the reading, the converting and the
  // writing are timed.
  std::string text(static_cast<std::size_t>(file.bytes), '\0');
  std::vector<char> converted(text.size());
  for (auto _ : run) {
    std::ifstream in(file.source, std::ios::binary);
    in.read(text.data(), file.bytes);
    char* from = text.data();
    std::size_t from_left = text.size();
    char* to = converted.data();
    std::size_t to_left = converted.size();
    iconv(to_cp866, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_cp866, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
      run.SkipWithError("the source is not all in code page 866");
      break;
    }
    std::ofstream(output, std::ios::binary)
        .write(converted.data(), static_cast<std::streamsize>(converted.size() - to_left));
  }
  iconv_close(to_cp866);
  run.counters["source_bytes"] = static_cast<double>(file.bytes);
}
BENCHMARK(IconvMaximalSource)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

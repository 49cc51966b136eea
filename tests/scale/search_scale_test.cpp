// The reader's text search on the hostile databases at the format's limits, through the whole
// reader on the in-memory platform: each word is found where the text the reader shows holds
// it, and only there. The time each search took is printed, not asserted (bench/run measures it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "scale/scale_databases.h"
#include "support/memory_platform.h"
#include "support/scenario.h"

namespace {

ProgramState state;

struct WordCase {
  const char* kind;
  const char* (*word)(const ScaleDatabase&);
  bool found;
};

const WordCase kWords[] = {
    {"absent", [](const ScaleDatabase& d) { return d.absent; }, false},
    {"hidden", [](const ScaleDatabase& d) { return d.hidden; }, false},
    {"present", [](const ScaleDatabase& d) { return d.present; }, true},
};

class SearchAtScale : public testing::TestWithParam<ScaleDatabase> {};

TEST_P(SearchAtScale, FindsWhatTheShownTextHolds) {
  const ScaleDatabase& database = GetParam();
  ScratchDirectory directory;
  directory.Write("zor.#h#", database.bytes());
  for (const WordCase& c : kWords) {
    SCOPED_TRACE(c.kind);
    ResetReader();
    memory.program_path = directory.path + "ovrin";
    PressKey(key::Char('/', 0x35));
    for (char byte : Cp866FromUtf8(c.word(database)))
      PressKey(key::Char(static_cast<Byte>(byte)));
    PressKey(key::kEnter);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(RunReader(state), -1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s, %s word: %.3f s\n", database.name, c.kind, seconds);
    EXPECT_EQ(memory.tones, c.found ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, SearchAtScale, testing::ValuesIn(ScaleDatabases()),
                         [](const testing::TestParamInfo<ScaleDatabase>& info) {
                           return ScaleTestName(info.param);
                         });

}  // namespace

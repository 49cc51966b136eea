// Every hostile database through the whole reader on the in-memory platform (and so under the
// sanitizers in build-asan): it ends with the I/O report and status 1, or keeps working until
// F10, as its case says.
#include <gtest/gtest.h>

#include <memory>

#include "control/program_state.h"
#include "reliability/hostile_databases.h"
#include "support/memory_platform.h"
#include "support/scenario.h"
#include "support/scratch_directory.h"

// Names the case instead of dumping its bytes.
void PrintTo(const HostileDatabase& database, std::ostream* out) {
  *out << database.name;
}

namespace {

class HostileDatabaseTest : public testing::TestWithParam<HostileDatabase> {
 protected:
  // Runs the reader over the case's bytes with its keys, then F10.
  int Run(const HostileDatabase& database) {
    ResetReader();
    directory.Write("zor.#h#", database.bytes);
    memory.program_path = directory.path + "ovrin";
    for (const HostileKey& key : database.keys)
      PressKey(key.code);
    PressKey(key::F(10));
    state = std::make_unique<ProgramState>();
    return RunReader(*state);
  }

  ScratchDirectory directory;
  std::unique_ptr<ProgramState> state;
};

TEST_P(HostileDatabaseTest, EndsWithTheReportOrKeepsWorking) {
  const HostileDatabase& database = GetParam();
  int status = Run(database);
  const std::string report = "ovrin: read " + directory.path + "zor.#h#: ";
  if (database.outcome == Outcome::kEither) {
    ASSERT_TRUE(status == 1 || status == 7) << status;
  } else {
    ASSERT_EQ(status, database.outcome == Outcome::kReadFails ? 1 : 7) << memory.error_output;
  }
  if (status == 1) {
    EXPECT_EQ(memory.error_output.rfind(report, 0), 0u) << memory.error_output;
    EXPECT_GT(memory.error_output.size(), report.size()) << "no reason given";
  } else {
    EXPECT_EQ(memory.error_output, "");
    // Every key was read: F10, the last one, ended it.
    EXPECT_TRUE(memory.keys.empty());
    EXPECT_NE(memory.console_output.find("Return code 007"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileDatabaseTest, testing::ValuesIn(HostileDatabases()),
                         HostileTestName);

}  // namespace

// Every hostile database through the real reader in tmux: it ends with the I/O report and
// status 1, or keeps working until F10 ends it with 7; never by a signal, and the terminal is
// given back either way.
#include <gtest/gtest.h>

#include "reliability/hostile_databases.h"
#include "reliability/reader_session.h"

void PrintTo(const HostileDatabase& database, std::ostream* out) {
  *out << database.name;
}

namespace {

class HostileE2eTest : public testing::TestWithParam<HostileDatabase> {};

TEST_P(HostileE2eTest, EndsWithTheReportOrKeepsWorking) {
  const HostileDatabase& database = GetParam();
  ReaderOptions options;
  options.database = database.bytes;
  ReaderSession reader(options);
  ASSERT_NE(reader.Pid(), 0) << reader.tmux().Capture();
  reader.tmux().WaitUntilStable();
  for (const HostileKey& key : database.keys) {
    if (reader.Ended()) break;
    reader.Press(key.tmux);
  }
  bool ended_early = reader.Ended();
  if (!ended_early) reader.Press("F10");
  std::optional<int> status = reader.WaitForStatus();
  ASSERT_TRUE(status.has_value()) << "the reader did not end\n" << reader.tmux().Capture();
  switch (database.outcome) {
    case Outcome::kReadFails:
      EXPECT_EQ(*status, 1) << reader.tmux().Capture();
      break;
    case Outcome::kKeepsWorking:
      EXPECT_EQ(*status, 7) << reader.tmux().Capture();
      EXPECT_FALSE(ended_early) << "ended before F10\n" << reader.tmux().Capture();
      break;
    case Outcome::kEither:
      EXPECT_TRUE(*status == 1 || *status == 7) << *status << "\n" << reader.tmux().Capture();
      break;
  }
  if (*status == 1) {
    EXPECT_EQ(reader.Stderr().rfind("ovrin: read " + reader.directory() + "zor.#h#: ", 0), 0u)
        << reader.Stderr();
  } else {
    EXPECT_EQ(reader.Stderr(), "");
  }
  reader.ExpectTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileE2eTest, testing::ValuesIn(HostileDatabases()),
                         HostileTestName);

}  // namespace

// Every command of ovrin-db that reads a database, run as its own process on the hostile
// databases at the format's limits with its address space capped: a command that keeps what it
// need not (every line of a stream, every subsection's decoding) ends in bad_alloc here instead
// of taking the machine's memory. Each database is written once, for all the commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "scale/scale_databases.h"
#include "support/sanitizers.h"
#include "support/scratch_directory.h"

namespace {

// Far above what any command needs on any database, far below what keeping every line takes.
constexpr long kAddressSpace = 512L * 1024 * 1024;

struct ToolRun {
  int status = -1;  // the exit status; 128 + the signal for a signal
  long out_bytes = 0;
  std::string err;
};

// Runs ovrin-db with args in dir, its address space capped, standard output to a file there.
ToolRun RunCapped(const std::string& dir, const std::vector<std::string>& args) {
  const std::string out_file = dir + "stdout";
  const std::string err_file = dir + "stderr";
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.c_str()) != 0 || out < 0 || err < 0) _exit(120);
    dup2(out, 1);
    dup2(err, 2);
    // The sanitizer reserves terabytes of address space: only the time is capped under it.
    if (!kAddressSanitizer) {
      const rlimit limit{static_cast<rlim_t>(kAddressSpace), static_cast<rlim_t>(kAddressSpace)};
      setrlimit(RLIMIT_AS, &limit);
    }
    alarm(60);  // a runaway run ends by itself instead of holding up the suite
    std::vector<char*> argv{const_cast<char*>(OVRIN_DB_TOOL)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(OVRIN_DB_TOOL, argv.data());
    _exit(122);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out_bytes = static_cast<long>(FileBytes(out_file).size());
  run.err = FileBytes(err_file);
  return run;
}

// A command, and what its status says: 0 only, or anything a finished run gives (0 to 2).
struct CommandCase {
  const char* name;
  std::vector<std::string> (*args)(const ScaleDatabase&);
  bool must_succeed;
  bool every_database;  // else only on the stream that every entry names
};

const CommandCase kCommands[] = {
    {"check",
     [](const ScaleDatabase&) {
       return std::vector<std::string>{"check", "db"};
     },
     false, true},
    {"dump of subsection 1",
     [](const ScaleDatabase&) {
       return std::vector<std::string>{"dump", "db", "1"};
     },
     true, true},
    {"search for the present word",
     [](const ScaleDatabase& d) {
       return std::vector<std::string>{"search", "-c", "db", d.present};
     },
     false, true},
    {"search for the absent word",
     [](const ScaleDatabase& d) {
       return std::vector<std::string>{"search", "db", d.absent};
     },
     false, true},
    {"refs",
     [](const ScaleDatabase&) {
       return std::vector<std::string>{"refs", "db", "2"};
     },
     false, true},
    {"dump of every subsection",
     [](const ScaleDatabase&) {
       return std::vector<std::string>{"dump", "-o", "/dev/null", "db"};
     },
     true, false},
    {"decompile",
     [](const ScaleDatabase&) {
       return std::vector<std::string>{"decompile", "db", "-o", "x.ovh"};
     },
     true, false},
};

class ToolAtScale : public testing::TestWithParam<ScaleDatabase> {};

TEST_P(ToolAtScale, EveryCommandEndsInBoundedMemory) {
  const ScaleDatabase& database = GetParam();
  ScratchDirectory directory;
  directory.Write("db", database.bytes());
  for (const CommandCase& c : kCommands) {
    if (!c.every_database && std::string(database.name) != "shared-stream") continue;
    SCOPED_TRACE(c.name);
    const auto begin = std::chrono::steady_clock::now();
    const ToolRun run = RunCapped(directory.path, c.args(database));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s, %s: %.3f s\n", database.name, c.name, seconds);
    if (c.must_succeed) {
      EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
    } else {
      EXPECT_LE(run.status, 2) << run.err.substr(0, 2000);
    }
    EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos);
    // No listing of the database's every line either: the reports of a subsection are few.
    EXPECT_LT(run.err.size(), 16u << 20);
  }
}

// A word the reader shows is found by the tool's search, and one it does not show is not.
TEST_P(ToolAtScale, SearchFindsWhatTheReaderShows) {
  const ScaleDatabase& database = GetParam();
  ScratchDirectory directory;
  directory.Write("db", database.bytes());
  const ToolRun present = RunCapped(directory.path, {"search", "db", database.present});
  EXPECT_GT(present.out_bytes, 0);
  EXPECT_LE(present.status, 2);
  for (const char* word : {database.hidden, database.absent}) {
    const ToolRun run = RunCapped(directory.path, {"search", "db", word});
    EXPECT_EQ(run.out_bytes, 0) << word;
    EXPECT_GE(run.status, 1) << word;
    EXPECT_LE(run.status, 2) << word;
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, ToolAtScale, testing::ValuesIn(ScaleDatabases()),
                         [](const testing::TestParamInfo<ScaleDatabase>& info) {
                           return ScaleTestName(info.param);
                         });

}  // namespace

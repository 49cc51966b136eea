// The real ovrin-db program and its files: outputs that replace their targets only when
// complete, outputs refused when they are inputs, write failures reported without a signal,
// bounded reading of whatever it is given, the command line and the exit statuses.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sanitizers.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"

namespace {

namespace fs = std::filesystem;

// The tool refuses the endless inputs before reading them, under the sanitizer too.
constexpr long kSmallMemoryKb = kAddressSanitizer ? 160 * 1024 : 32 * 1024;

struct Limits {
  long file_size = -1;       // RLIMIT_FSIZE, bytes
  long address = -1;         // RLIMIT_AS, bytes
  std::string input;         // a file for standard input ("" for /dev/null)
  std::string output;        // a file for standard output ("" for a scratch file read back)
  bool append = false;       // output opened for appending, as the shell's >> opens it
  std::string tmpdir;        // TMPDIR, when not empty
  bool closed_pipe = false;  // standard output a pipe nobody reads
};

struct ToolRun {
  int status = -1;  // the exit status; 128 + the signal for a signal
  std::string out;
  std::string err;
  long max_rss_kb = 0;
};

// Runs ovrin-db with args in the directory dir (standard output and errors to files there).
ToolRun RunTool(const std::string& dir, const std::vector<std::string>& args, Limits limits = {}) {
  const std::string out_file = limits.output.empty() ? dir + ".stdout" : limits.output;
  const std::string err_file = dir + ".stderr";
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int in = open(limits.input.empty() ? "/dev/null" : limits.input.c_str(), O_RDONLY);
    int out =
        open(out_file.c_str(), O_WRONLY | O_CREAT | (limits.append ? O_APPEND : O_TRUNC), 0644);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    int ends[2];
    if (limits.closed_pipe && pipe(ends) == 0) {
      close(ends[0]);
      dup2(ends[1], 1);
    }
    if (limits.file_size >= 0) {
      rlimit limit{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.address >= 0 && !kAddressSanitizer) {
      rlimit limit{static_cast<rlim_t>(limits.address), static_cast<rlim_t>(limits.address)};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (!limits.tmpdir.empty()) setenv("TMPDIR", limits.tmpdir.c_str(), 1);
    // A runaway run ends by itself instead of holding up the suite.
    alarm(60);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(OVRIN_DB_TOOL));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(OVRIN_DB_TOOL, argv.data());
    _exit(122);
  }
  ToolRun run;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.max_rss_kb = usage.ru_maxrss;
  if (limits.output.empty()) run.out = FileBytes(out_file);
  run.err = FileBytes(err_file);
  fs::remove(dir + ".stdout");
  fs::remove(err_file);
  return run;
}

// A source of sections long enough that its database, its decompiled source and its pages are
// each far over 8 KiB; word tells two such sources apart.
std::string BigSource(const std::string& word) {
  std::string source = "@database Big " + word + "\n\n@section main: Main " + word + "\n";
  for (int k = 1; k <= 20; ++k)
    source += "  [Part " + std::to_string(k) + "](p" + std::to_string(k) + ")\n";
  for (int line = 1; line <= 150; ++line)
    source += word + " main line " + std::to_string(line) + " with some more text on it\n";
  for (int k = 1; k <= 20; ++k) {
    source += "\n@section p" + std::to_string(k) + ": Part " + std::to_string(k) + "\n";
    for (int line = 1; line <= 150; ++line)
      source += word + " line " + std::to_string(line) + " of part " + std::to_string(k) + "\n";
    source += "  [Back](main)\n";
  }
  return source;
}

std::string SmallSource(const std::string& word) {
  return "@database Small " + word + "\n\n@section main: Main " + word + "\nJust " + word + "\n";
}

// The names in dir that begin with a dot: what a write left behind.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(entry.path().string());
  }
  return names;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A scratch directory with the two sources, their databases and a directory of pages.
class ToolFiles : public testing::Test {
 protected:
  void SetUp() override {
    umask(022);
    dir_.Write("old.ovh", SmallSource("old"));
    dir_.Write("new.ovh", BigSource("new"));
    ASSERT_EQ(RunTool(dir_.path, {"build", "old.ovh", "-o", "old.db"}).status, 0);
    ASSERT_EQ(RunTool(dir_.path, {"build", "new.ovh", "-o", "new.db"}).status, 0);
    ASSERT_EQ(RunTool(dir_.path, {"export-html", "old.db", "-o", "pages"}).status, 0);
  }
  std::string Path(const std::string& name) const { return dir_.path + name; }
  ScratchDirectory dir_;
};

// One command that writes over an existing target, and the target.
struct WriteCase {
  const char* name;
  std::vector<std::string> args;
  std::string target;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

const WriteCase kWriteCases[] = {
    {"build", {"build", "new.ovh", "-o", "target"}, "target"},
    {"decompile", {"decompile", "new.db", "-o", "target"}, "target"},
    {"dump", {"dump", "-o", "target", "new.db"}, "target"},
    {"export_html_page", {"export-html", "new.db", "-o", "pages"}, "pages/1.html"},
};

class Replacing : public ToolFiles, public testing::WithParamInterface<WriteCase> {};

// A reader that has the old target open keeps reading the old one; the new one is whole, keeps
// the old one's permissions, and nothing is left beside it.
TEST_P(Replacing, ReplacesTheTargetWithANewFile) {
  const WriteCase& c = GetParam();
  if (c.target == "target") std::ofstream(Path("target")) << "the old target\n";
  ASSERT_EQ(chmod(Path(c.target).c_str(), 0600), 0);
  const std::string old_bytes = FileBytes(Path(c.target));
  int held = open(Path(c.target).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  struct stat before {};
  fstat(held, &before);

  ToolRun run = RunTool(dir_.path, c.args);
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat after {};
  ASSERT_EQ(stat(Path(c.target).c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  std::string held_bytes(static_cast<std::size_t>(before.st_size) + 1, '\0');
  held_bytes.resize(static_cast<std::size_t>(pread(held, held_bytes.data(), held_bytes.size(), 0)));
  close(held);
  EXPECT_EQ(held_bytes, old_bytes);
  EXPECT_NE(FileBytes(Path(c.target)), old_bytes);
  EXPECT_TRUE(Leftovers(dir_.path).empty());
}

// Under a file size limit every write fails: reported as such, with no signal, the old target
// untouched and no partial file left.
TEST_P(Replacing, AFailedWriteLeavesTheTargetAsItWas) {
  const WriteCase& c = GetParam();
  if (c.target == "target") std::ofstream(Path("target")) << "the old target\n";
  const std::string old_bytes = FileBytes(Path(c.target));
  Limits limits;
  limits.file_size = 8192;
  ToolRun run = RunTool(dir_.path, c.args, limits);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, "ovrin-db: write ")) << run.err;
  EXPECT_TRUE(Contains(run.err, ": File too large\n")) << run.err;
  EXPECT_EQ(FileBytes(Path(c.target)), old_bytes);
  EXPECT_TRUE(Leftovers(dir_.path).empty());
}

// A new target is made with the usual permissions.
TEST_P(Replacing, ANewTargetGetsTheUmasksPermissions) {
  const WriteCase& c = GetParam();
  fs::remove_all(Path("pages"));
  ASSERT_EQ(RunTool(dir_.path, c.args).status, 0);
  struct stat made {};
  ASSERT_EQ(stat(Path(c.target).c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0644u);
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, Replacing, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source of sections sections of a page each: its export writes a page after another for a
// while.
std::string ManySections(int sections) {
  std::string source = "@database Many\n\n@section main: Main\n  [First](p2)\n";
  for (int k = 2; k <= sections; ++k) {
    source += "\n@section p" + std::to_string(k) + ": Part " + std::to_string(k) + "\n";
    for (int line = 1; line <= 20; ++line)
      source += "line " + std::to_string(line) + " of part " + std::to_string(k) + "\n";
    source += "  [Back](main)\n";
  }
  return source;
}

// Runs ovrin-db in dir without waiting for it; its process id.
pid_t SpawnTool(const std::string& dir, const std::vector<std::string>& args) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    alarm(60);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(OVRIN_DB_TOOL));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(OVRIN_DB_TOOL, argv.data());
    _exit(122);
  }
  return child;
}

// Waits until process pid has a file of directory open (a new file being written there); false
// when the process ends first.
bool WaitUntilWritingIn(pid_t pid, const std::string& directory) {
  const std::string proc = "/proc/" + std::to_string(pid) + "/fd";
  for (int look = 0; look < 200000; ++look) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc, error)) {
      std::error_code unreadable;
      const std::string file = fs::read_symlink(entry.path(), unreadable).string();
      if (!unreadable && file.rfind(directory, 0) == 0) return true;
    }
    if (error || waitpid(pid, nullptr, WNOHANG) != 0) return false;
    usleep(100);
  }
  return false;
}

// An end in the middle of a write leaves nothing beside the target: no partial page after
// SIGTERM, SIGHUP or SIGINT (nor SIGKILL, whose end nothing can act on: the new file has no name
// until it is complete), and the pages written before are whole.
TEST_F(ToolFiles, NoPartialFileAfterASignalOrAKill) {
  std::ofstream(Path("many.ovh")) << ManySections(1500);
  ASSERT_EQ(RunTool(dir_.path, {"build", "many.ovh", "-o", "many.db"}).status, 0);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    fs::remove_all(Path("many"));
    fs::create_directory(Path("many"));
    pid_t tool = SpawnTool(dir_.path, {"export-html", "many.db", "-o", "many"});
    const bool writing = WaitUntilWritingIn(tool, fs::canonical(Path("many")).string() + "/");
    kill(tool, signal_number);
    int status = 0;
    waitpid(tool, &status, 0);
    ASSERT_TRUE(writing) << "the export ended before it was seen writing";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(Leftovers(Path("many")), std::vector<std::string>{});
    for (const auto& page : fs::directory_iterator(Path("many"))) {
      if (page.path().extension() == ".html") {
        EXPECT_TRUE(Contains(FileBytes(page.path().string()), "</html>")) << page.path();
      }
    }
  }
}

// A write to standard output that fails is reported, with status 2.
TEST_F(ToolFiles, AFailedStandardOutputIsReported) {
  const std::vector<std::vector<std::string>> commands = {
      {"dump", "new.db"},
      {"decompile", "new.db", "-o", "-"},
      {"build", "new.ovh", "-o", "-"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    Limits limits;
    limits.output = "/dev/full";
    ToolRun run = RunTool(dir_.path, args, limits);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.substr(run.err.find("ovrin-db: write")),
              "ovrin-db: write standard output: No space left on device\n");
    limits = Limits{};
    limits.closed_pipe = true;
    run = RunTool(dir_.path, args, limits);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.substr(run.err.find("ovrin-db: write")),
              "ovrin-db: write standard output: Broken pipe\n");
  }
  // A device named as the output is written, not replaced.
  ToolRun full = RunTool(dir_.path, {"dump", "-o", "/dev/full", "new.db"});
  EXPECT_EQ(full.status, 2);
  EXPECT_TRUE(Contains(full.err, "ovrin-db: write /dev/full: No space left on device\n"))
      << full.err;
  EXPECT_EQ(RunTool(dir_.path, {"dump", "-o", "/dev/null", "new.db"}).status, 0);
}

// An output that is an input, by its name or through a link, is refused before anything is
// written.
TEST_F(ToolFiles, RefusesAnOutputThatIsAnInput) {
  fs::create_symlink("old.ovh", Path("link.ovh"));
  fs::create_hard_link(Path("old.db"), Path("hard.db"));
  fs::create_symlink("old.db", Path("link.db"));
  const std::vector<std::vector<std::string>> commands = {
      {"build", "old.ovh", "-o", "old.ovh"},    {"build", "new.ovh", "old.ovh", "-o", "link.ovh"},
      {"build", "link.ovh", "-o", "./old.ovh"}, {"decompile", "old.db", "-o", "old.db"},
      {"decompile", "old.db", "-o", "hard.db"}, {"decompile", "link.db", "-o", "old.db"},
      {"dump", "old.db", "-o", "link.db"},
  };
  const std::string source = FileBytes(Path("old.ovh"));
  const std::string database = FileBytes(Path("old.db"));
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1] + " -> " + args.back());
    ToolRun run = RunTool(dir_.path, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "is the input")) << run.err;
    EXPECT_EQ(FileBytes(Path("old.ovh")), source);
    EXPECT_EQ(FileBytes(Path("old.db")), database);
  }
  // A page of the export may not be the database either.
  fs::copy_file(Path("old.db"), Path("pages/1.html"), fs::copy_options::overwrite_existing);
  ToolRun run = RunTool(dir_.path, {"export-html", "pages/1.html", "-o", "pages"});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.err, "is the input")) << run.err;
  EXPECT_EQ(FileBytes(Path("pages/1.html")), database);
}

// An input on standard input is the file it reads: an output onto that file, or standard
// output onto an input, is refused too, and the file stays as it was.
TEST_F(ToolFiles, RefusesAnOutputOntoTheFileOfStandardInput) {
  struct StandardCase {
    std::vector<std::string> args;
    std::string input;   // standard input
    std::string output;  // standard output, appended to ("" for a scratch file)
    std::string kept;    // the file that must stay as it was
  };
  const StandardCase cases[] = {
      {{"build", "-", "-o", "old.ovh"}, "old.ovh", "", "old.ovh"},
      {{"build", "new.ovh", "-", "-o", "./old.ovh"}, "old.ovh", "", "old.ovh"},
      {{"decompile", "-", "-o", "old.db"}, "old.db", "", "old.db"},
      {{"dump", "-", "-o", "old.db"}, "old.db", "", "old.db"},
      {{"export-html", "-", "-o", "pages"}, "pages/1.html", "", "pages/1.html"},
      {{"dump", "old.db"}, "", "old.db", "old.db"},
      {{"build", "old.ovh", "-o", "-"}, "", "old.ovh", "old.ovh"},
  };
  fs::copy_file(Path("old.db"), Path("pages/1.html"), fs::copy_options::overwrite_existing);
  for (const StandardCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const std::string kept = FileBytes(Path(c.kept));
    Limits limits;
    if (!c.input.empty()) limits.input = Path(c.input);
    if (!c.output.empty()) {
      limits.output = Path(c.output);
      limits.append = true;
    }
    ToolRun run = RunTool(dir_.path, c.args, limits);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, "is the input")) << run.err;
    EXPECT_EQ(FileBytes(Path(c.kept)), kept);
    EXPECT_TRUE(Leftovers(dir_.path).empty());
  }
  // A device on standard input (as a terminal is) is no file to lose: the source is read from it.
  ToolRun device = RunTool(dir_.path, {"build", "-", "-o", "-"});
  EXPECT_EQ(device.status, 2) << device.err;
  EXPECT_TRUE(Contains(device.err, "is a character device")) << device.err;
}

// The names export-html writes are its own: a symbolic link, a FIFO or a device planted at one
// is replaced, never followed or written into.
TEST_F(ToolFiles, ExportReplacesWhatIsPlantedAtItsNames) {
  std::ofstream(Path("victim.txt")) << "the victim\n";
  fs::create_directory(Path("planted"));
  fs::create_symlink("../victim.txt", Path("planted/1.html"));
  fs::create_symlink("../victim.txt", Path("planted/index.html"));
  fs::create_symlink("../missing.txt", Path("planted/ovrin.css"));
  ASSERT_EQ(mkfifo(Path("planted/2.html").c_str(), 0644), 0);
  std::ofstream(Path("two.ovh")) << "@database Two\n@section main: A\n[b](b)\n@section b: B\nb\n";
  ASSERT_EQ(RunTool(dir_.path, {"build", "two.ovh", "-o", "two.db"}).status, 0);
  ToolRun run = RunTool(dir_.path, {"export-html", "two.db", "-o", "planted"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FileBytes(Path("victim.txt")), "the victim\n");
  EXPECT_FALSE(fs::exists(Path("missing.txt")));
  for (const char* name : {"1.html", "2.html", "index.html", "ovrin.css"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("planted/") + name)));
  }
  // Read only once it is a file: a FIFO still there would wait for a writer.
  if (fs::is_regular_file(fs::symlink_status(Path("planted/2.html")))) {
    EXPECT_TRUE(Contains(FileBytes(Path("planted/2.html")), "</html>"));
  }
  EXPECT_TRUE(Leftovers(Path("planted")).empty());
}

// Files that never end, are far too large, or are no database: refused at once, in little
// memory (the address space is limited so that reading them whole fails fast).
struct InputCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string message;
};

void PrintTo(const InputCase& c, std::ostream* out) {
  *out << c.name;
}

class Inputs : public ToolFiles, public testing::WithParamInterface<InputCase> {};

TEST_P(Inputs, RefusedAtOnceInLittleMemory) {
  const InputCase& c = GetParam();
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  std::ofstream(Path("huge.ovh")).close();
  fs::resize_file(Path("huge.ovh"), 65L * 1024 * 1024);
  std::ofstream(Path("text.ovh")) << BigSource("plain");
  Limits limits;
  limits.address = 1024L * 1024 * 1024;
  ToolRun run = RunTool(dir_.path, c.args, limits);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
  EXPECT_LT(run.max_rss_kb, kSmallMemoryKb);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Inputs,
    testing::Values(
        InputCase{"dump_zero", {"dump", "/dev/zero"}, 2, "/dev/zero: is a character device"},
        InputCase{"decompile_urandom",
                  {"decompile", "/dev/urandom", "-o", "x.ovh"},
                  2,
                  "/dev/urandom: error: cannot read the database: is a character device"},
        InputCase{"export_zero",
                  {"export-html", "/dev/zero", "-o", "x"},
                  2,
                  "/dev/zero: is a character device"},
        InputCase{"check_urandom", {"check", "/dev/urandom"}, 2, "is a character device"},
        InputCase{"dump_fifo", {"dump", "fifo"}, 2, "fifo: is not a regular file"},
        InputCase{"build_zero", {"build", "/dev/zero", "-o", "x.db"}, 2, "is a character device"},
        InputCase{"build_huge", {"build", "huge.ovh", "-o", "x.db"}, 2, "larger than 64 MiB"},
        InputCase{"check_huge", {"check", "huge.ovh"}, 2, "larger than 64 MiB"},
        InputCase{"dump_source",
                  {"dump", "text.ovh"},
                  1,
                  "text.ovh: error: not a help database (is it a source? build it with ovrin-db "
                  "build)\n"},
        InputCase{"dump_small_source",
                  {"dump", "old.ovh"},
                  1,
                  "old.ovh: error: not a help database (is it a source? build it with ovrin-db "
                  "build)\n"},
        InputCase{"decompile_source",
                  {"decompile", "text.ovh", "-o", "x.ovh"},
                  1,
                  "not a help database (is it a source?"}),
    [](const auto& info) { return std::string(info.param.name); });

// A database of 500 MB, nearly all a hole after its records: read by record, not whole.
TEST_F(ToolFiles, AHugeSparseDatabaseCostsLittleMemory) {
  fs::copy_file(Path("new.db"), Path("sparse.db"));
  fs::resize_file(Path("sparse.db"), 500L * 1024 * 1024);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", "sparse.db"},
                                               {"check", "sparse.db"},
                                               {"decompile", "sparse.db", "-o", "sparse.ovh"}}) {
    SCOPED_TRACE(args[0]);
    ToolRun run = RunTool(dir_.path, args);
    EXPECT_EQ(run.status, 0) << run.err;
    if (args[0] != "decompile") {
      EXPECT_TRUE(Contains(run.err, "after record 32767")) << run.err;
    }
    EXPECT_LT(run.max_rss_kb, kSmallMemoryKb);
  }
  EXPECT_TRUE(Contains(FileBytes(Path("sparse.ovh")), "new line 150 of part 20"));
}

// Every way of giving an option or an operand means the same.
TEST_F(ToolFiles, OptionsTheUnixWay) {
  ASSERT_EQ(RunTool(dir_.path, {"build", "old.ovh", "-o", "reference.db"}).status, 0);
  const std::string reference = FileBytes(Path("reference.db"));
  fs::copy_file(Path("old.ovh"), Path("-dash.ovh"));
  struct FormCase {
    std::vector<std::string> args;
    std::string input;  // standard input
  };
  const FormCase forms[] = {
      {{"build", "-oout.db", "old.ovh"}, ""},
      {{"build", "-o", "out.db", "old.ovh"}, ""},
      {{"build", "--output=out.db", "old.ovh"}, ""},
      {{"build", "--output", "out.db", "old.ovh"}, ""},
      {{"build", "old.ovh", "--output", "out.db"}, ""},
      {{"build", "-o", "out.db", "--", "-dash.ovh"}, ""},
      {{"build", "-o", "out.db", "-"}, "old.ovh"},
  };
  for (const FormCase& form : forms) {
    SCOPED_TRACE(form.args[1] + " " + form.args[2] + " " + form.args.back());
    fs::remove(Path("out.db"));
    Limits limits;
    if (!form.input.empty()) limits.input = Path(form.input);
    ToolRun run = RunTool(dir_.path, form.args, limits);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileBytes(Path("out.db")), reference);
  }
  // - as the output is standard output.
  EXPECT_EQ(RunTool(dir_.path, {"build", "-o", "-", "old.ovh"}).out, reference);
  ASSERT_EQ(RunTool(dir_.path, {"decompile", "old.db", "-o", "old-back.ovh"}).status, 0);
  EXPECT_EQ(RunTool(dir_.path, {"decompile", "--output=-", "old.db"}).out,
            FileBytes(Path("old-back.ovh")));
  ASSERT_EQ(RunTool(dir_.path, {"dump", "-odump.txt", "old.db"}).status, 0);
  EXPECT_EQ(RunTool(dir_.path, {"dump", "old.db", "--output", "-"}).out,
            FileBytes(Path("dump.txt")));
  EXPECT_FALSE(fs::exists(Path("-")));
  // A source on standard input, for check too.
  Limits bad_input;
  bad_input.input = dir_.Write("bad.ovh", "@section main\n[a](none)\n");
  ToolRun checked = RunTool(dir_.path, {"check", "-"}, bad_input);
  EXPECT_EQ(checked.status, 1);
  EXPECT_TRUE(Contains(checked.err, "-:2:")) << checked.err;
  // A database on standard input is read in place as well.
  Limits from_input;
  from_input.input = Path("old.db");
  ToolRun dumped = RunTool(dir_.path, {"dump", "-"}, from_input);
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out.substr(dumped.out.find('\n')),
            FileBytes(Path("dump.txt")).substr(FileBytes(Path("dump.txt")).find('\n')));
  // Wrong options are named.
  ToolRun wrong = RunTool(dir_.path, {"build", "old.ovh", "--frobnicate", "-o", "x.db"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_TRUE(Contains(wrong.err, "unknown option '--frobnicate'")) << wrong.err;
  ToolRun missing = RunTool(dir_.path, {"decompile", "old.db", "--output"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err, "option '--output' needs an argument")) << missing.err;
}

TEST_F(ToolFiles, VersionAndHelp) {
  ToolRun version = RunTool(dir_.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  // The same build as the reader's.
  std::string reader = std::string("'") + OVRIN_READER + "' --version";
  std::FILE* pipe = popen(reader.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  ASSERT_EQ(std::string(line).rfind("ovrin 1.2 (build ", 0), 0u) << line;
  EXPECT_EQ(version.out, std::string("ovrin-db") + (line + 5));
  for (const char* command : {"build", "dump", "check", "decompile", "export-html", "view"}) {
    SCOPED_TRACE(command);
    ToolRun help = RunTool(dir_.path, {command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: ovrin-db ") + command, 0), 0u) << help.out;
    EXPECT_TRUE(Contains(help.out, "Exit status: ")) << help.out;
    EXPECT_TRUE(Contains(help.out, "2 a wrong command line")) << help.out;
  }
  ToolRun overall = RunTool(dir_.path, {"--help"});
  EXPECT_TRUE(Contains(overall.out, "view [--at NAME] SOURCE...")) << overall.out;
  EXPECT_TRUE(Contains(overall.out, "Exit status: 0 success")) << overall.out;
}

// One scheme for every command: 1 the input has errors, 2 usage or system errors.
TEST_F(ToolFiles, ExitStatuses) {
  dir_.Write("bad.ovh", "@section main\n[a](none)\n");
  dir_.Write("warn.ovh", "@section main\nhi\n\n@section lost\nx\n");
  struct StatusCase {
    std::vector<std::string> args;
    int status;
  };
  const StatusCase cases[] = {
      {{"build", "bad.ovh", "-o", "x.db"}, 1},
      {{"check", "bad.ovh"}, 1},
      {{"view", "bad.ovh"}, 1},
      {{"check", "warn.ovh"}, 0},
      {{"check", "-Werror", "warn.ovh"}, 1},
      {{"check", "--Werror", "warn.ovh"}, 1},
      {{"build", "none.ovh", "-o", "x.db"}, 2},
      {{"check", "none.ovh"}, 2},
      {{"check", "none.db"}, 2},
      {{"check", "old.db", "none.db"}, 2},
      {{"dump", "none.db"}, 2},
      {{"decompile", "none.db", "-o", "x.ovh"}, 2},
      {{"export-html", "none.db", "-o", "x"}, 2},
      {{"view", "none.ovh"}, 2},
      {{"build", "old.ovh", "-o", "missing/x.db"}, 2},
      {{"dump", "old.db", "9"}, 2},
      {{"check", "-Wfoo", "warn.ovh"}, 2},
      {{"dump"}, 2},
      {{"frobnicate"}, 2},
  };
  for (const StatusCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args)
      shown += arg + " ";
    SCOPED_TRACE(shown);
    Limits limits;
    limits.tmpdir = Path("tmp");
    fs::create_directories(limits.tmpdir);
    ToolRun run = RunTool(dir_.path, c.args, limits);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(fs::is_empty(limits.tmpdir));
  }
}

// view removes its database also when the reader fails (here: no terminal), and passes the
// reader's status on.
TEST_F(ToolFiles, ViewCleansUpAfterAFailingReader) {
  Limits limits;
  limits.tmpdir = Path("tmp");
  fs::create_directories(limits.tmpdir);
  ToolRun run = RunTool(dir_.path, {"view", "old.ovh"}, limits);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.status, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, "ovrin: ")) << run.err;
  EXPECT_TRUE(fs::is_empty(limits.tmpdir));
}

}  // namespace

// --replace-unstorable, as each command that compiles sources takes it: the typography that
// cannot be stored is then a warning, and the database is written.
TEST_F(ToolFiles, ReplaceUnstorableTurnsTheErrorsIntoWarnings) {
  dir_.Write("yo.ovh", "@database Т\n@section main: Меню\nЁжик — «ёлка»\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"build", "yo.ovh", "-o", "yo.db"}, 1, "yo.ovh:3:1: error: 'Ё'"},
      {{"build", "--replace-unstorable", "yo.ovh", "-o", "yo.db"}, 0, "written as 'Е'"},
      {{"check", "yo.ovh"}, 1, "note: write 'е' instead"},
      {{"check", "--replace-unstorable", "yo.ovh"}, 0, "yo.ovh:3:6: warning: '—'"},
      {{"check", "--replace-unstorable", "-Werror", "yo.ovh"}, 1, "written as '\"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ToolRun run = RunTool(dir_.path, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
  }
  EXPECT_TRUE(Contains(RunTool(dir_.path, {"dump", "yo.db"}).out, "Еж")) << "not written";
}

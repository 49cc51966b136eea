// The tool's file calls on whatever system the tests run: outputs that replace their target
// whole, the output-is-an-input check and the refused inputs. Names are UTF-8, as the tool keeps
// them, also on Windows.
#include "ovrin-db/tool_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {

// The names in a directory, as UTF-8.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(NativePath(directory))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

struct ReplaceCase {
  const char* name;
  const char* target;  // in the scratch directory
  bool existing;       // the target is there before
};

constexpr ReplaceCase kReplaceCases[] = {
    {"new_file", "help.db", false},
    {"existing_file", "help.db", true},
    {"cyrillic_name", "\xD1\x81\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.db",
     true},  // справка
};

class WholeOutputs : public testing::TestWithParam<ReplaceCase> {};

// Bytes of every value, a CR LF and a Ctrl+Z among them: written as they are, in binary.
std::string EveryByte() {
  std::string bytes = "\r\n\x1A";
  for (int b = 0; b < 256; ++b)
    bytes += static_cast<char>(b);
  return bytes;
}

TEST_P(WholeOutputs, TheTargetHoldsTheBytesAndNothingIsLeftBeside) {
  const ReplaceCase& c = GetParam();
  ScratchDirectory directory;
  if (c.existing) directory.Write(c.target, "the old contents, longer than nothing");
  std::string reason;
  ASSERT_TRUE(WriteWholeFile(directory.path + c.target, EveryByte(), reason)) << reason;
  EXPECT_EQ(directory.Read(c.target), EveryByte());
  EXPECT_EQ(Names(directory.path), std::vector<std::string>{c.target});
}

INSTANTIATE_TEST_SUITE_P(ToolFiles, WholeOutputs, testing::ValuesIn(kReplaceCases),
                         [](const testing::TestParamInfo<ReplaceCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ToolFiles, AnOutputWhereNoneCanBeMadeFailsWithAReason) {
  ScratchDirectory directory;
  std::string reason;
  EXPECT_FALSE(WriteWholeFile(directory.path + "missing/help.db", "bytes", reason));
  EXPECT_NE(reason, "");
  EXPECT_TRUE(Names(directory.path).empty());
}

// A directory cannot be replaced: refused as one before anything is made, whatever the rename
// would have said ("Device or resource busy" for the root).
TEST(ToolFiles, AnOutputThatIsADirectoryIsRefusedAsOne) {
  ScratchDirectory directory;
  std::filesystem::create_directory(NativePath(directory.path + "folder"));
  for (const std::string& name :
       {std::string("/"), directory.path + "folder", directory.path + "folder/"}) {
    SCOPED_TRACE(name);
    std::string reason;
    EXPECT_FALSE(WriteWholeFile(name, "bytes", reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_TRUE(Names(directory.path + "folder").empty());
  }
}

#ifndef _WIN32
// Linux makes the new file without a name: none is seen beside the target while it is written.
TEST(ToolFiles, TheNewFileHasNoNameUntilItIsComplete) {
  ScratchDirectory directory;
  directory.Write("help.db", "old");
  OutputFile file;
  std::string reason;
  ASSERT_TRUE(OpenOutputFile(directory.path + "help.db", file, reason)) << reason;
  ASSERT_TRUE(WriteOutputFile(file, "new bytes", 9, reason)) << reason;
  EXPECT_TRUE(file.unnamed);
  EXPECT_EQ(Names(directory.path), std::vector<std::string>{"help.db"});
  ASSERT_TRUE(FinishOutputFile(file, reason)) << reason;
  EXPECT_EQ(directory.Read("help.db"), "new bytes");
  EXPECT_EQ(Names(directory.path), std::vector<std::string>{"help.db"});
}

// Where the new file has a name beside the target, an ending signal in the middle of the write
// removes it before the process ends by that signal.
TEST(ToolFiles, AnEndingSignalRemovesTheNamedNewFile) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ScratchDirectory directory;
    directory.Write("help.db", "old");
    const pid_t child = fork();
    if (child == 0) {
      OutputFile file;
      std::string reason;
      if (!OpenNamedOutputFile(directory.path + "help.db", file, reason)) _exit(2);
      if (!WriteOutputFile(file, "partial", 7, reason)) _exit(3);
      if (Names(directory.path).size() != 2) _exit(4);  // the target and the new file
      raise(signal_number);
      _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(Names(directory.path), std::vector<std::string>{"help.db"});
    EXPECT_EQ(directory.Read("help.db"), "old");
  }
}
#endif

TEST(ToolFiles, SameFileByWhateverNameAndOnlyThen) {
  ScratchDirectory directory;
  std::filesystem::create_directory(NativePath(directory.path + "sub"));
  const std::string file = directory.Write("main.ovh", "@section main: A\n");
  directory.Write("other.ovh", "@section main: A\n");
  struct NameCase {
    std::string other;
    bool same;
  };
  const NameCase cases[] = {
      {file, true},
      {directory.path + "./main.ovh", true},
      {directory.path + "sub/../main.ovh", true},
      {directory.path + "other.ovh", false},  // the same bytes, another file
      {directory.path + "missing.ovh", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(SameFile(file, c.other), c.same);
    EXPECT_EQ(SameFile(c.other, file), c.same);
  }
}

// Standard input reading a file, for as long as the record lives.
struct StandardInputFrom {
  int saved = -1;
  explicit StandardInputFrom(const std::string& name) {
#ifdef _WIN32
    const int file = _wopen(NativePath(name).c_str(), _O_RDONLY | _O_BINARY);
    saved = _dup(0);
    _dup2(file, 0);
    _close(file);
#else
    const int file = open(name.c_str(), O_RDONLY);
    saved = dup(0);
    dup2(file, 0);
    close(file);
#endif
  }
  ~StandardInputFrom() {
#ifdef _WIN32
    _dup2(saved, 0);
    _close(saved);
#else
    dup2(saved, 0);
    close(saved);
#endif
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;
};

// "-" as an input is the file standard input reads: an output of that file's, by any name,
// would write over it.
TEST(ToolFiles, AnOutputOntoTheFileOfStandardInputWritesOverIt) {
  ScratchDirectory directory;
  const std::string file = directory.Write("main.ovh", "@section main: A\n");
  directory.Write("other.ovh", "@section main: A\n");
  StandardInputFrom input(file);
  struct OverCase {
    std::string output;
    bool over;
  };
  const OverCase cases[] = {
      {file, true},
      {directory.path + "./main.ovh", true},
      {directory.path + "other.ovh", false},
      {directory.path + "missing.ovh", false},
  };
  for (const OverCase& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(WritesOver(c.output, LinkAtOutput::kFollowed, "-"), c.over);
    EXPECT_EQ(WritesOver(c.output, LinkAtOutput::kFollowed, file), c.over);
  }
}

#ifndef _WIN32
// A link at the output's name writes over what it names only where the output follows it.
TEST(ToolFiles, ALinkWritesOverItsFileOnlyWhereItIsFollowed) {
  ScratchDirectory directory;
  const std::string file = directory.Write("main.db", "bytes");
  std::filesystem::create_symlink("main.db", directory.path + "link.db");
  EXPECT_TRUE(WritesOver(directory.path + "link.db", LinkAtOutput::kFollowed, file));
  EXPECT_FALSE(WritesOver(directory.path + "link.db", LinkAtOutput::kReplaced, file));
  EXPECT_TRUE(WritesOver(file, LinkAtOutput::kReplaced, directory.path + "link.db"));
}
#endif

// A batch of files: each whole under its name, links and older files at the names replaced,
// nothing left beside them, and one sync for a batch, not one for each file.
TEST(ToolFiles, ABatchPutsEveryFileInPlaceWhole) {
  ScratchDirectory directory;
  directory.Write("victim.txt", "the victim");
  directory.Write("2.html", "an old page");
#ifndef _WIN32
  std::filesystem::create_symlink("victim.txt", directory.path + "1.html");
#endif
  OutputBatch batch;
  StartOutputBatch(directory.path, batch);
  const int files = kBatchFiles + 3;
  std::string reason;
  for (int k = 1; k <= files; ++k) {
    ASSERT_TRUE(
        AddBatchFile(batch, std::to_string(k) + ".html", "page " + std::to_string(k), reason))
        << reason;
  }
  ASSERT_TRUE(FinishOutputBatch(batch, reason)) << reason;
  for (int k = 1; k <= files; ++k)
    EXPECT_EQ(directory.Read(std::to_string(k) + ".html"), "page " + std::to_string(k));
  EXPECT_EQ(directory.Read("victim.txt"), "the victim");
  EXPECT_EQ(static_cast<int>(Names(directory.path).size()), files + 1);
#ifndef _WIN32
  // Two batches and the directory.
  EXPECT_EQ(batch.syncs, 3);
#endif
}

TEST(ToolFiles, ASourceIsReadWholeAndInBinary) {
  ScratchDirectory directory;
  const std::string name = directory.Write("source.ovh", EveryByte());
  std::string bytes;
  std::string reason;
  ASSERT_TRUE(ReadWholeFile(name, bytes, reason)) << reason;
  EXPECT_EQ(bytes, EveryByte());
}

TEST(ToolFiles, InputsThatAreNoFilesAreRefusedWithTheirReason) {
  ScratchDirectory directory;
  std::filesystem::create_directory(NativePath(directory.path + "folder"));
  struct InputCase {
    std::string name;
    std::string reason;
  };
  const InputCase cases[] = {
      {directory.path + "missing.db", "No such file or directory"},
      {directory.path + "folder", "is a directory"},
      {kNullDevice, "is a character device, not a file"},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    std::string reason;
    EXPECT_FALSE(ReadWholeFile(c.name, bytes, reason));
    EXPECT_EQ(reason, c.reason);
    long size = 0;
    reason.clear();
    EXPECT_EQ(OpenDatabaseInput(c.name, size, reason), -1);
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace

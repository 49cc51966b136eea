// The state file on the disk: where it goes, that a missing, damaged or unwritable one is passed
// over in silence, that a database is known by its file whatever its name, and that readers
// ending together leave a whole file with every one's places.
#include "state/state_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");  // an empty value removes it there
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

#ifdef _WIN32
constexpr char kBaseVariable[] = "LOCALAPPDATA";
#else
constexpr char kBaseVariable[] = "XDG_STATE_HOME";
#endif

bool Same(const Place& a, const Place& b) {
  return a.subsection == b.subsection && a.top_line == b.top_line &&
         a.selected_link == b.selected_link;
}

class StateFileTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(NativePath(directory_.path)) / "state";
    SetVariable(kBaseVariable, base_.string().c_str());
    SetVariable(kNoStateVariable, nullptr);
    database_ = directory_.Write("help.db", "a database");
  }
  void TearDown() override {
    SetVariable(kBaseVariable, nullptr);
    UsePlaces(nullptr);
  }

  fs::path File() const { return base_ / "ovrin" / "places"; }

  std::string FileText() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void WriteFileText(const std::string& text) {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }

  ScratchDirectory directory_;
  fs::path base_;
  std::string database_;
};

TEST_F(StateFileTest, AMissingFileGivesNothingAndAMarkMakesItAndItsDirectories) {
  UsePlaces(database_.c_str());
  EXPECT_EQ(LastPlace().subsection, 0);
  EXPECT_EQ(MarkedPlace(1).subsection, 0);
  EXPECT_FALSE(fs::exists(base_)) << "reading makes nothing";
  SetMark(MarkNumber('k'), Place{3, 4, 5});
  EXPECT_TRUE(fs::is_regular_file(File()));
#ifndef _WIN32
  EXPECT_EQ(fs::status(File().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_NE(FileText().find("mark k 3 4 5\n"), std::string::npos) << FileText();
  SaveLastPlace(Place{6, 7, 8});
  UsePlaces(database_.c_str());  // the next run
  EXPECT_TRUE(Same(MarkedPlace(MarkNumber('k')), Place{3, 4, 5}));
  EXPECT_TRUE(Same(LastPlace(), Place{6, 7, 8}));
  // Nothing of the writing is left beside the file.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(File().parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(StateFileTest, ADamagedFileIsPassedOverAndWrittenAfresh) {
  const std::vector<std::string> damaged = {
      std::string(5000, '\xFF'),
      "ovrin places 1\ndatabase ",
      std::string("\0\0\0", 3),
      "ovrin places 1\ndatabase " + fs::path(database_).string() + "\nlast 1 1",
  };
  for (const std::string& text : damaged) {
    WriteFileText(text);
    UsePlaces(database_.c_str());
    EXPECT_EQ(LastPlace().subsection, 0);
    SaveLastPlace(Place{2, 1, 1});
    UsePlaces(database_.c_str());
    EXPECT_TRUE(Same(LastPlace(), Place{2, 1, 1}));
    EXPECT_EQ(FileText().rfind("ovrin places 1\n", 0), 0u);
  }
}

// A file that cannot be written, or read, is passed over: the marks are kept for the run.
TEST_F(StateFileTest, AnUnwritablePlaceKeepsTheMarksForTheRunOnly) {
  fs::create_directories(base_);
  std::ofstream(base_ / "ovrin") << "a file where the directory should be";
  UsePlaces(database_.c_str());
  SetMark(1, Place{9, 1, 1});
  SaveLastPlace(Place{9, 2, 2});
  EXPECT_TRUE(Same(MarkedPlace(1), Place{9, 1, 1}));
  EXPECT_TRUE(fs::is_regular_file(base_ / "ovrin"));
  UsePlaces(database_.c_str());
  EXPECT_EQ(MarkedPlace(1).subsection, 0);

  // The file's name taken by a directory: nothing read, nothing written over it.
  fs::remove(base_ / "ovrin");
  fs::create_directories(File());
  UsePlaces(database_.c_str());
  SaveLastPlace(Place{9, 2, 2});
  EXPECT_TRUE(fs::is_directory(File()));
}

#ifndef _WIN32
TEST_F(StateFileTest, ADirectoryWithoutWriteAccessIsPassedOver) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, who may write anywhere";
  WriteFileText("ovrin places 1\ndatabase " + fs::canonical(database_).string() + "\nlast 4 1 1\n");
  fs::permissions(File().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  UsePlaces(database_.c_str());
  EXPECT_TRUE(Same(LastPlace(), Place{4, 1, 1}));
  SaveLastPlace(Place{5, 1, 1});
  fs::permissions(File().parent_path(), fs::perms::owner_all);
  EXPECT_NE(FileText().find("last 4 1 1\n"), std::string::npos);
}
#endif

// One database, one entry, whatever name it is opened by.
TEST_F(StateFileTest, ADatabaseIsKnownByItsFileNotByTheNameGiven) {
  UsePlaces(database_.c_str());
  SetMark(2, Place{3, 3, 3});
  std::vector<std::string> names = {fs::path(database_).parent_path().string() + "/./help.db"};
#ifndef _WIN32
  fs::create_symlink(database_, directory_.path + "link.db");
  names.push_back(directory_.path + "link.db");
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    UsePlaces(name.c_str());
    EXPECT_TRUE(Same(MarkedPlace(2), Place{3, 3, 3}));
  }
  // Another file is another database, and both are kept.
  const std::string other = directory_.Write("other.db", "another");
  UsePlaces(other.c_str());
  EXPECT_EQ(MarkedPlace(2).subsection, 0);
  SetMark(2, Place{7, 7, 7});
  UsePlaces(database_.c_str());
  EXPECT_TRUE(Same(MarkedPlace(2), Place{3, 3, 3}));
  // A missing file has no full name: nothing is kept for it.
  UsePlaces((directory_.path + "missing.db").c_str());
  SaveLastPlace(Place{1, 1, 1});
  EXPECT_EQ(FileText().find("missing"), std::string::npos);
}

TEST_F(StateFileTest, TheVariableAndANullNameKeepTheFileAlone) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "OVRIN_NO_STATE" : "no name");
    WriteFileText("ovrin places 1\ndatabase " + fs::canonical(database_).string() +
                  "\nlast 4 1 1\n");
    const std::string before = FileText();
    SetVariable(kNoStateVariable, variable ? "1" : nullptr);
    UsePlaces(variable ? database_.c_str() : nullptr);
    EXPECT_EQ(LastPlace().subsection, 0);
    SetMark(1, Place{2, 2, 2});
    SaveLastPlace(Place{2, 2, 2});
    EXPECT_TRUE(Same(MarkedPlace(1), Place{2, 2, 2})) << "the run keeps its marks";
    EXPECT_EQ(FileText(), before);
  }
  // Set but empty, it forbids nothing.
  SetVariable(kNoStateVariable, "");
  UsePlaces(database_.c_str());
  EXPECT_TRUE(Same(LastPlace(), Place{4, 1, 1}));
  SetVariable(kNoStateVariable, nullptr);
}

#ifndef _WIN32
TEST_F(StateFileTest, WithoutAnAbsoluteStateHomeTheFileIsUnderHome) {
  const char* old_home = std::getenv("HOME");
  const std::string home_before = old_home != nullptr ? old_home : "";
  setenv("HOME", directory_.path.c_str(), 1);
  for (const char* state_home : {"relative/state", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(state_home == nullptr ? "unset" : state_home);
    SetVariable(kBaseVariable, state_home);
    UsePlaces(database_.c_str());
    SaveLastPlace(Place{3, 1, 1});
    EXPECT_TRUE(fs::is_regular_file(directory_.path + ".local/state/ovrin/places"));
    fs::remove_all(directory_.path + ".local");
  }
  setenv("HOME", home_before.c_str(), 1);
}

// Readers of different databases ending at the same moment: every read of the file meanwhile
// finds it whole, and at the end it holds every reader's place.
TEST_F(StateFileTest, ReadersEndingTogetherLeaveAWholeFileWithAllTheirPlaces) {
  constexpr int kReaders = 6;
  std::vector<std::string> databases;
  for (int k = 1; k <= kReaders; ++k)
    databases.push_back(directory_.Write("db" + std::to_string(k), "x"));
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int k = 1; k <= kReaders; ++k) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(start[1]);
      UsePlaces(databases[k - 1].c_str());
      char go = 0;
      (void)!read(start[0], &go, 1);  // all at once, when the pipe is closed
      for (int round = 1; round <= 20; ++round)
        SaveLastPlace(Place{static_cast<std::int16_t>(k), static_cast<std::int16_t>(round), 1});
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  int reads = 0;
  for (int alive = kReaders; alive > 0;) {
    const std::string text = FileText();
    if (!text.empty()) {
      ++reads;
      EXPECT_EQ(text.rfind("ovrin places 1\n", 0), 0u) << text;
      EXPECT_EQ(text.back(), '\n') << text;
    }
    alive = 0;
    for (pid_t child : children) {
      if (waitpid(child, nullptr, WNOHANG) == 0) ++alive;
    }
  }
  for (pid_t child : children)
    waitpid(child, nullptr, 0);
  EXPECT_GT(reads, 0);
  for (int k = 1; k <= kReaders; ++k) {
    UsePlaces(databases[k - 1].c_str());
    EXPECT_TRUE(Same(LastPlace(), Place{static_cast<std::int16_t>(k), 20, 1})) << k << FileText();
  }
}
#endif

}  // namespace

/*
 * Runs WriteSubsectionToFile on real files in a scratch directory and compares the result byte for
 * byte. SetTitle and AddLine fill one blank-padded text buffer, Write passes it on with the file
 * name and the open flag, and FileBytes reads back what reached the disk. The flag links
 * successive calls: at 0 a write starts the file anew and sets it to 1, and a further write then
 * appends. Failures arrive as a ProgramExit exception, whose status WriteAndTakeExit returns, with
 * the report in memory.error_output.
 */
#include "screens/output_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_platform.h"
#include "support/scratch_directory.h"
#include "support/test_bytes.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a directory of its own, made current for it.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryPlatform();
    // The old directory is stored before the change, because TearDown needs it to get back; names
    // such as vatrek.txt are relative and resolve against the scratch directory.
    home_ = fs::current_path();
    fs::current_path(dir_.path);
    // The name is a 40-byte field padded with blanks and carries no terminating null, so the copy
    // takes just the 10 characters.
    std::memset(name_, ' ', sizeof name_);
    std::memcpy(name_, "vatrek.txt", 10);
    std::memset(blanks_, ' ', sizeof blanks_);
    SetTitle("");
    text_.count = 0;
  }

  // Before the directory goes with the fixture.
  void TearDown() override { fs::current_path(home_); }

  // Padding first wipes what a longer earlier title left behind. The copy has no bound of its own,
  // so a title may have at most kLineWidth characters.
  void SetTitle(const std::string& title) {
    std::memset(text_.title, ' ', kLineWidth);
    std::memcpy(text_.title, title.data(), title.size());
  }

  // Lines are numbered from 1: the count goes up before it serves as the index, so lines[0] is not
  // filled and count is also the number of the last line. A test may add at most kMaxLines.
  void AddLine(const std::string& line) {
    ++text_.count;
    std::memset(text_.lines[text_.count], ' ', kLineWidth);
    std::memcpy(text_.lines[text_.count], line.data(), line.size());
  }

  void Write() {
    WriteSubsectionToFile(open_flag_, name_, blanks_, text_.title, text_.lines, text_.count);
  }

  // The exit status if the program ended, or -1 if the write returned.
  int WriteAndTakeExit() {
    // The test platform throws ProgramExit where the program would end, so the test goes on and
    // can look at the files.
    try {
      Write();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }

  fs::path home_;
  ScratchDirectory dir_;
  Byte name_[40];
  Byte blanks_[40];
  TextBuffer text_;
  // Kept between the writes of one test; setting it back to 0 makes the next write begin a new
  // file.
  std::int16_t open_flag_ = 0;
};

// A form feed on a line of its own closes each block: 3 bytes.
const std::string kPageEnd = "\f\r\n";

// A title of L characters has 40 - L / 2 blanks before it, the division rounded down, and one
// blank after it. So 6 letters follow 37 blanks, 77 follow 2 and 78 follow 1, while an empty title
// leaves 40 + 1 = 41 blanks.
TEST_F(OutputFileTest, HeadingIsCentredOnEightyColumns) {
  struct {
    std::string title;
    std::string heading;
  } const cases[] = {
      {"Letter", std::string(37, ' ') + "Letter "},  // 44 characters, the letters in 38 to 43
      {"", std::string(41, ' ')},
      {"  Two", std::string(38, ' ') + "  Two "},  // leading blanks belong to the title
      {std::string(77, 'y'), "  " + std::string(77, 'y') + " "},
      {std::string(78, 'z'), " " + std::string(78, 'z') + " "},
      {"\x8F\xE0\xA8\xA2\xA5\xE2", std::string(37, ' ') + "\x8F\xE0\xA8\xA2\xA5\xE2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("title '" + c.title + "'");
    open_flag_ = 0;
    SetTitle(c.title);
    Write();
    EXPECT_EQ(FileBytes("vatrek.txt"), c.heading + "\r\n" + "\r\n" + kPageEnd);
    EXPECT_EQ(open_flag_, 1);
  }
}

TEST_F(OutputFileTest, LinesKeepLeadingBlanksAndLoseTrailingOnes) {
  SetTitle("T");
  AddLine("first line     ");
  AddLine("");
  AddLine("   indented");
  AddLine(std::string(78, 'w'));
  // The one letter in the last column keeps the whole line: trimming stops at the last non-blank,
  // so the 77 blanks before it stay.
  AddLine(std::string(77, ' ') + "e");
  Write();
  EXPECT_EQ(FileBytes("vatrek.txt"), std::string(40, ' ') + "T " + "\r\n\r\n" +
                                         "first line\r\n"
                                         "\r\n"
                                         "   indented\r\n" +
                                         std::string(78, 'w') + "\r\n" + std::string(77, ' ') +
                                         "e\r\n" + kPageEnd);
}

TEST_F(OutputFileTest, SecondPressAppendsTheBlockAgain) {
  SetTitle("Menu");
  AddLine("one");
  Write();
  std::string block = FileBytes("vatrek.txt");  // already on disk while the file is open
  ASSERT_EQ(block, std::string(38, ' ') + "Menu \r\n\r\none\r\n" + kPageEnd);
  Write();
  EXPECT_EQ(FileBytes("vatrek.txt"), block + block);
}

TEST_F(OutputFileTest, FullSubsectionFitsTheBlock) {
  SetTitle(std::string(78, 't'));
  for (int i = 1; i <= kMaxLines; ++i)
    AddLine(std::string(78, 'a' + i % 26));
  Write();
  // 82 is the heading (1 blank, 78 letters, 1 blank, line end), 2 the empty line below it, 80 a
  // line of 78 letters with its line end, and 3 the page end.
  EXPECT_EQ(fs::file_size("vatrek.txt"), 82u + 2 + kMaxLines * 80u + 3);
}

TEST_F(OutputFileTest, NewRunReplacesTheOldFile) {
  std::ofstream("vatrek.txt") << "from an earlier run\r\n";
  SetTitle("New");
  Write();
  EXPECT_EQ(FileBytes("vatrek.txt"), std::string(39, ' ') + "New \r\n\r\n" + kPageEnd);
}

TEST_F(OutputFileTest, PlantedLinkIsNotFollowed) {
  struct {
    const char* name;
    bool target_exists;
  } const cases[] = {{"link to an existing file", true}, {"dangling link", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_flag_ = 0;
    std::error_code ignored;
    // Clears what the previous case left: create_symlink fails on a name already taken, and the
    // dangling link needs a target that does not exist.
    fs::remove("vatrek.txt", ignored);
    fs::remove("precious.txt", ignored);
    if (c.target_exists) std::ofstream("precious.txt") << "keep me";
#ifdef _WIN32
    // Links need a privilege on Windows, and wine has none.
    std::error_code refused;
    fs::create_symlink("precious.txt", "vatrek.txt", refused);
    if (refused) GTEST_SKIP() << "no symbolic link: " << refused.message();
#else
    fs::create_symlink("precious.txt", "vatrek.txt");
#endif
    SetTitle("X");
    Write();
    EXPECT_FALSE(fs::is_symlink("vatrek.txt"));
    // symlink_status describes the name itself, where status would go through a link and describe
    // its target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("vatrek.txt")));
    EXPECT_EQ(FileBytes("vatrek.txt"), std::string(40, ' ') + "X \r\n\r\n" + kPageEnd);
    if (c.target_exists) {
      EXPECT_EQ(FileBytes("precious.txt"), "keep me");
    } else {
      EXPECT_FALSE(fs::exists("precious.txt"));
    }
  }
}

TEST_F(OutputFileTest, DirectoryWhereNothingCanBeCreatedEndsTheProgram) {
#ifdef _WIN32
  // Windows keeps the current directory from being removed: the name leads into a missing one.
  std::memcpy(name_, "gone/vatrek.txt", 15);
  const std::string report = "create gone/vatrek.txt";
#else
  // A removed current directory refuses new files even to the superuser.
  fs::path gone = dir_.path + "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  const std::string report = "create vatrek.txt";
#endif
  EXPECT_EQ(WriteAndTakeExit(), 1);
  EXPECT_NE(memory.error_output.find(report), std::string::npos) << memory.error_output;
}

TEST_F(OutputFileTest, OldFileThatCannotBeDeletedEndsTheProgram) {
  // The entry inside is what makes the deletion fail, since a directory with contents cannot be
  // removed by a plain delete.
  fs::create_directories("vatrek.txt/inside");
  EXPECT_EQ(WriteAndTakeExit(), 1);
  EXPECT_NE(memory.error_output.find("delete vatrek.txt"), std::string::npos)
      << memory.error_output;
  EXPECT_TRUE(fs::is_directory("vatrek.txt/inside"));
}

#ifndef _WIN32
// A file size limit makes the system take only part of a block and then refuse the rest: the
// refusal ends the program, and the file keeps the blocks before it whole and nothing of this one.
TEST_F(OutputFileTest, FailedWriteEndsTheProgramAndLeavesNoPartOfTheBlock) {
  SetTitle("Limited");
  AddLine("a line that goes past the limit");
  Write();
  const std::string first = FileBytes("vatrek.txt");
  // The second block starts at first.size(), so 20 more bytes end within the 37 blanks of its
  // heading.
  const rlim_t limit = first.size() + 20;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The soft limit may not exceed the hard one, so a lower hard limit leaves nothing to test.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limit) GTEST_SKIP();
  // Passing the limit raises SIGXFSZ, which by default ends the process; once ignored, the write
  // fails with EFBIG instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int status = WriteAndTakeExit();
  // The limit applies to the whole process, so it and the signal handler go back before any check
  // can fail and report.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(memory.error_output, std::string("ovrin: write vatrek.txt: ") + std::strerror(EFBIG));
  EXPECT_EQ(FileBytes("vatrek.txt"), first);
}
#endif

}  // namespace

// The file calls of both systems: what a regular file to read is, and that a new file is never
// made through anything already of its name.
#include "base/file_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"
#include "support/test_bytes.h"

namespace fs = std::filesystem;

namespace {

class FileCallsTest : public testing::Test {
 protected:
  ScratchDirectory scratch_;
  std::string In(const char* name) const { return scratch_.path + name; }
};

TEST_F(FileCallsTest, ANewFileIsMadeOnlyWhereNothingHasItsName) {
  const std::string name = In("new.txt");
  int descriptor = CreateNewFile(name.c_str());
  ASSERT_GE(descriptor, 0) << std::strerror(errno);
  ASSERT_EQ(write(descriptor, "abc", 3), 3);
  close(descriptor);
  EXPECT_EQ(FileBytes(NativePath(name)), "abc");

  errno = 0;
  EXPECT_EQ(CreateNewFile(name.c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(FileBytes(NativePath(name)), "abc");
}

TEST_F(FileCallsTest, ANewFileIsNeverMadeThroughALink) {
  const std::string link = In("vatrek.txt");
  std::error_code refused;
  fs::create_symlink("target.txt", NativePath(link), refused);  // leads nowhere yet
  if (refused) GTEST_SKIP() << "no symbolic link here: " << refused.message();
  errno = 0;
  EXPECT_EQ(CreateNewFile(link.c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(fs::exists(NativePath(In("target.txt"))));
  EXPECT_EQ(RemoveFile(link.c_str()), 0);  // the link itself goes
  EXPECT_FALSE(fs::exists(fs::symlink_status(NativePath(link))));
}

TEST_F(FileCallsTest, OnlyARegularFileIsOpenedToRead) {
  std::ofstream(NativePath(In("file.db")), std::ios::binary) << "0123456789";
  fs::create_directory(NativePath(In("folder")));
  struct Case {
    const char* name;
    int error;  // 0: opened
  } const cases[] = {{"file.db", 0}, {"folder", EISDIR}, {"missing.db", ENOENT}};
  for (const Case& c : cases) {
    errno = 0;
    const int descriptor = OpenRegularFileToRead(In(c.name).c_str());
    if (c.error == 0) {
      ASSERT_GE(descriptor, 0) << c.name << ": " << std::strerror(errno);
      char bytes[4] = {};
      EXPECT_EQ(ReadAt(descriptor, bytes, 3, 6), 3) << c.name;
      EXPECT_EQ(std::string(bytes), "678") << c.name;
      EXPECT_EQ(ReadAt(descriptor, bytes, 3, 10), 0) << c.name << ": at the end";
      close(descriptor);
    } else {
      EXPECT_EQ(descriptor, -1) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
    }
  }
}

}  // namespace

// The tool's file calls on whatever system the tests run: outputs that replace their target
// whole, the output-is-an-input check and the refused inputs. Names are UTF-8, as the tool keeps
// them, also on Windows.
#include "ovrin-db/tool_files.h"

#include <gtest/gtest.h>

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

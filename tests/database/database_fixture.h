// A help database written into a fresh scratch directory that the in-memory platform reports
// as the program's directory, opened and read as the reader does it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "database/database_file.h"
#include "database/database_writer.h"
#include "database/subsection_decoder.h"
#include "support/memory_platform.h"
#include "support/scratch_directory.h"

struct DatabaseState {
  ProgramPath path;
  std::int16_t status;
  RecordBuffer buffer;
  Byte title[kTitleWidth];
  SubsectionDirectory directory;
  TextBuffer text;
  LinkTable links;
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Writes bytes as zor.#h# in the program's directory (made fresh) and returns its name.
  std::string Install(const std::string& bytes);
  std::string Install(const WriterDatabase& database) { return Install(BuildDatabase(database)); }

  // Locates, opens (expecting success) and reads the directory.
  void Open();

  // Install + Open of a database whose subsection 1 has this stream.
  void OpenStream(const std::string& stream);

  // Decodes subsection number through its directory entry.
  void Decode(int number);

  // Line k of the decoded text (78 bytes), its text without trailing blanks, the title likewise.
  std::string Line(int k) const;
  std::string Trimmed(int k) const;
  std::string Title() const;

  // A ProgramExit{1} is expected from what runs; the report written.
  template <typename Action>
  std::string ExpectFailure(Action action) {
    memory.error_output.clear();
    try {
      action();
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 1);
      return memory.error_output;
    }
    ADD_FAILURE() << "no I/O failure";
    return "";
  }

  std::unique_ptr<DatabaseState> state;
  std::optional<ScratchDirectory> scratch;  // made by the first Install, gone with the test
  std::string directory;                    // its path, with its trailing '/'
};

// Bytes from a list of values, e.g. Bytes({0x41, 0xFC, 0xFF}).
std::string Bytes(std::initializer_list<int> values);

/*
 * Checks how the directory of the program is found, how a database is opened beside the program or
 * by a path of its own, and how the title and the subsection directory are read from it. Most
 * tests write a database file, point memory.program_path at its directory and then locate, open
 * and read, in that order, since each step uses what the one before left. An open that fails
 * leaves -1 in the status and returns, while a read that fails ends in a report, which
 * ExpectFailure hands back for comparison. The fixture's state carries path, status, record
 * buffer, title and directory between the steps.
 */
#include "database/database_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"

namespace {

// The text is taken by its length, so the check does not depend on a terminator after it.
std::string Directory(const ProgramPath& path) {
  return std::string(reinterpret_cast<const char*>(path.text), path.length);
}

TEST(LocateProgramDirectory, TakesThePathUpToItsLastSlash) {
  struct Case {
    std::string program;
    std::string directory;
  };
  // The last slash stays in the directory, so a file name can be appended directly. A program name
  // without a slash gives an empty directory. On Windows either slash ends the directory,
  // whichever comes last.
  const Case cases[] = {
      {"/usr/lib/ovrin/ovrin", "/usr/lib/ovrin/"},
      {"/ovrin", "/"},
      {"/a b/c.d/ovrin", "/a b/c.d/"},
      {"ovrin", ""},
#ifdef _WIN32
      {"C:\\Program Files\\ovrin\\ovrin.exe", "C:\\Program Files\\ovrin\\"},
      {"Z:\\work/ovrin\\build/ovrin.exe", "Z:\\work/ovrin\\build/"},
      {"\\\\server\\share\\ovrin.exe", "\\\\server\\share\\"},
#endif
  };
  for (const Case& c : cases) {
    ResetMemoryPlatform();
    memory.program_path = c.program;
    ProgramPath path;
    LocateProgramDirectory(path);
    EXPECT_EQ(Directory(path), c.directory) << c.program;
  }
}

TEST(LocateProgramDirectory, KeepsADirectoryOfAnyLengthTheSystemAllows) {
  ResetMemoryPlatform();
  std::string directory = "/";
  // Starts at 1 character and grows by 201 a round, so it stops at 4021, after 20 rounds.
  while (directory.size() < 4000)
    directory += std::string(200, 'd') + "/";
  memory.program_path = directory + "ovrin";
  ProgramPath path;
  LocateProgramDirectory(path);
  EXPECT_EQ(Directory(path), directory);
}

class OpenDatabaseTest : public DatabaseTest {};

TEST_F(OpenDatabaseTest, OpensTheDatabaseBesideTheProgram) {
  Install(WriterDatabase{});
  LocateProgramDirectory(state->path);
  state->status = 0;
  OpenDatabase(state->path, state->status);
  EXPECT_EQ(state->status, 0);
}

TEST_F(OpenDatabaseTest, FailsWithStatusMinusOne) {
  struct Case {
    std::string program;  // relative to the fixture's directory; empty: no program path
    const char* what;
  };
  Install(WriterDatabase{});
  const Case cases[] = {
      {"sub/ovrin", "no database in that directory"},
      {"", "the program file cannot be had"},
  };
  for (const Case& c : cases) {
    // An empty program must stay empty: with the fixture's directory in front, it would lead to
    // the database installed there and the open would succeed.
    memory.program_path = c.program.empty() ? "" : directory + c.program;
    LocateProgramDirectory(state->path);
    // Cleared for each case, so that the -1 of the case before cannot pass for this one's.
    state->status = 0;
    OpenDatabase(state->path, state->status);
    EXPECT_EQ(state->status, -1) << c.what;
  }
}

TEST_F(OpenDatabaseTest, OpensThroughALongDirectory) {
  Install(WriterDatabase{});
  // Two directories whose long names differ only at their ends; each has its own database.
  std::string base = directory;
  std::string a = base, b = base;
  // Fourteen names of about 250 characters make over 3500. The paths are alike through the first
  // 13 directories and part only at the end of the last, so a path cut short on the way could not
  // tell them apart.
  for (int k = 0; k < 14; ++k) {
    a += std::string(250, 'x') + "/";
    b += std::string(250, 'x') + (k == 13 ? "y/" : "/");
  }
  ASSERT_GT(a.size(), 3500u);
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  WriterDatabase first, second;
  first.title = "first";
  second.title = "second";
  for (auto [dir, db] : {std::pair{a, &first}, std::pair{b, &second}}) {
    std::string file = BuildDatabase(*db);
    std::ofstream(dir + "zor.#h#", std::ios::binary).write(file.data(), file.size());
  }
  memory.program_path = b + "ovrin";
  Open();
  // The program lies in b, so its title must appear; "first" would mean that the other directory
  // was opened.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(state->title), 6), "second");
}

TEST_F(OpenDatabaseTest, OpensADatabaseFileByItsPath) {
  Install(WriterDatabase{});  // the one beside the program is another
  WriterDatabase database;
  database.title = "by path";
  const std::string name = directory + "any name.db";
  WriteDatabaseFile(database, name);
  // Without a program path, the open can rest on the given name alone.
  memory.program_path = "";
  OpenDatabaseFile(name.c_str(), state->status);
  ASSERT_EQ(state->status, 0);
  ReadDirectory(state->buffer, state->title, state->directory);
  // Seven characters and one blank: a short title is filled up with blanks.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(state->title), 8), "by path ");
}

TEST_F(OpenDatabaseTest, OpenDatabaseFileFailsWithStatusMinusOne) {
  Install(WriterDatabase{});
  // A directory opens but is no file, nor is a device.
  std::filesystem::create_directory(directory + "directory.db");
  std::vector<std::string> names = {directory + "missing.db", directory + std::string(5000, 'x'),
                                    "", directory + "directory.db", kNullDevice};
#ifndef _WIN32
  // A FIFO must not block the open (no writer ever comes).
  ASSERT_EQ(mkfifo((directory + "fifo.db").c_str(), 0600), 0);
  names.push_back(directory + "fifo.db");
#endif
  for (const std::string& name : names) {
    state->status = 0;
    OpenDatabaseFile(name.c_str(), state->status);
    // The length identifies the case without printing a name of 5000 characters.
    EXPECT_EQ(state->status, -1) << name.size();
  }
}

TEST_F(OpenDatabaseTest, ReportsAFailedReadOfADatabaseFileByItsName) {
  Install(WriterDatabase{});
  const std::string name = directory + "short.db";
  // Nine bytes are less than one record, yet the open succeeds: the size only matters once record
  // 1 is read.
  std::ofstream(name, std::ios::binary) << "too short";
  OpenDatabaseFile(name.c_str(), state->status);
  ASSERT_EQ(state->status, 0);
  EXPECT_EQ(ExpectFailure([&] { ReadDirectory(state->buffer, state->title, state->directory); }),
            "ovrin: read " + name + ": short record");
}

TEST_F(OpenDatabaseTest, ReadsTheTitleAndTheDirectory) {
  WriterDatabase database;
  database.title = "\x91\xAF\xE0\xA0\xA2\xAA\xA0";  // Справка
  database.count = 5;
  database.entries = {{1, 7, 100}, {2, -1, 2048}, {5, 32767, 0}};
  Install(database);
  Open();
  // Seven letters and 25 blanks cover the whole 32-byte title.
  EXPECT_EQ(
      std::memcmp(state->title, ("\x91\xAF\xE0\xA0\xA2\xAA\xA0" + std::string(25, ' ')).data(), 32),
      0);
  EXPECT_EQ(state->directory.count, 5);
  // Indexed by subsection number, so element 0 only fills the place. Subsections 3 and 4 were
  // given no entry and 6 lies past the count of 5; all three must read as zeros.
  const DirectoryEntry expected[] = {{0, 0}, {7, 100},   {-1, 2048}, {0, 0},
                                     {0, 0}, {32767, 0}, {0, 0}};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(state->directory.entries[k].record, expected[k].record) << k;
    EXPECT_EQ(state->directory.entries[k].position, expected[k].position) << k;
  }
}

TEST_F(OpenDatabaseTest, ReadsTheEntryThatStraddlesTheFirstRecord) {
  // 488 is the last count that fits record 1, 489 the first that needs record 2, and 1000 goes
  // well beyond it.
  for (int count : {488, 489, 1000}) {
    WriterDatabase database;
    database.count = count;
    // Both values depend on k, for instance 489 and 2511 for entry 489, so an entry joined wrongly
    // across the two records or read from a neighbour's place shows.
    for (int k = 480; k <= count; ++k)
      database.entries.push_back({k, k, 3000 - k});
    std::string file = BuildDatabase(database);
    // With 488 entries the directory fits record 1 and a file of that record alone suffices.
    if (count == 488) file.resize(2048);
    Install(file);
    Open();
    EXPECT_EQ(state->directory.count, count);
    for (int k = 480; k <= count; ++k) {
      ASSERT_EQ(state->directory.entries[k].record, k) << count << " entries, entry " << k;
      ASSERT_EQ(state->directory.entries[k].position, 3000 - k) << count << " entries, entry " << k;
    }
    EXPECT_EQ(state->directory.entries[count + 1].record, 0);
  }
}

TEST_F(OpenDatabaseTest, CountsANegativeNAsZero) {
  WriterDatabase database;
  database.count = -3;
  WriterSubsection s;
  s.number = 1;
  database.subsections = {s};
  std::string file = BuildDatabase(database);
  Install(file);
  // Filled with a pattern first, so that the 0 expected in entry 1 must have been written by the
  // reading and not been there before.
  std::memset(state->directory.entries, 0x55, sizeof state->directory.entries);
  Open();
  EXPECT_EQ(state->directory.count, 0);
  EXPECT_EQ(state->directory.entries[1].record, 0);  // not read, left empty
}

TEST_F(OpenDatabaseTest, ReadsNoEntryPast4096) {
  WriterDatabase database;
  // The count claims four entries more than the directory holds, and the file really has them,
  // with values that would show.
  database.count = 4100;
  database.entries = {{4096, 9, 9}};
  for (int k = 4097; k <= 4100; ++k)
    database.entries.push_back({k, 0x1111, 0x1111});
  Install(database);
  Open();
  struct Guarded {
    SubsectionDirectory directory;
    Byte guard[64];
  };
  // The guard follows the directory directly, so entries stored past 4096 would overwrite its AAh
  // bytes.
  auto guarded = std::make_unique<Guarded>();
  std::memset(guarded->guard, 0xAA, sizeof guarded->guard);
  ReadDirectory(state->buffer, state->title, guarded->directory);
  EXPECT_EQ(guarded->directory.entries[4096].record, 9);
  EXPECT_EQ(guarded->directory.entries[4096].position, 9);
  for (Byte b : guarded->guard)
    ASSERT_EQ(b, 0xAA) << "written past the directory";
}

TEST_F(OpenDatabaseTest, ReportsADirectoryCutShortByTheFile) {
  struct Case {
    int count;
    std::size_t size;
    const char* reason;
  };
  // A record that is wholly absent is past the end of the file; one that is there in part is
  // short. Thus 100 bytes give a short record 1, while 0 bytes give no record 1 at all.
  const Case cases[] = {
      {489, 2048, "record past the end of the file"},  // entry 489 needs record 2
      {10, 100, "short record"},                       // record 1 itself incomplete
      {10, 0, "record past the end of the file"},
  };
  for (const Case& c : cases) {
    WriterDatabase database;
    database.count = c.count;
    std::string file = BuildDatabase(database);
    file.resize(c.size);
    std::string name = Install(file);
    // Opening is done apart from reading, because it succeeds even on these files and only the
    // read belongs inside ExpectFailure.
    LocateProgramDirectory(state->path);
    OpenDatabase(state->path, state->status);
    std::string report =
        ExpectFailure([&] { ReadDirectory(state->buffer, state->title, state->directory); });
    EXPECT_EQ(report, "ovrin: read " + name + ": " + c.reason) << c.count << " " << c.size;
  }
}

TEST_F(OpenDatabaseTest, ReportsARecordNumberBelowOne) {
  std::string name = Install(WriterDatabase{});
  Open();
  // Records count from 1: 0 is the nearest number below, -32768 the lowest that 16 bits hold.
  for (std::int16_t record : {0, -1, -32768}) {
    EXPECT_EQ(ExpectFailure([&] { ReadRecord(record, state->buffer); }),
              "ovrin: read " + name + ": no such record");
  }
}

}  // namespace

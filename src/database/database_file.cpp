#include "database/database_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/file_calls.h"
#include "display/platform.h"
#include "display/printable_text.h"

namespace {

constexpr char kDatabaseName[] = "zor.#h#";  // with its terminating zero
constexpr int kNameRoom = sizeof kDatabaseName;

int database = -1;                  // the open database's descriptor
char database_name[kPathCapacity];  // its name, for the error report
std::uint32_t opening = 0;          // how many databases were opened, this one included

// The bytes of the directory, record after record, from a file offset on.
struct DirectoryReader {
  std::int16_t record;  // held in the buffer
  int position;         // last byte used, 1 to 2048
};

Byte NextByte(DirectoryReader& reader, RecordBuffer& buffer) {
  if (++reader.position > kRecordSize) {
    reader.position = 1;
    ++reader.record;
    ReadRecord(reader.record, buffer);
  }
  return buffer.bytes[reader.position - 1];
}

std::int16_t NextWord(DirectoryReader& reader, RecordBuffer& buffer) {
  Byte low = NextByte(reader, buffer);
  Byte high = NextByte(reader, buffer);
  return FileWord(low, high);
}

void CloseDatabase() {
  ++opening;  // records read before are of another database
  if (database >= 0) {
    close(database);
    database = -1;
  }
}

}  // namespace

void LocateProgramDirectory(ProgramPath& path) {
  // Room stays behind the longest directory for the database name.
  int length = ProgramFilePath(reinterpret_cast<char*>(path.text), kPathCapacity - kNameRoom);
  if (length < 0) {
    path.length = -1;
    return;
  }
  const Byte* begin = path.text;
  const Byte* slash = std::find_if(std::make_reverse_iterator(begin + length),
                                   std::make_reverse_iterator(begin), EndsDirectory)
                          .base();
  path.length = static_cast<std::int16_t>(slash - begin);
}

void OpenDatabase(ProgramPath& path, std::int16_t& status) {
  if (path.length < 0 || path.length > kPathCapacity - kNameRoom) {
    CloseDatabase();
    status = -1;
    return;
  }
  std::memcpy(path.text + path.length, kDatabaseName, kNameRoom);
  OpenDatabaseFile(reinterpret_cast<const char*>(path.text), status);
}

namespace {

// Takes name for the database's messages; false (ENAMETOOLONG) where it does not fit.
bool NameDatabase(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length >= sizeof database_name) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(database_name, name, length + 1);
  return true;
}

}  // namespace

void OpenDatabaseFile(const char* name, std::int16_t& status) {
  CloseDatabase();
  if (!NameDatabase(name)) {
    status = -1;
    return;
  }
  // Anything but a regular file fails as a missing one does.
  database = OpenRegularFileToRead(database_name);
  if (database < 0) status = -1;
}

void OpenDatabaseDescriptor(int descriptor, const char* name, std::int16_t& status) {
  CloseDatabase();
  if (descriptor < 0 || !NameDatabase(name)) {
    if (descriptor >= 0) close(descriptor);
    status = -1;
    return;
  }
  database = RegularFileOrClose(descriptor);
  if (database < 0) status = -1;
}

bool ReopenDatabaseFile() {
  const int fresh = OpenRegularFileToRead(database_name);
  if (fresh < 0) return false;
  const int kept = database;
  database = fresh;
  if (CheckDatabaseStart() != nullptr) {
    close(fresh);
    database = kept;
    return false;
  }
  if (kept >= 0) close(kept);
  ++opening;
  return true;
}

namespace {

// What CheckStart gives for a file that is no database, told apart only then.
constexpr char kNotADatabase[] = "not a help database";

// Why the open file is no database: a text is likely a source, and is told how to build it;
// anything else is told no more than that.
const char* NotADatabase() {
  static constexpr char kSource[] =
      "not a help database (is it a source? build it with ovrin-db build)";
  char start[512];
  long got = -1;
  while (got < 0) {
    got = ReadAt(database, start, sizeof start, 0);
    if (got < 0 && errno != EINTR) return kNotADatabase;
  }
  return LooksLikeText(start, static_cast<int>(got)) ? kSource : kNotADatabase;
}

const char* CheckStart() {
  struct stat file {};
  if (fstat(database, &file) != 0) return std::strerror(errno);
  // What the start reads whole: record 1, the directory's records, the record the stream of
  // subsection 1 begins in (and the next one, when it begins at the record's end).
  const auto complete = [&](long long record) {
    return record >= 1 && record * kRecordSize <= file.st_size;
  };
  if (!complete(1)) return kNotADatabase;
  Byte header[kFirstEntryOffset + kEntrySize];
  for (int filled = 0; filled < static_cast<int>(sizeof header);) {
    long got = ReadAt(database, header + filled, sizeof header - filled, filled);
    if (got < 0 && errno != EINTR) return std::strerror(errno);
    if (got == 0) return kNotADatabase;  // cut short since fstat
    if (got > 0) filled += static_cast<int>(got);
  }
  const std::int16_t count = FileWord(header[kCountOffset], header[kCountOffset + 1]);
  if (count < 1) return kNotADatabase;
  const long last_entry_byte = EntryOffset(std::min<int>(count, kMaxSubsections)) + kEntrySize - 1;
  if (!complete(last_entry_byte / kRecordSize + 1)) return kNotADatabase;
  const std::int16_t record = FileWord(header[kFirstEntryOffset], header[kFirstEntryOffset + 1]);
  const std::int16_t position =
      FileWord(header[kFirstEntryOffset + 2], header[kFirstEntryOffset + 3]);
  if (position < 0 || position > kRecordSize || !complete(record)) return kNotADatabase;
  if (position == kRecordSize && (record == INT16_MAX || !complete(record + 1LL))) {
    return kNotADatabase;
  }
  return nullptr;
}

}  // namespace

const char* CheckDatabaseStart() {
  const char* problem = CheckStart();
  return problem == kNotADatabase ? NotADatabase() : problem;
}

void ReadDirectory(RecordBuffer& buffer, Byte title[kTitleWidth], SubsectionDirectory& directory) {
  ReadRecord(1, buffer);
  std::memcpy(title, buffer.bytes + kTitleOffset, kTitleWidth);
  std::int16_t count = FileWord(buffer.bytes[kCountOffset], buffer.bytes[kCountOffset + 1]);
  if (count < 0) count = 0;
  directory.count = count;
  std::memset(directory.entries, 0, sizeof directory.entries);
  DirectoryReader reader{1, kFirstEntryOffset};
  const int entries = std::min<int>(count, kMaxSubsections);
  for (int k = 1; k <= entries; ++k) {
    directory.entries[k].record = NextWord(reader, buffer);
    directory.entries[k].position = NextWord(reader, buffer);
  }
  buffer.record = 0;  // the decoder's first read of the run is its own
}

void ReadRecord(std::int16_t record, RecordBuffer& buffer) {
  buffer.record = 0;  // until the read is complete
  if (record < 1) FailDatabaseRead("no such record");
  const off_t offset = static_cast<off_t>(record - 1) * kRecordSize;
  int filled = 0;
  while (filled < kRecordSize) {
    long got = ReadAt(database, buffer.bytes + filled, kRecordSize - filled, offset + filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      FailIo("read", database_name, errno, "");
    }
    if (got == 0) {
      FailDatabaseRead(filled == 0 ? "record past the end of the file" : "short record");
    }
    filled += static_cast<int>(got);
  }
  buffer.record = record;
  buffer.opening = opening;
}

std::uint32_t DatabaseOpening() {
  return opening;
}

long long DatabaseFileSize() {
  struct stat file {};
  if (fstat(database, &file) != 0) return -1;
  return static_cast<long long>(file.st_size);
}

int ReadDatabaseBytes(long long offset, Byte* bytes, int count) {
  int filled = 0;
  while (filled < count) {
    long got =
        ReadAt(database, bytes + filled, static_cast<std::size_t>(count - filled), offset + filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    filled += static_cast<int>(got);
  }
  return filled;
}

bool HoldsRecord(const RecordBuffer& buffer, std::int16_t record) {
  return record >= 1 && buffer.record == record && buffer.opening == opening;
}

void FailDatabaseRead(const char* reason) {
  FailIo("read", database_name, 0, reason);
}

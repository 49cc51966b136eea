#include "state/state_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_calls.h"

namespace {

constexpr int kNameCapacity = 4096 + 64;
constexpr int kSaveAttempts = 4;  // another reader's file renamed over ours in between: again
constexpr int kLockWait = 1000;   // milliseconds; then the file is written without the lock

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

struct KeptPlaces {
  bool in_use;
  char identity[kIdentityCapacity];
  int identity_length;
  char directory[kNameCapacity];  // ends without a separator
  char file[kNameCapacity];
  char temporary[kNameCapacity];  // this process's own, beside the file
  DatabasePlaces places;          // as read, with this run's own
  bool last_changed;
  bool marks_changed[kMarkCount + 1];
};

KeptPlaces kept;
Byte old_text[kStateCapacity];
Byte new_text[kStateCapacity];

// The directory the state file's own directory goes in, from the environment; false without.
bool StateBase(char* base, int capacity) {
#ifdef _WIN32
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0') return false;
  return WideCharToMultiByte(CP_UTF8, 0, local, -1, base, capacity, nullptr, nullptr) > 0;
#else
  const char* state_home = std::getenv("XDG_STATE_HOME");
  if (state_home != nullptr && state_home[0] == '/') {
    return std::snprintf(base, capacity, "%s", state_home) < capacity;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return false;
  return std::snprintf(base, capacity, "%s/.local/state", home) < capacity;
#endif
}

bool LocateStateFile() {
  char base[kNameCapacity];
  if (!StateBase(base, kNameCapacity)) return false;
  int length = static_cast<int>(std::strlen(base));
  while (length > 1 && EndsDirectory(static_cast<Byte>(base[length - 1])))
    base[--length] = '\0';
  const int room = kNameCapacity;
  return std::snprintf(kept.directory, room, "%s%covrin", base, kSeparator) < room &&
         std::snprintf(kept.file, room, "%s%cplaces", kept.directory, kSeparator) < room &&
         std::snprintf(kept.temporary, room, "%s%cplaces.%lu.new", kept.directory, kSeparator,
                       ProcessNumber()) < room;
}

// The state file's text into old_text; 0 bytes when there is none or it cannot be read.
int ReadStateText() {
  const int descriptor = OpenRegularFileToRead(kept.file);
  if (descriptor < 0) return 0;
  int length = 0;
  while (length < kStateCapacity) {
    const long got = ReadAt(descriptor, old_text + length,
                            static_cast<std::size_t>(kStateCapacity - length), length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<int>(got);
  }
  close(descriptor);
  return length;
}

// The directory of the state file and those above it that are missing.
void MakeStateDirectory() {
  char* name = kept.directory;
  for (char* at = name + 1; *at != '\0'; ++at) {
    if (!EndsDirectory(static_cast<Byte>(*at)) || EndsDirectory(static_cast<Byte>(at[-1])) ||
        at[-1] == ':') {
      continue;
    }
    const char separator = *at;
    *at = '\0';
    MakeDirectory(name);
    *at = separator;
  }
  MakeDirectory(name);
}

// new_text[0..length) as the whole state file: written into a new file of this process's own,
// put on the disk, then renamed over the old file in one step.
bool WriteStateFile(int length) {
  RemoveFile(kept.temporary);  // left by a run of this number that did not end
  int descriptor = CreateNewFile(kept.temporary);
  if (descriptor < 0) {
    MakeStateDirectory();
    descriptor = CreateNewFile(kept.temporary);
    if (descriptor < 0) return false;
  }
  bool written = true;
  for (int done = 0; done < length && written;) {
    const auto n = write(descriptor, new_text + done, static_cast<unsigned>(length - done));
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<int>(n);
  }
  written = written && SyncFile(descriptor) == 0;
  written = close(descriptor) == 0 && written;
  if (written && RenameOver(kept.temporary, kept.file) == 0) return true;
  RemoveFile(kept.temporary);
  return false;
}

// The file's places of this database with this run's changes over them, written as the whole
// file; read back, they must be there, else a reader that had no lock came in between: once more.
void WriteMergedPlaces() {
  for (int attempt = 1; attempt <= kSaveAttempts; ++attempt) {
    DatabasePlaces merged{};
    int length = ReadStateText();
    FindPlaces(old_text, length, kept.identity, kept.identity_length, merged);
    if (kept.last_changed) merged.last = kept.places.last;
    for (int k = 1; k <= kMarkCount; ++k) {
      if (kept.marks_changed[k]) merged.marks[k] = kept.places.marks[k];
    }
    length = WriteState(old_text, length, kept.identity, kept.identity_length, merged, new_text,
                        kStateCapacity);
    if (!WriteStateFile(length)) return;
    kept.places = merged;
    DatabasePlaces read{};
    FindPlaces(old_text, ReadStateText(), kept.identity, kept.identity_length, read);
    if (std::memcmp(&read, &merged, sizeof read) == 0) return;
  }
}

// Writes the places under the directory's lock, so that the places another reader writes
// meanwhile are not lost; without the lock after a second's wait, the file is still whole.
void SavePlaces() {
  if (!kept.in_use) return;
  int lock = LockDirectory(kept.directory, kLockWait);
  if (lock < 0) {
    MakeStateDirectory();
    lock = LockDirectory(kept.directory, kLockWait);
  }
  WriteMergedPlaces();
  UnlockDirectory(lock);
}

}  // namespace

void UsePlaces(const char* database_name) {
  kept = KeptPlaces{};
  const char* refused = std::getenv(kNoStateVariable);
  if (database_name == nullptr || (refused != nullptr && refused[0] != '\0')) return;
  char full[kNameCapacity];
  const int length = FullFileName(database_name, full, kNameCapacity);
  if (length <= 0 || length > kIdentityCapacity || !LocateStateFile()) return;
  std::memcpy(kept.identity, full, length);
  kept.identity_length = length;
  kept.in_use = true;
  FindPlaces(old_text, ReadStateText(), kept.identity, kept.identity_length, kept.places);
}

Place MarkedPlace(int mark) {
  return mark >= 1 && mark <= kMarkCount ? kept.places.marks[mark] : Place{};
}

Place LastPlace() {
  return kept.places.last;
}

void SetMark(int mark, const Place& place) {
  if (mark < 1 || mark > kMarkCount) return;
  kept.places.marks[mark] = place;
  kept.marks_changed[mark] = true;
  SavePlaces();
}

void SaveLastPlace(const Place& place) {
  kept.places.last = place;
  kept.last_changed = true;
  SavePlaces();
}

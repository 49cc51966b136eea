#include "ovrin-db/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

const char* KindOfSpecialFile(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISCHR(mode)) return "is a character device, not a file";
  if (S_ISBLK(mode)) return "is a block device, not a file";
  return nullptr;
}

std::string TooLarge() {
  return "larger than " + std::to_string(kMaxSourceBytes / (1024 * 1024)) +
         " MiB, the most a source may be";
}

bool WriteAll(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    ssize_t done = write(fd, data, left);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    data += done;
    left -= static_cast<std::size_t>(done);
  }
  return true;
}

// The file a write to path replaces: path itself, or the file a symbolic link names.
std::string TargetOf(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  const bool standard_input = path == "-";
  int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (!standard_input) close(fd);
    bytes.clear();
    reason = why;
    return false;
  };
  struct stat file {};
  if (fstat(fd, &file) != 0) return fail(std::strerror(errno));
  if (const char* kind = KindOfSpecialFile(file.st_mode)) return fail(kind);
  if (S_ISREG(file.st_mode) && file.st_size > kMaxSourceBytes) return fail(TooLarge());
  if (S_ISREG(file.st_mode)) bytes.reserve(static_cast<std::size_t>(file.st_size));
  // A pipe's length is not known before: read one chunk past the limit at most.
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(std::strerror(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<long>(bytes.size()) > kMaxSourceBytes) return fail(TooLarge());
  }
  if (!standard_input) close(fd);
  return true;
}

namespace {

// The path to open for an input: standard input's for "-", else path.
std::string InputPath(const std::string& path) {
  return path == "-" ? "/dev/stdin" : path;
}

}  // namespace

int OpenDatabaseInput(const std::string& path, long& size, std::string& reason) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = open(InputPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat file {};
  if (fstat(fd, &file) != 0) {
    reason = std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(file.st_mode)) {
    const char* kind = KindOfSpecialFile(file.st_mode);
    reason = kind != nullptr ? kind : "is not a regular file";
    close(fd);
    return -1;
  }
  size = static_cast<long>(file.st_size);
  return fd;
}

namespace {

// The new file's name while it has one beside its target, for the ending signals' handler.
char pending_name[PATH_MAX + 64];
volatile std::sig_atomic_t pending_named = 0;
bool cleanup_installed = false;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Only async-signal-safe calls: the name was kept before it was made.
void RemovePendingAndEnd(int signal_number) {
  if (pending_named != 0) unlink(pending_name);
  std::signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

// Once, before the first new file gets a name; a signal ignored since the start stays ignored.
void InstallCleanup() {
  if (cleanup_installed) return;
  cleanup_installed = true;
  struct sigaction action {};
  action.sa_handler = RemovePendingAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndSignals)
    sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kEndSignals) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

// The ending signals held while a name is made or given up, so that the handler never misses
// a name that exists nor removes one that no longer is the new file's.
struct EndSignalsHeld {
  sigset_t old;
  EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kEndSignals)
      sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &old);
  }
  ~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
};

// With the ending signals held: the name the handler removes, or none.
void KeepPendingName(const std::string& name) {
  pending_named = 0;
  if (name.size() >= sizeof pending_name) return;
  std::memcpy(pending_name, name.c_str(), name.size() + 1);
  pending_named = 1;
}

// Where the new file goes: the target's directory ("" for the current one) and its name.
void SplitTarget(const std::string& target, std::string& directory, std::string& name) {
  const std::size_t slash = target.rfind('/');
  directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  name = slash == std::string::npos ? target : target.substr(slash + 1);
}

// What OpenOutputFile and OpenNamedOutputFile share: the target, and a device or FIFO opened
// as it is. Returns false on failure; file.fd is 0 or more when the target is such a file.
bool StartOutput(const std::string& path, OutputFile& file, mode_t& mode, std::string& reason,
                 LinkAtOutput links = LinkAtOutput::kFollowed) {
  file = OutputFile{};
  const bool follow = links == LinkAtOutput::kFollowed;
  file.target = follow ? TargetOf(path) : path;
  struct stat old {};
  const bool exists = (follow ? stat : lstat)(file.target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    // Nothing can take a directory's place: say so now, not what the rename would say.
    reason = std::strerror(EISDIR);
    return false;
  }
  if (follow && exists && !S_ISREG(old.st_mode)) {
    // A device or FIFO cannot be replaced, only written.
    file.special = true;
    file.fd = open(file.target.c_str(), O_WRONLY | O_CLOEXEC);
    if (file.fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (exists && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  return true;
}

// A new file beside target named ".NAME.XXXXXX", the name kept for the handler; -1 on failure.
int CreateNamed(const std::string& target, std::string& temporary) {
  std::string directory;
  std::string name;
  SplitTarget(target, directory, name);
  std::vector<char> chosen(directory.begin(), directory.end());
  const std::string pattern = "." + name + ".XXXXXX";
  chosen.insert(chosen.end(), pattern.begin(), pattern.end());
  chosen.push_back('\0');
  InstallCleanup();
  EndSignalsHeld held;
  const int fd = mkostemp(chosen.data(), O_CLOEXEC);
  if (fd >= 0) {
    temporary = chosen.data();
    KeepPendingName(temporary);
  }
  return fd;
}

// Gives the unnamed new file a name: the target's own when there is no target, else a hidden
// one beside it, kept for the handler until the rename. Returns false with errno.
bool LinkIn(OutputFile& file) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", file.fd);
  if (linkat(AT_FDCWD, proc, AT_FDCWD, file.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  std::string directory;
  std::string name;
  SplitTarget(file.target, directory, name);
  static std::mt19937 choose{std::random_device{}()};
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  InstallCleanup();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string temporary = directory + "." + name + ".";
    for (int k = 0; k < 6; ++k)
      temporary += kLetters[choose() % (sizeof kLetters - 1)];
    EndSignalsHeld held;
    if (linkat(AT_FDCWD, proc, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.temporary = temporary;
      KeepPendingName(temporary);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Opens the new file of a started output without a name, so that not even a kill can leave it;
// linkat names it through /proc when it is complete. Returns 1 when made, 0 where the system
// makes no such file (the named way is then taken), -1 on failure with the reason.
int OpenUnnamed(OutputFile& file, mode_t mode, std::string& reason) {
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) != 0) return 0;
  std::string directory;
  std::string name;
  SplitTarget(file.target, directory, name);
  const int fd =
      open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  if (fchmod(fd, mode) != 0) {
    reason = std::strerror(errno);
    close(fd);
    return -1;
  }
  file.fd = fd;
  file.unnamed = true;
  return 1;
#else
  (void)file;
  (void)mode;
  (void)reason;
  return 0;
#endif
}

// Closes the complete new file and puts it in the target's place; the directory is not synced.
// On failure (the new file then removed) returns false with errno.
bool NameOutputFile(OutputFile& file) {
  bool ok = !file.unnamed || LinkIn(file);
  int error = errno;
  if (close(file.fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  file.fd = -1;
  if (ok && !file.temporary.empty() && rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    AbandonOutputFile(file);
    errno = error;
    return false;
  }
  EndSignalsHeld held;
  pending_named = 0;
  return true;
}

// Syncs the directory a name was made in, so that the name lasts too.
void SyncDirectoryOf(const std::string& target) {
  std::string directory;
  std::string name;
  SplitTarget(target, directory, name);
  int folder =
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

}  // namespace

bool OpenOutputFile(const std::string& path, OutputFile& file, std::string& reason) {
  mode_t mode = 0;
  if (!StartOutput(path, file, mode, reason)) return false;
  if (file.special) return true;
  const int made = OpenUnnamed(file, mode, reason);
  if (made != 0) return made > 0;
  return OpenNamedOutputFile(path, file, reason);
}

bool OpenNamedOutputFile(const std::string& path, OutputFile& file, std::string& reason) {
  mode_t mode = 0;
  if (!StartOutput(path, file, mode, reason)) return false;
  if (file.special) return true;
  file.fd = CreateNamed(file.target, file.temporary);
  if (file.fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (fchmod(file.fd, mode) != 0) {
    reason = std::strerror(errno);
    AbandonOutputFile(file);
    return false;
  }
  return true;
}

bool WriteOutputFile(OutputFile& file, const char* bytes, std::size_t count, std::string& reason) {
  if (!WriteAll(file.fd, bytes, count)) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool FinishOutputFile(OutputFile& file, std::string& reason) {
  if (file.special) {
    const bool closed = close(file.fd) == 0;
    if (!closed) reason = std::strerror(errno);
    file = OutputFile{};
    return closed;
  }
  if (fsync(file.fd) != 0) {
    reason = std::strerror(errno);
    AbandonOutputFile(file);
    return false;
  }
  const std::string target = file.target;
  if (!NameOutputFile(file)) {
    reason = std::strerror(errno);
    return false;
  }
  // The new name itself lasts once the directory is on the disk too.
  SyncDirectoryOf(target);
  file = OutputFile{};
  return true;
}

void AbandonOutputFile(OutputFile& file) {
  if (file.fd >= 0) close(file.fd);
  if (!file.special && !file.temporary.empty()) {
    EndSignalsHeld held;
    unlink(file.temporary.c_str());
    pending_named = 0;
  }
  file = OutputFile{};
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& reason) {
  OutputFile file;
  if (!OpenOutputFile(path, file, reason)) return false;
  if (!WriteOutputFile(file, bytes.data(), bytes.size(), reason)) {
    AbandonOutputFile(file);
    return false;
  }
  return FinishOutputFile(file, reason);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (a == "-" || b == "-") return false;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// The file behind a name, or behind the standard descriptor for "-" (only a regular file
// there: a terminal both reads and writes, and is no file to lose).
bool IdentityOf(const std::string& name, int standard, bool follow, struct stat& file) {
  if (name == "-") return fstat(standard, &file) == 0 && S_ISREG(file.st_mode);
  return (follow ? stat : lstat)(name.c_str(), &file) == 0;
}

}  // namespace

bool WritesOver(const std::string& output, LinkAtOutput links, const std::string& input) {
  struct stat written {};
  struct stat read {};
  if (!IdentityOf(output, STDOUT_FILENO, links == LinkAtOutput::kFollowed, written)) return false;
  if (!IdentityOf(input, STDIN_FILENO, true, read)) return false;
  return written.st_dev == read.st_dev && written.st_ino == read.st_ino;
}

void StartOutputBatch(const std::string& directory, OutputBatch& batch) {
  AbandonOutputBatch(batch);
  batch.directory = directory;
  batch.syncs = 0;
}

namespace {

// Puts the bytes of every file held on the disk with one sync of their file system, then gives
// each its name. Returns false with the reason on the first failure.
bool NameBatchFiles(OutputBatch& batch, std::string& reason) {
  if (batch.held.empty()) return true;
  ++batch.syncs;
  if (syncfs(batch.held.front().fd) != 0) {
    reason = std::strerror(errno);
    AbandonOutputBatch(batch);
    return false;
  }
  for (std::size_t k = 0; k < batch.held.size(); ++k) {
    if (!NameOutputFile(batch.held[k])) {
      reason = std::strerror(errno);
      AbandonOutputBatch(batch);
      return false;
    }
  }
  batch.held.clear();
  return true;
}

}  // namespace

bool AddBatchFile(OutputBatch& batch, const std::string& name, const std::string& bytes,
                  std::string& reason) {
  OutputFile file;
  mode_t mode = 0;
  auto fail = [&] {
    AbandonOutputFile(file);
    AbandonOutputBatch(batch);
    return false;
  };
  if (!StartOutput(batch.directory + name, file, mode, reason, LinkAtOutput::kReplaced)) {
    return fail();
  }
  int made = OpenUnnamed(file, mode, reason);
  if (made == 0 && errno == EMFILE && !batch.held.empty()) {
    // Fewer descriptors than a batch: the files held take their names first.
    if (!NameBatchFiles(batch, reason)) return fail();
    made = OpenUnnamed(file, mode, reason);
  }
  if (made < 0) return fail();
  if (made == 0) {
    // Where no file can be made without a name, each file is written and named on its own.
    file.fd = CreateNamed(file.target, file.temporary);
    if (file.fd < 0 || fchmod(file.fd, mode) != 0) {
      reason = std::strerror(errno);
      return fail();
    }
    if (!WriteOutputFile(file, bytes.data(), bytes.size(), reason)) return fail();
    batch.syncs += 2;  // the file's and the directory's
    if (!FinishOutputFile(file, reason)) return fail();
    return true;
  }
  if (!WriteOutputFile(file, bytes.data(), bytes.size(), reason)) return fail();
  batch.held.push_back(file);
  if (static_cast<int>(batch.held.size()) < kBatchFiles) return true;
  return NameBatchFiles(batch, reason);
}

bool FinishOutputBatch(OutputBatch& batch, std::string& reason) {
  if (!NameBatchFiles(batch, reason)) return false;
  ++batch.syncs;
  SyncDirectoryOf(batch.directory + ".");
  return true;
}

void AbandonOutputBatch(OutputBatch& batch) {
  for (OutputFile& file : batch.held)
    AbandonOutputFile(file);
  batch.held.clear();
}

#include "ovrin-db/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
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

// Writes bytes to a device or FIFO named as the output: it cannot be replaced, only written.
bool WriteToSpecialFile(const std::string& target, const std::string& bytes, std::string& reason) {
  int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = fd >= 0 && WriteAll(fd, bytes);
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) reason = std::strerror(error);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& reason) {
  const std::string target = TargetOf(path);
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
    return WriteToSpecialFile(target, bytes, reason);
  }
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::vector<char> temporary(directory.begin(), directory.end());
  const std::string pattern = "." + name + ".XXXXXX";
  temporary.insert(temporary.end(), pattern.begin(), pattern.end());
  temporary.push_back('\0');

  mode_t mode;
  if (exists && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary.data(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.data());
    reason = std::strerror(error);
    return false;
  }
  // The rename itself lasts once the directory is on the disk too.
  int folder =
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (a == "-" || b == "-") return false;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The file calls the reader makes, named for what it asks of them: a regular file opened to read
// (the database), a new file created that no link can redirect (F2's output), a name removed, a
// read at an offset. POSIX has them as its own calls and flags; Windows as the C run-time
// library's descriptors over its wide calls, since names are UTF-8 and Windows takes every letter
// only through those. Every descriptor is kept from the commands the reader runs. close, write,
// fstat and ftruncate have the same names on both.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#ifdef _WIN32
#include <io.h>

#include "base/windows_api.h"

// Windows names a directory with backslashes, and takes slashes too.
inline bool EndsDirectory(unsigned char byte) {
  return byte == '/' || byte == '\\';
}

// The UTF-16 form of a UTF-8 name, in a buffer of its own until the next call; nullptr (errno
// ENAMETOOLONG) for a name that does not fit the longest path, which then is no file.
inline const wchar_t* WideFileName(const char* name) {
  static wchar_t wide[32768];
  if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 32768) > 0) return wide;
  errno = ENAMETOOLONG;
  return nullptr;
}

// The descriptor if it is open on a regular file, else -1 with errno EINVAL, the descriptor
// closed.
inline int RegularFileOrClose(int descriptor) {
  struct _stat64 file {};
  if (_fstat64(descriptor, &file) != 0 || (file.st_mode & _S_IFREG) == 0) {
    _close(descriptor);
    errno = EINVAL;
    return -1;
  }
  return descriptor;
}

// Opens a regular file to read (binary); -1 with errno otherwise: EISDIR for a directory, which
// Windows refuses as access denied, EINVAL for anything else that is no regular file, ENOENT for
// a name Windows cannot have (a '?' in it, say). Others may still write, rename or remove the
// file meanwhile, as on POSIX: a build can rename a new database onto the one a reader has open.
inline int OpenRegularFileToRead(const char* name) {
  const wchar_t* wide = WideFileName(name);
  if (wide == nullptr) return -1;
  HANDLE file =
      CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  int descriptor = -1;
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
  } else {
    descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) CloseHandle(file);
  }
  if (descriptor < 0) {
    const int error = errno;  // the look at the name must not change it
    struct _stat64 file {};
    if (error == EACCES && _wstat64(wide, &file) == 0 && (file.st_mode & _S_IFDIR) != 0) {
      errno = EISDIR;
    } else {
      errno = error == EINVAL ? ENOENT : error;
    }
    return -1;
  }
  return RegularFileOrClose(descriptor);
}

// Creates a new file to write (binary); -1 with errno EEXIST if anything has the name, a
// symbolic link or junction included, which is never followed.
inline int CreateNewFile(const char* name) {
  const wchar_t* wide = WideFileName(name);
  if (wide == nullptr) return -1;
  HANDLE file = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  return descriptor;
}

// Removes the name; a link is removed itself.
inline int RemoveFile(const char* name) {
  const wchar_t* wide = WideFileName(name);
  return wide != nullptr ? _wunlink(wide) : -1;
}

// Reads at an offset of the file, as pread does: the reader reads from one thread, so the seek
// and the read cannot be parted.
inline long ReadAt(int descriptor, void* into, std::size_t count, long long offset) {
  if (_lseeki64(descriptor, offset, SEEK_SET) < 0) return -1;
  return _read(descriptor, into, static_cast<unsigned>(count));
}
#else
inline bool EndsDirectory(unsigned char byte) {
  return byte == '/';
}

// The descriptor if it is open on a regular file, reads on it blocking, else -1 with errno (EISDIR
// for a directory, EINVAL for anything else), the descriptor closed.
inline int RegularFileOrClose(int descriptor) {
  struct stat file {};
  const bool regular = fstat(descriptor, &file) == 0 && S_ISREG(file.st_mode);
  if (!regular || fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = regular ? errno : S_ISDIR(file.st_mode) ? EISDIR : EINVAL;
    close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

// Opens a regular file to read; -1 with errno otherwise: EISDIR for a directory, EINVAL for
// anything else that is no regular file. The open does not wait, so that a FIFO of that name
// cannot hold the reader; reads on the file block as usual.
inline int OpenRegularFileToRead(const char* name) {
  const int descriptor = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return descriptor < 0 ? -1 : RegularFileOrClose(descriptor);
}

// Creates a new file to write, mode 0644 less the umask; -1 with errno EEXIST if anything has
// the name, a symbolic link included, which is never followed.
inline int CreateNewFile(const char* name) {
  return open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Removes the name; a link is removed itself.
inline int RemoveFile(const char* name) {
  return unlink(name);
}

// Reads at an offset of the file.
inline long ReadAt(int descriptor, void* into, std::size_t count, long long offset) {
  return static_cast<long>(pread(descriptor, into, count, static_cast<off_t>(offset)));
}
#endif

// The calls of the state file kept between runs: a directory made, a file's data put on the disk,
// a new file renamed over an old one at once, a name made absolute, the process's number, and a
// lock that processes writing one directory's files take in turn.
#ifdef _WIN32
#include <direct.h>

// Makes a directory that only its user reaches by default (Windows gives it the rights of the
// directory it is in); -1 with errno (EEXIST when the name is taken).
inline int MakeDirectory(const char* name) {
  const wchar_t* wide = WideFileName(name);
  return wide != nullptr ? _wmkdir(wide) : -1;
}

// Puts what was written to the file on the disk.
inline int SyncFile(int descriptor) {
  return _commit(descriptor);
}

// Gives the file from the name to, in place of any file there, in one step.
inline int RenameOver(const char* from, const char* to) {
  static wchar_t wide_from[32768];
  const wchar_t* wide = WideFileName(from);
  if (wide == nullptr) return -1;
  wcscpy(wide_from, wide);
  const wchar_t* wide_to = WideFileName(to);
  if (wide_to == nullptr) return -1;
  if (MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  errno = ErrnoOf(GetLastError());
  return -1;
}

// The full name of an existing file in UTF-8 (links followed, as the system spells the names
// where it can) into out; its length, or -1 when it cannot be had or does not fit capacity.
inline int FullFileName(const char* name, char* out, int capacity) {
  static wchar_t full[32768];
  const wchar_t* wide = WideFileName(name);
  if (wide == nullptr) return -1;
  HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD length = GetFinalPathNameByHandleW(file, full, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  const wchar_t* text = full;
  if (length == 0 || length >= 32768) {
    length = GetFullPathNameW(wide, 32768, full, nullptr);
    if (length == 0 || length >= 32768) return -1;
  } else if (wcsncmp(full, L"\\\\?\\", 4) == 0 && wcsncmp(full, L"\\\\?\\UNC\\", 8) != 0) {
    text += 4;  // \\?\C:\... is C:\...
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, capacity, nullptr, nullptr);
  return bytes > 0 ? bytes - 1 : -1;
}

inline unsigned long ProcessNumber() {
  return GetCurrentProcessId();
}

// Takes the lock of a directory that processes agree on, waiting up to milliseconds while
// another holds it: a descriptor that UnlockDirectory gives back, or -1 when it cannot be had.
// Windows locks no directory: the lock is the file .lock in it, opened by one process at a time
// and gone when it is closed, also when the process ends.
inline int LockDirectory(const char* name, int milliseconds) {
  static wchar_t lock[32768];
  const wchar_t* wide = WideFileName(name);
  if (wide == nullptr || wcslen(wide) + 7 >= 32768) return -1;
  wcscpy(lock, wide);
  wcscat(lock, L"\\.lock");
  for (int waited = 0;; waited += 10) {
    HANDLE file = CreateFileW(lock, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY);
      if (descriptor < 0) CloseHandle(file);
      return descriptor;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        waited >= milliseconds) {
      return -1;
    }
    Sleep(10);
  }
}
#else
#include <sys/file.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Makes a directory that only its user reaches (0700, as state directories are made); -1 with
// errno (EEXIST when the name is taken).
inline int MakeDirectory(const char* name) {
  return mkdir(name, 0700);
}

// Puts what was written to the file on the disk.
inline int SyncFile(int descriptor) {
  return fsync(descriptor);
}

// Gives the file from the name to, in place of any file there, in one step.
inline int RenameOver(const char* from, const char* to) {
  return std::rename(from, to);
}

// The absolute name of an existing file, links followed, into out; its length, or -1 when it
// cannot be had or does not fit capacity.
inline int FullFileName(const char* name, char* out, int capacity) {
  char full[PATH_MAX];
  if (realpath(name, full) == nullptr) return -1;
  const int length = static_cast<int>(std::strlen(full));
  if (length >= capacity) return -1;
  std::memcpy(out, full, length + 1);
  return length;
}

inline unsigned long ProcessNumber() {
  return static_cast<unsigned long>(getpid());
}

// Takes the lock of a directory that processes agree on (flock), waiting up to milliseconds while
// another holds it: a descriptor that UnlockDirectory gives back, or -1 when it cannot be had.
// The lock goes with the descriptor, also when the process ends.
inline int LockDirectory(const char* name, int milliseconds) {
  const int descriptor = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  for (int waited = 0;; waited += 10) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return descriptor;
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= milliseconds) break;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  close(descriptor);
  return -1;
}
#endif

// Gives back a lock that LockDirectory took.
inline void UnlockDirectory(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

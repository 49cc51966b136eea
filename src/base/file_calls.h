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
// a name Windows cannot have (a '?' in it, say).
inline int OpenRegularFileToRead(const char* name) {
  const wchar_t* wide = WideFileName(name);
  if (wide == nullptr) return -1;
  const int descriptor = _wopen(wide, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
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

// The file input and output of tool_files.h on Windows. Names are UTF-8 and go to the wide
// calls. A replaced file is written beside its target, marked to be deleted when its last handle
// closes (so that neither Ctrl+C, closing the console nor a killed process can leave it), flushed
// to the disk, unmarked and moved over the target in one MoveFileExW; the new file gets the
// directory's default permissions, and a read-only target is not replaced. Windows has no file
// without a name: OpenOutputFile is OpenNamedOutputFile. The identity of a file is its volume
// and file index.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ovrin-db/tool_files.h"
#include "ovrin-db/windows_names.h"

namespace {

const char* KindOfSpecialFile(unsigned mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "is a directory";
  if ((mode & _S_IFMT) == _S_IFCHR) return "is a character device, not a file";
  return nullptr;
}

std::string TooLarge() {
  return "larger than " + std::to_string(kMaxSourceBytes / (1024 * 1024)) +
         " MiB, the most a source may be";
}

constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;

bool WriteAll(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    const unsigned part = left > (1u << 30) ? 1u << 30 : static_cast<unsigned>(left);
    const int done = _write(fd, data, part);
    if (done < 0) return false;
    data += done;
    left -= static_cast<std::size_t>(done);
  }
  return true;
}

// The file a write to name replaces: name itself, or the file a symbolic link or junction
// names.
std::wstring TargetOf(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return name;
  const HANDLE file =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return name;
  std::wstring resolved(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  CloseHandle(file);
  if (length == 0 || length >= resolved.size()) return name;
  resolved.resize(length);
  return resolved;
}

// A device or pipe named as the output (NUL, CON, \\.\pipe\...) cannot be replaced, only
// written: returns it open for writing, or INVALID_HANDLE_VALUE for anything else.
HANDLE OpenSpecialTarget(const std::wstring& target) {
  const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Opens a new file beside target for its replacement, ".NAME.XXXXXX" in target's directory,
// deleted when its last handle closes unless unmarked first; a descriptor, or -1 with errno.
int CreateReplacement(const std::wstring& target, std::wstring& temporary) {
  const std::size_t slash = target.find_last_of(L"\\/:");
  const std::wstring directory = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    temporary = directory + L"." + name + L"." + UniqueSuffix(attempt);
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      errno = ErrnoOf(GetLastError());
      return -1;
    }
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  const bool standard_input = path == "-";
  // A directory cannot be opened here at all; say what it is rather than "Permission denied".
  if (!standard_input && IsDirectory(WideName(path))) {
    reason = "is a directory";
    return false;
  }
  int fd = standard_input ? 0 : _wopen(WideName(path).c_str(), kReadFlags);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (!standard_input) _close(fd);
    bytes.clear();
    reason = why;
    return false;
  };
  struct _stat64 file {};
  if (_fstat64(fd, &file) != 0) return fail(std::strerror(errno));
  if (const char* kind = KindOfSpecialFile(file.st_mode)) return fail(kind);
  if ((file.st_mode & _S_IFMT) == _S_IFREG && file.st_size > kMaxSourceBytes)
    return fail(TooLarge());
  // A pipe's length is not known before: read one chunk past the limit at most.
  char buffer[65536];
  for (;;) {
    const int got = _read(fd, buffer, sizeof buffer);
    if (got < 0) return fail(std::strerror(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<long>(bytes.size()) > kMaxSourceBytes) return fail(TooLarge());
  }
  if (!standard_input) _close(fd);
  return true;
}

int OpenDatabaseInput(const std::string& path, long& size, std::string& reason) {
  if (path != "-" && IsDirectory(WideName(path))) {
    reason = "is a directory";
    return -1;
  }
  // Standard input is read in place as a file is, through a descriptor of its own.
  int fd = path == "-" ? _dup(0) : _wopen(WideName(path).c_str(), kReadFlags);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct _stat64 file {};
  if (_fstat64(fd, &file) != 0) {
    reason = std::strerror(errno);
    _close(fd);
    return -1;
  }
  if ((file.st_mode & _S_IFMT) != _S_IFREG) {
    const char* kind = KindOfSpecialFile(file.st_mode);
    reason = kind != nullptr ? kind : "is not a regular file";
    _close(fd);
    return -1;
  }
  size = static_cast<long>(file.st_size);
  return fd;
}

bool OpenOutputFile(const std::string& path, OutputFile& file, std::string& reason) {
  return OpenNamedOutputFile(path, file, reason);
}

namespace {

// Starts the output to path: the target (a link followed or not, as links says), a device or
// pipe opened as it is where the target is one and is followed, else the new file beside it.
bool StartOutput(const std::string& path, OutputFile& file, std::string& reason,
                 LinkAtOutput links) {
  file = OutputFile{};
  const bool follow = links == LinkAtOutput::kFollowed;
  const std::wstring target = follow ? TargetOf(WideName(path)) : WideName(path);
  file.target = Utf8Name(target);
  if (const HANDLE special = follow ? OpenSpecialTarget(target) : INVALID_HANDLE_VALUE;
      special != INVALID_HANDLE_VALUE) {
    file.special = true;
    file.fd = _open_osfhandle(reinterpret_cast<intptr_t>(special), _O_WRONLY | _O_BINARY);
    if (file.fd < 0) {
      CloseHandle(special);
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (IsDirectory(target)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  std::wstring temporary;
  file.fd = CreateReplacement(target, temporary);
  if (file.fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  file.temporary = Utf8Name(temporary);
  return true;
}

}  // namespace

bool OpenNamedOutputFile(const std::string& path, OutputFile& file, std::string& reason) {
  return StartOutput(path, file, reason, LinkAtOutput::kFollowed);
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
    const bool closed = _close(file.fd) == 0;
    if (!closed) reason = std::strerror(errno);
    file = OutputFile{};
    return closed;
  }
  bool ok = _commit(file.fd) == 0;
  int error = errno;
  FILE_DISPOSITION_INFO keep{FALSE};
  if (ok && !SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(file.fd)),
                                        FileDispositionInfo, &keep, sizeof keep)) {
    ok = false;
    error = ErrnoOf(GetLastError());
  }
  if (_close(file.fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  file.fd = -1;
  // Write-through: the move itself is on the disk when the call returns.
  if (ok && !MoveFileExW(WideName(file.temporary).c_str(), WideName(file.target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = ErrnoOf(GetLastError());
  }
  if (!ok) {
    AbandonOutputFile(file);
    reason = std::strerror(error);
    return false;
  }
  file = OutputFile{};
  return true;
}

void AbandonOutputFile(OutputFile& file) {
  if (file.fd >= 0) _close(file.fd);  // still marked: that deletes it
  if (!file.special && !file.temporary.empty()) _wunlink(WideName(file.temporary).c_str());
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

namespace {

// Which file a handle is: its volume and its file number.
struct FileIdentity {
  unsigned long long volume = 0;
  unsigned char number[16] = {};
};

// The identity of an open file: by FileIdInfo, which also the handles of a redirected stream
// answer (under wine these answer nothing else), or where the file system lacks it by the older
// call, whose volume and index it holds alike for NTFS.
bool IdentityOfHandle(HANDLE file, FileIdentity& identity) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(identity.number, &id.FileId, sizeof identity.number);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  const unsigned long long index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  std::memcpy(identity.number, &index, sizeof index);
  return true;
}

// The identity of the file behind a name (a link at it followed or not), or behind the standard
// descriptor for "-" (only a file on a disk there: the console both reads and writes, and is no
// file to lose).
bool IdentityOf(const std::string& name, int standard, bool follow, FileIdentity& identity) {
  if (name == "-") {
    const HANDLE stream = reinterpret_cast<HANDLE>(_get_osfhandle(standard));
    if (stream == INVALID_HANDLE_VALUE || GetFileType(stream) != FILE_TYPE_DISK) return false;
    return IdentityOfHandle(stream, identity);
  }
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE file =
      CreateFileW(WideName(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = IdentityOfHandle(file, identity);
  CloseHandle(file);
  return ok;
}

// A volume told as 0 matches any: wine tells none for a redirected stream, and a refusal too
// many loses nothing.
bool SameIdentity(const FileIdentity& first, const FileIdentity& second) {
  return (first.volume == second.volume || first.volume == 0 || second.volume == 0) &&
         std::memcmp(first.number, second.number, sizeof first.number) == 0;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity first;
  FileIdentity second;
  if (a == "-" || b == "-") return false;
  if (!IdentityOf(a, 0, true, first) || !IdentityOf(b, 0, true, second)) return false;
  return SameIdentity(first, second);
}

bool WritesOver(const std::string& output, LinkAtOutput links, const std::string& input) {
  FileIdentity written;
  FileIdentity read;
  if (!IdentityOf(output, 1, links == LinkAtOutput::kFollowed, written)) return false;
  if (!IdentityOf(input, 0, true, read)) return false;
  return SameIdentity(written, read);
}

// Windows can sync no file system short of an administrator's volume handle: each file is
// flushed and moved into place with the move written through, as a single output is.
void StartOutputBatch(const std::string& directory, OutputBatch& batch) {
  AbandonOutputBatch(batch);
  batch.directory = directory;
  batch.syncs = 0;
}

bool AddBatchFile(OutputBatch& batch, const std::string& name, const std::string& bytes,
                  std::string& reason) {
  OutputFile file;
  if (!StartOutput(batch.directory + name, file, reason, LinkAtOutput::kReplaced)) return false;
  if (!WriteOutputFile(file, bytes.data(), bytes.size(), reason)) {
    AbandonOutputFile(file);
    return false;
  }
  ++batch.syncs;
  return FinishOutputFile(file, reason);
}

bool FinishOutputBatch(OutputBatch& batch, std::string& reason) {
  (void)batch;
  (void)reason;
  return true;
}

void AbandonOutputBatch(OutputBatch& batch) {
  batch.held.clear();
}

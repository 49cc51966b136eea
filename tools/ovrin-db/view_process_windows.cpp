// view's temporary database and reader process on Windows: the database in GetTempPath's
// directory, the reader started with CreateProcessW on this console and waited for.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ovrin-db/commands.h"
#include "ovrin-db/text_codes.h"
#include "ovrin-db/view_process.h"
#include "ovrin-db/windows_names.h"

namespace {

// Ctrl+C and Ctrl+Break reach every program on the console: they are the reader's, and we
// stay to clean up after it. A handler, unlike ignoring the keys, is not inherited.
BOOL WINAPI LeaveControlToReader(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

bool MakeTemporaryDatabase(std::string& name, std::string& reason) {
  std::wstring directory(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(directory.size()), directory.data());
  if (length == 0 || length >= directory.size()) {
    name = "the directory for temporary files";
    reason = std::strerror(ErrnoOf(GetLastError()));
    return false;
  }
  directory.resize(length);
  std::wstring wide;
  int fd = -1;
  for (int attempt = 1; attempt <= 100 && fd < 0; ++attempt) {
    wide = directory + L"ovrin-view-" + UniqueSuffix(attempt) + L".#h#";
    fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) break;
  }
  name = Utf8Name(wide);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  _close(fd);
  return true;
}

void RemoveTemporaryDatabase(const std::string& name) {
  _wunlink(WideName(name).c_str());
}

std::string ReaderProgram() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length > 0 && length < path.size()) {
    path.resize(length);
    const std::wstring beside = path.substr(0, path.find_last_of(L"\\/") + 1) + L"ovrin.exe";
    const DWORD attributes = GetFileAttributesW(beside.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return Utf8Name(beside);
  }
  return "ovrin";
}

int RunReader(const std::string& reader, const std::string& database, const std::string& topic,
              std::ostream& err, const SourceWatch* watch) {
  // Windows refuses to rename a new database onto the one the reader has open.
  if (watch != nullptr) {
    err << "ovrin-db view: --watch is not available on Windows\n";
    return kExitUsage;
  }
  // Neither name can hold a quotation mark, and neither ends in a backslash; the topic is a
  // number.
  const std::wstring program = WideName(reader);
  std::wstring line = L"\"" + program + L"\" \"" + WideName(database) + L"\"";
  if (!topic.empty()) line += L" " + WideName(topic);
  SetEnvironmentVariableW(L"OVRIN_NO_STATE", L"1");  // a temporary database keeps no places
  // A bare name is looked for as the command interpreter would, .exe added.
  const bool by_path = program.find_first_of(L"\\/:") != std::wstring::npos;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  SetConsoleCtrlHandler(LeaveControlToReader, TRUE);
  int status = kExitUsage;
  if (!CreateProcessW(by_path ? program.c_str() : nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    err << "ovrin-db view: cannot run the reader " << EscapeNonPrinting(reader) << ": "
        << std::strerror(ErrnoOf(GetLastError())) << '\n';
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  SetConsoleCtrlHandler(LeaveControlToReader, FALSE);
  return status;
}

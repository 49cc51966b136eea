// The start of ovrin-db and the program file's path, on Windows: the arguments in full Unicode,
// as UTF-8, and the standard streams binary.
#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "display/platform.h"
#include "ovrin-db/tool_platform.h"
#include "ovrin-db/windows_names.h"
// windows_names.h brings windows.h; its shellapi.h after it.
#include <shellapi.h>

Arguments StartTool(int argc, char** argv) {
  // The bytes written are the file's bytes, as on POSIX (no CR before each LF), and a source
  // on standard input is read whole, CR and Ctrl+Z too. Windows has no SIGPIPE or SIGXFSZ: a
  // failed write is reported as one already.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // argv is in the ANSI code page, which may lack a name's letters; the wide command line has
  // them all.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return Arguments(argv + 1, argv + argc);
  Arguments args;
  for (int k = 1; k < count; ++k)
    args.push_back(Utf8Name(wide[k]));
  LocalFree(wide);
  return args;
}

int ProgramFilePath(char* buffer, int capacity) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return -1;
  path.resize(length);
  const std::string name = Utf8Name(path);
  if (static_cast<int>(name.size()) > capacity) return -1;
  std::memcpy(buffer, name.data(), name.size());
  return static_cast<int>(name.size());
}

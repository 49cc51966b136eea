// The clock, the speaker, the console's lines, the command interpreter and the ends of the
// process, on Windows.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "display/cp866.h"
#include "display/key_wait/key_wait.h"
#include "display/printable_text.h"
#include "display/windows/windows_state.h"
// windows_state.h brings windows.h; shellapi.h (CommandLineToArgvW) needs it first.
#include <shellapi.h>

PlatformSettings console_settings = kDefaultPlatformSettings;

namespace {

bool console_at_line_start = true;
bool output_failed;                 // a write to standard output failed and was reported
volatile LONG interpreter_running;  // read by the control handler's thread

// Ctrl+C, Ctrl+Break and closing the window end the reader with the user's buffer shown, with
// the status a shell gives for SIGINT and SIGHUP; while a command runs, the keys are its own.
BOOL WINAPI EndOnControl(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && interpreter_running != 0) return TRUE;
  RestoreConsole();
  ::ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129);
}

bool InstallControlHandler() {
  return SetConsoleCtrlHandler(EndOnControl, TRUE) != 0;
}
const bool control_handler_installed = InstallControlHandler();

// Code page 866 as UTF-16, control codes as themselves; returns the units written.
int Cp866ToWide(const Byte* text, int length, wchar_t* out) {
  for (int i = 0; i < length; ++i)
    out[i] = static_cast<wchar_t>(text[i] < 0x80 ? text[i] : kCp866ToUnicode[text[i]]);
  return length;
}

// Writes all of bytes; false when a write fails, GetLastError saying why.
bool WriteAll(HANDLE handle, const char* bytes, DWORD length) {
  while (length > 0) {
    DWORD done = 0;
    if (!WriteFile(handle, bytes, length, &done, nullptr)) return false;
    if (done == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += done;
    length -= done;
  }
  return true;
}

// Text to a console buffer as Unicode; to a file or a pipe as UTF-8, as on other systems. False
// when a write to a file or pipe fails, GetLastError saying why.
bool WriteText(HANDLE handle, const Byte* text, int length) {
  bool written_all = true;
  DWORD mode = 0;
  const bool console = GetConsoleMode(handle, &mode) != 0;
  for (int done = 0; done < length;) {
    const int part = length - done < 256 ? length - done : 256;
    if (console) {
      wchar_t wide[256];
      const int n = Cp866ToWide(text + done, part, wide);
      DWORD written = 0;
      WriteConsoleW(handle, wide, static_cast<DWORD>(n), &written, nullptr);
    } else {
      char out[3 * 256];
      const int n = Cp866ToUtf8(text + done, part, ControlCodes::kAsThemselves, out, sizeof out);
      written_all = WriteAll(handle, out, static_cast<DWORD>(n)) && written_all;
    }
    done += part;
  }
  return written_all;
}

// The path of a UTF-16 text as UTF-8, or -1 if it does not fit.
int WideToUtf8(const wchar_t* wide, int length, char* out, int capacity) {
  if (length == 0) return 0;
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0 || n > capacity) return -1;
  return WideCharToMultiByte(CP_UTF8, 0, wide, length, out, n, nullptr, nullptr);
}

}  // namespace

// --- key_wait.h: the clock ---

std::uint64_t MonotonicMilliseconds() {
  return GetTickCount64();
}

// --- platform.h: speaker ---

// The console's bell, played without holding the reader: its own wait times the tone.
void SpeakerOn(std::uint16_t /*divisor*/) {
  ShowScreen(ShowPurpose::kTone);
  MessageBeep(MB_OK);
}

void SpeakerOff() {}

// --- platform.h: process ---

void TakeProgramArguments(int& argc, char**& argv) {
  // The command line holds at most 32767 units, each at most 3 bytes of UTF-8.
  static char names[3 * 32768 + 16384];
  static char* pointers[16384 + 1];
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;  // the run-time library's argv, then
  int used = 0;
  int taken = 0;
  for (; taken < count && taken < 16384; ++taken) {
    const int n = WideToUtf8(wide[taken], static_cast<int>(std::wcslen(wide[taken])), names + used,
                             static_cast<int>(sizeof names) - used - 1);
    if (n < 0) break;
    pointers[taken] = names + used;
    used += n;
    names[used++] = '\0';
  }
  LocalFree(wide);
  if (taken != count) return;
  pointers[count] = nullptr;
  argc = count;
  argv = pointers;
}

int ProgramFilePath(char* buffer, int capacity) {
  // Long paths (\\?\ and beyond MAX_PATH) reach 32767 units.
  static wchar_t path[32768];
  const DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (n == 0 || n >= sizeof path / sizeof path[0]) return -1;
  return WideToUtf8(path, static_cast<int>(n), buffer, capacity);
}

void ConsoleWrite(const Byte* text, int length) {
  ShowScreen(ShowPurpose::kConsole);
  // On the user's own screen it is the exit message, the one thing standard output carries;
  // the prompt and what follows it are for the user, at the console.
  const bool exit_message = AllHostCells();
  const HANDLE out = exit_message ? GetStdHandle(STD_OUTPUT_HANDLE) : UserScreen();
  // The exit message lost (a full disk, a closed pipe) is told as a failed write, once; the end
  // stays the regular one, with its status.
  if (out != nullptr && out != INVALID_HANDLE_VALUE && !WriteText(out, text, length) &&
      exit_message && !output_failed) {
    output_failed = true;
    std::fprintf(stderr, "ovrin: write standard output: %s\n",
                 std::strerror(ErrnoOf(GetLastError())));
  }
  if (length > 0) console_at_line_start = text[length - 1] == '\n';
}

bool ConsoleAtLineStart() {
  return console_at_line_start;
}

int ConsoleReadLine(Byte* buffer, int capacity) {
  ShowScreen(ShowPurpose::kConsole);
  SetInputMode(InputMode::kLines);
  const HANDLE input = ConsoleInput();
  int length = 0;
  bool first = true;
  // The whole line is read even when it is longer than the buffer, so that its rest can never
  // be taken for the next line.
  for (;;) {
    wchar_t part[256];
    DWORD got = 0;
    if (!ReadConsoleW(input, part, sizeof part / sizeof part[0], &got, nullptr) || got == 0 ||
        (first && part[0] == 0x1A)) {  // Ctrl+Z starts the end of input
      WriteText(UserScreen(), reinterpret_cast<const Byte*>("\n"), 1);
      console_at_line_start = true;
      return first ? -1 : length;
    }
    first = false;
    bool end = false;
    for (DWORD k = 0; k < got; ++k) {
      const wchar_t c = part[k];
      if (c == L'\n') {
        end = true;
        break;
      }
      // Control codes and what the code page lacks give no character.
      const int code = c == L'\t' ? ' ' : c >= 0x20 ? UnicodeToCp866(c) : -1;
      if (code > 0 && length < capacity) buffer[length++] = static_cast<Byte>(code);
    }
    if (end) break;
  }
  console_at_line_start = true;  // the typed line end was echoed
  return length;
}

bool RunInterpreter(const Byte* command, int length) {
  ShowScreen(ShowPurpose::kConsole);
  SetInputMode(InputMode::kLines);
  static wchar_t comspec[32768];
  const DWORD found =
      GetEnvironmentVariableW(L"COMSPEC", comspec, sizeof comspec / sizeof comspec[0]);
  const bool have_comspec = found > 0 && found < sizeof comspec / sizeof comspec[0];
  // "<interpreter>" /c <command>, as COMMAND.COM took it.
  static wchar_t line[32768 + 8 + 1024];
  int n = std::swprintf(line, 32768 + 8, L"\"%ls\" /c ", have_comspec ? comspec : L"cmd.exe");
  if (n < 0) return false;
  n += Cp866ToWide(command, length < 1024 ? length : 1024, line + n);
  line[n] = L'\0';
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  InterlockedExchange(&interpreter_running, 1);
  const bool started = CreateProcessW(have_comspec ? comspec : nullptr, line, nullptr, nullptr,
                                      TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  InterlockedExchange(&interpreter_running, 0);
  return started;
}

void ExitProcess(int status) {
  ShowScreen(ShowPurpose::kEnd);
  RestoreConsole();
  std::fflush(stdout);
  std::exit(status);
}

void FailIo(const char* operation, const char* file, int error, const char* reason) {
  RestoreConsole();
  std::fflush(stdout);
  // The name and the reason (which may quote a TOPIC) come from the user: shown escaped, they
  // cannot drive the terminal.
  static char shown_file[16384];
  static char shown_reason[4096];
  ShowText(file, shown_file, sizeof shown_file);
  ShowText(error != 0 ? std::strerror(error) : reason, shown_reason, sizeof shown_reason);
  std::fprintf(stderr, "ovrin: %s %s: %s\n", operation, shown_file, shown_reason);
  std::exit(1);
}

void ApplyPlatformSettings(const PlatformSettings& settings) {
  console_settings = settings;
}

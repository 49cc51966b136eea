// The clock, the console, the command interpreter and the ends of the process, on POSIX.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "display/cp866.h"
#include "display/key_wait/key_wait.h"
#include "display/platform.h"
#include "display/printable_text.h"
#include "display/terminal/terminal_state.h"

extern char** environ;

namespace {

bool console_at_line_start = true;
bool output_failed;  // a write to standard output failed and was reported

// Writes all of bytes; false, with errno, when a write fails.
bool WriteAll(int fd, const char* bytes, int length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, static_cast<std::size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    length -= static_cast<int>(n);
  }
  return true;
}

// Descriptors 0 to 2 closed at start are opened on /dev/null before anything else, so that no
// file the reader opens can take their place and be read or written as a standard stream.
bool OpenStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    if (open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY) != descriptor) return false;
  }
  return true;
}
const bool standard_descriptors_open = OpenStandardDescriptors();

// Reads one byte from the terminal: the byte, or -1 at the end of input.
int ReadByte(int terminal) {
  for (;;) {
    unsigned char byte;
    ssize_t n = read(terminal, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace

// --- key_wait.h: the clock ---

std::uint64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// --- platform.h: process ---

void TakeProgramArguments(int& /*argc*/, char**& /*argv*/) {}  // bytes, as the names are

int ProgramFilePath(char* buffer, int capacity) {
  static char path[4097];  // longer than any path the kernel gives
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof path) || n > capacity) return -1;
  std::memcpy(buffer, path, static_cast<std::size_t>(n));
  return static_cast<int>(n);
}

void ConsoleWrite(const Byte* text, int length) {
  ShowScreen(ShowPurpose::kConsole);
  // On the user's own screen it is the exit message, the one thing standard output carries;
  // the prompt of the shell and what follows it are for the user, at the terminal.
  const int out_descriptor = AllHostCells() ? STDOUT_FILENO : TerminalDescriptor();
  char out[3 * 256];
  int done = 0;
  while (done < length) {
    int part = length - done < 256 ? length - done : 256;
    int n = Cp866ToUtf8(text + done, part, ControlCodes::kAsThemselves, out, sizeof out);
    // The exit message lost (a full disk, a closed pipe) is told as a failed write, once; the
    // end stays the regular one, with its status.
    if (!WriteAll(out_descriptor, out, n) && out_descriptor == STDOUT_FILENO && !output_failed) {
      output_failed = true;
      std::fprintf(stderr, "ovrin: write standard output: %s\n", std::strerror(errno));
    }
    done += part;
  }
  if (length > 0) console_at_line_start = text[length - 1] == '\n';
}

bool ConsoleAtLineStart() {
  return console_at_line_start;
}

int ReadConsoleLine(int terminal, Byte* buffer, int capacity) {
  int length = 0;
  int byte = ReadByte(terminal);
  if (byte < 0) {
    // The end of input echoes nothing: what follows starts on a line of its own.
    WriteAll(terminal, "\n", 1);
    console_at_line_start = true;
    return -1;
  }
  // The whole line is read even when it is longer than the buffer, so that its rest can never
  // be taken for the next line. Bytes are held until they make a character or cannot.
  Byte held[4];
  int count = 0;
  for (;; byte = ReadByte(terminal)) {
    if (byte < 0) WriteAll(terminal, "\n", 1);  // ended without a typed line end
    bool end = byte < 0 || byte == '\n';
    if (!end) held[count++] = static_cast<Byte>(byte);
    while (count > 0 && (end || !Utf8Unfinished(held, count))) {
      char32_t c = 0;
      int used = DecodeUtf8(held, count, c);
      std::memmove(held, held + used, static_cast<std::size_t>(count - used));
      count -= used;
      // Control codes, broken sequences and what the code page lacks give no character.
      int code = c == U'\t' ? ' ' : c >= 0x20 ? UnicodeToCp866(c) : -1;
      if (code > 0 && length < capacity) buffer[length++] = static_cast<Byte>(code);
    }
    if (end) break;
  }
  console_at_line_start = true;  // the typed line end was echoed
  return length;
}

int ConsoleReadLine(Byte* buffer, int capacity) {
  ShowScreen(ShowPurpose::kConsole);
  const int terminal = TerminalDescriptor();
  // The line is read in the shell's modes, but Ctrl+\ stays a key there as everywhere else in
  // the reader (a control code, which types nothing); Ctrl+C still ends it.
  termios shell{};
  const bool quit_off = tcgetattr(terminal, &shell) == 0 && shell.c_cc[VQUIT] != _POSIX_VDISABLE;
  if (quit_off) {
    termios modes = shell;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    MarkConsoleLineModes(true);
    tcsetattr(terminal, TCSANOW, &modes);
  }
  const int length = ReadConsoleLine(terminal, buffer, capacity);
  if (quit_off) {
    tcsetattr(terminal, TCSANOW, &shell);
    MarkConsoleLineModes(false);
  }
  return length;
}

bool RunInterpreter(const Byte* command, int length) {
  ShowScreen(ShowPurpose::kConsole);
  const char* comspec = std::getenv("COMSPEC");
  const char* interpreter = comspec != nullptr && comspec[0] != '\0' ? comspec : "/bin/sh";
  static char text[3 * 1024 + 1];
  int n = Cp866ToUtf8(command, length, ControlCodes::kAsThemselves, text, sizeof text - 1);
  text[n] = '\0';
  char dash_c[] = "-c";
  char* argv[] = {const_cast<char*>(interpreter), dash_c, text, nullptr};

  // As system() does: the reader ignores the keyboard's signals while the command runs, and
  // the command gets them with their default actions.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_interrupt {};
  struct sigaction old_quit {};
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGQUIT, &ignore, &old_quit);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);  // ignored by the reader only
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // posix_spawnp reports a failed exec itself (glibc waits for the child's exec).
  int error = posix_spawnp(&child, interpreter, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error == 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return error == 0;
}

void ExitProcess(int status) {
  ShowScreen(ShowPurpose::kEnd);
  RestoreTerminal();
  std::fflush(stdout);
  std::exit(status);
}

void FailIo(const char* operation, const char* file, int error, const char* reason) {
  RestoreTerminal();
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

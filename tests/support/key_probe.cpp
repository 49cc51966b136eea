// A test program on the terminal platform: draws a test screen through the video memory and
// shows the PC code of every key read as "key XXXX (n)", n counting the keys. Ctrl/X (2D18h)
// ends it. Ctrl/U shows the user's own screen until the next key; Ctrl/T reads a console line
// into an 8-byte buffer and shows it; Ctrl/R runs the command interpreter on "exit 3".
// With --wait it instead waits 5 seconds for a key, as a message box does, and then writes the
// processor time it used as "cpu N ms" to the console.
// With --theme-colours it keeps the terminal's own sixteen colours on a 256-colour terminal.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "display/cp866.h"
#include "display/keyboard.h"
#include "display/platform.h"

namespace {

constexpr std::uint16_t kEndKey = 0x2D18;          // Ctrl/X
constexpr std::uint16_t kUserScreenKey = 0x1615;   // Ctrl/U
constexpr std::uint16_t kConsoleKey = 0x1414;      // Ctrl/T
constexpr std::uint16_t kInterpreterKey = 0x1312;  // Ctrl/R

Byte* screen;

void Put(int row, int column, Byte character, Byte attribute) {
  screen[160 * (row - 1) + 2 * (column - 1)] = character;
  screen[160 * (row - 1) + 2 * (column - 1) + 1] = attribute;
}

void PutText(int row, int column, const Byte* text, int length, Byte attribute) {
  for (int i = 0; i < length; ++i)
    Put(row, column + i, text[i], attribute);
}

void PutAscii(int row, int column, const char* text, Byte attribute) {
  PutText(row, column, reinterpret_cast<const Byte*>(text), static_cast<int>(std::strlen(text)),
          attribute);
}

void DrawTestScreen() {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c)
      Put(r, c, ' ', 0x17);
  }
  // A double frame around rows 1 to 10.
  Put(1, 1, 0xC9, 0x17);
  Put(1, 80, 0xBB, 0x17);
  Put(10, 1, 0xC8, 0x17);
  Put(10, 80, 0xBC, 0x17);
  for (int c = 2; c <= 79; ++c) {
    Put(1, c, 0xCD, 0x17);
    Put(10, c, 0xCD, 0x17);
  }
  for (int r = 2; r <= 9; ++r) {
    Put(r, 1, 0xBA, 0x17);
    Put(r, 80, 0xBA, 0x17);
  }
  static constexpr auto kTitle = Cp866(u8"Проверка клавиш");
  PutText(2, 3, kTitle.data(), kTitle.length, 0x1E);
  static constexpr Byte kArrows[] = {'a', 'r', 'r', 'o', 'w', 's', ' ', 0x18, ' ', 0x19};
  PutText(3, 3, kArrows, sizeof kArrows, 0x17);
  static constexpr auto kLines = Cp866(u8"┌─┬─┐ │ ├─┼─┤ └─┴─┘ ░▒▓█");
  PutText(4, 3, kLines.data(), kLines.length, 0x17);
  // One sample of each of the attributes the reader uses, and one blinking.
  static constexpr Byte kAttributes[] = {0x17, 0x79, 0x1E, 0x70, 0x2F,
                                         0x74, 0x0B, 0x3E, 0x0F, 0x9F};
  int column = 3;
  for (Byte attribute : kAttributes) {
    char sample[8];
    std::snprintf(sample, sizeof sample, "[%02X]", attribute);
    PutAscii(5, column, sample, attribute);
    column += 5;
  }
  char pid[32];
  std::snprintf(pid, sizeof pid, "pid %d", static_cast<int>(getpid()));
  PutAscii(6, 3, pid, 0x17);
  PutAscii(13, 3, "Ctrl/X ends, Ctrl/U user screen, Ctrl/T console, Ctrl/R interpreter", 0x17);
}

void ShowLine(int row, const char* text) {
  for (int c = 1; c <= kScreenColumns; ++c)
    Put(row, c, ' ', 0x07);
  PutAscii(row, 1, text, 0x07);
}

void ShowUserScreen() {
  static Byte saved[kScreenBytes];
  std::memcpy(saved, screen, kScreenBytes);
  std::memset(screen, 0, kScreenBytes);
  BiosReadKey(false);
  std::memcpy(screen, saved, kScreenBytes);
}

void ReadConsoleLine(int count) {
  static constexpr Byte kPrompt[] = {'l', 'i', 'n', 'e', '>', ' '};
  ConsoleWrite(kPrompt, sizeof kPrompt);
  Byte line[8];
  int length = ConsoleReadLine(line, sizeof line);
  char text[96];
  int n = std::snprintf(text, sizeof text, "line %d (%d): ", length, count);
  ShowLine(15, text);
  if (length > 0) PutText(15, n + 1, line, length, 0x07);
}

void RunInterpreterOnce(int count) {
  static constexpr Byte kCommand[] = "exit 3";
  bool started = RunInterpreter(kCommand, 6);
  char text[64];
  std::snprintf(text, sizeof text, "run %d (%d)", started ? 1 : 0, count);
  ShowLine(16, text);
}

int ProcessMilliseconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<int>(used.tv_sec * 1000 + used.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--theme-colours") == 0) {
    ApplyPlatformSettings(PlatformSettings{MouseUse::kAuto, true});
  }
  screen = VideoMemory(kColourSegment);
  DrawTestScreen();
  if (argc > 1 && std::strcmp(argv[1], "--wait") == 0) {
    ShowLine(12, "waiting");
    BiosKeyReady();  // shows the screen
    int before = ProcessMilliseconds();
    KeyRecord key;
    WaitKeyOrTimeout(500, key);  // as a message box waits
    int used = ProcessMilliseconds() - before;
    std::memset(screen, 0, kScreenBytes);
    char text[64];
    int n = std::snprintf(text, sizeof text, "cpu %d ms\n", used);
    ConsoleWrite(reinterpret_cast<const Byte*>(text), n);
    ExitProcess(0);
  }
  ShowLine(12, "ready");
  for (int count = 1;; ++count) {
    std::uint16_t key = BiosReadKey(false);
    if (key == kEndKey) break;
    char text[64];
    std::snprintf(text, sizeof text, "key %04X (%d)", key, count);
    ShowLine(12, text);
    if (key == kUserScreenKey) ShowUserScreen();
    if (key == kConsoleKey) ReadConsoleLine(count);
    if (key == kInterpreterKey) RunInterpreterOnce(count);
  }
  std::memset(screen, 0, kScreenBytes);
  ExitProcess(0);
}

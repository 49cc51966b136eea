#include "screens/user_screen.h"

#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/drawing.h"
#include "display/keyboard.h"
#include "display/platform.h"

namespace {

constexpr CellAttribute kShellAttribute = 0x0F;
constexpr Byte kLineEnd[] = {0x0D, 0x0A};
constexpr Byte kBlankLine[] = {kBlank, 0x0D, 0x0A};
constexpr auto kPrompt = Cp866(u8"DOS> ");
constexpr auto kCannotRun = Cp866(u8"Could not run COMMAND.COM");

Byte command_line[kCommandLineWidth];

}  // namespace

void ShowUserScreen(std::uint16_t timeout, KeyRecord& last_key) {
  RestoreScreen(1, 1, 25, 80);
  WaitKeyOrTimeout(timeout, last_key);
}

void RunDosShell() {
  ClearRows(1, 25, kShellAttribute);
  ConsoleWrite(kBlankLine, sizeof kBlankLine);
  ConsoleWrite(kPrompt.data(), kPrompt.length);

  // The platform reads the whole typed line and keeps only its first 80 characters, so the rest
  // of a longer line is never taken for a further command.
  int typed = ConsoleReadLine(command_line, kCommandLineWidth);
  if (typed < 0) return;
  FillChars(kBlank, command_line + typed, static_cast<std::int16_t>(kCommandLineWidth - typed));
  std::int16_t length = FindNotChar(command_line, kBlank, kCommandLineWidth, 1, -1);
  if (length == 0) return;

  if (!RunCommand(command_line, length)) {
    if (!ConsoleAtLineStart()) ConsoleWrite(kLineEnd, sizeof kLineEnd);
    ConsoleWrite(kCannotRun.data(), kCannotRun.length);
    ConsoleWrite(kLineEnd, sizeof kLineEnd);
    ExitProcess(0);
  }
}

bool RunCommand(const Byte* command, std::int16_t length) {
  return RunInterpreter(command, length);
}

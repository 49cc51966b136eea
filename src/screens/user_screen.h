// F6, the user's own screen, and F9, one command for the command interpreter.
#pragma once

#include <cstdint>

#include "display/screen_service.h"

inline constexpr int kCommandLineWidth = 80;

// Shows the screen saved at start-up until a key (consumed into last_key) or the time-out.
void ShowUserScreen(std::uint16_t timeout, KeyRecord& last_key);

// Clears the screen, asks for one command line after "DOS> " and runs it. If the interpreter
// cannot be started, writes "Could not run COMMAND.COM" and ends with exit status 0.
void RunDosShell();

// Runs the interpreter on the first length characters of command; false if it cannot start.
bool RunCommand(const Byte* command, std::int16_t length);

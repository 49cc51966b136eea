// The start of the ovrin-db process, which differs between systems: tool_platform.cpp for
// POSIX, tool_platform_windows.cpp for Windows.
#pragma once

#include "ovrin-db/commands.h"

// Readies the process for the tool and returns its arguments after the program's name, file
// names as the tool's file functions take them.
Arguments StartTool(int argc, char** argv);

// The reader's main loop: decode, show, act on the viewer's command. Never returns; the
// program ends through LeaveProgram or an action that ends it.
#pragma once

#include "control/program_state.h"

[[noreturn]] void CommandLoop(ProgramState& state);

// The reader: start-up, then the command loop, which ends the program.
#include "control/command_loop.h"
#include "control/startup.h"

namespace {
ProgramState state;  // the whole state of the run, static: nothing is allocated
}

int main() {
  StartUp(state);
  CommandLoop(state);
}

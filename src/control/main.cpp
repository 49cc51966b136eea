// The reader: the command line, start-up, then the command loop, which ends the program.
#include "control/command_line.h"
#include "control/command_loop.h"
#include "control/startup.h"

namespace {
ProgramState state;  // the whole state of the run, static: nothing is allocated
}

int main(int argc, char** argv) {
  TakeProgramArguments(argc, argv);
  const CommandLine line = ParseCommandLine(argc, argv);
  if (line.action != CommandLineAction::kRead) return RunCommandLineAction(line);
  ApplyPlatformSettings(line.settings);
  StartUp(state, StartRequest{line.file, line.topic, line.resume, !line.no_state, !line.no_reload});
  CommandLoop(state);
}

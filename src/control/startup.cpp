#include "control/startup.h"

#include "control/screen_points.h"
#include "database/database_file.h"
#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/platform.h"

namespace {
constexpr auto kReturnCode = Cp866(u8"Return code 007\r\n");
constexpr auto kLineEnd = Cp866(u8"\r\n");
}  // namespace

void StartUp(ProgramState& state) {
  InitialiseProgramState(state);
  LocateProgramDirectory(state.path);
  SaveUserScreenAndOpen();
  OpenDatabase(state.path, state.status);
  if (state.status < 0) {
    ReportOpenFailure();
    LeaveProgram();
  }
  ReadDirectory(state.record_buffer, state.title_field + 1, state.directory);
  state.stream_record = state.directory.entries[1].record;
  state.stream_position = state.directory.entries[1].position;
  state.title_length = FindNotChar(state.title_field, kBlank, kTitleFieldWidth, 1, -1);
}

void LeaveProgram() {
  RestoreUserScreen();
  if (!ConsoleAtLineStart()) ConsoleWrite(kLineEnd.bytes, kLineEnd.length);
  ConsoleWrite(kReturnCode.bytes, kReturnCode.length);
  ExitProcess(7);
}

#include "control/startup.h"

#include <cerrno>

#include "control/screen_points.h"
#include "database/database_file.h"
#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/platform.h"

namespace {
constexpr auto kReturnCode = Cp866(u8"Return code 007\r\n");
constexpr auto kLineEnd = Cp866(u8"\r\n");

// The user named this file: unlike the default database, a failure is reported as one, and
// before the terminal is touched.
void OpenNamedDatabase(const char* file, std::int16_t& status) {
  OpenDatabaseFile(file, status);
  if (status < 0) FailIo("open", file, errno == EINVAL ? 0 : errno, "not a regular file");
  const char* problem = CheckDatabaseStart();
  if (problem != nullptr) FailIo("open", file, 0, problem);
}

}  // namespace

void StartUp(ProgramState& state) {
  StartUp(state, nullptr);
}

void StartUp(ProgramState& state, const char* file) {
  InitialiseProgramState(state);
  LocateProgramDirectory(state.path);
  if (file != nullptr) OpenNamedDatabase(file, state.status);
  SaveUserScreenAndOpen();
  if (file == nullptr) OpenDatabase(state.path, state.status);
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

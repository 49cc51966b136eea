#include "control/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control/screen_points.h"
#include "control/topic.h"
#include "database/database_file.h"
#include "display/char_fields.h"
#include "display/cp866.h"
#include "display/platform.h"
#include "state/state_file.h"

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

// The default database, opened before anything is shown as a named one is; its name is then in
// path.
const char* OpenDefaultDatabaseFirst(ProgramState& state) {
  static constexpr char kDefaultName[] = "zor.#h#";
  if (state.path.length < 0) FailIo("open", kDefaultName, 0, "the program's directory is unknown");
  OpenDatabase(state.path, state.status);
  const char* name = reinterpret_cast<const char*>(state.path.text);
  if (state.status < 0) FailIo("open", name, errno == EINVAL ? 0 : errno, "not a regular file");
  const char* problem = CheckDatabaseStart();
  if (problem != nullptr) FailIo("open", name, 0, problem);
  return name;
}

// The run's start at the TOPIC, or the end of the program when it names nothing to show.
void BeginAtTopic(ProgramState& state, const char* file, const char* topic) {
  static char reason[400];
  ReadDirectory(state.record_buffer, state.title_field + 1, state.directory);
  const Topic found = FindTopic(state.directory, topic);
  RunStart& start = state.start;
  switch (found.kind) {
    case TopicKind::kSubsection:
      start.subsection = found.subsection;
      start.top_line = 1;
      start.selected_link = 1;
      start.line = found.line;
      return;
    case TopicKind::kSeveral:
      start.index = true;
      std::memcpy(start.filter, found.filter, found.filter_length);
      start.filter_length = found.filter_length;
      return;
    case TopicKind::kNoText:
      std::snprintf(reason, sizeof reason, "subsection %d has no text", found.subsection);
      break;
    case TopicKind::kNone:
      std::snprintf(reason, sizeof reason, "no subsection has the number or the title \"%.300s\"",
                    topic);
      break;
  }
  FailIo("open", file, 0, reason);
}

// The run's start where the last one ended; a place whose subsection has no text any more is
// passed over, one past its text's end is fitted to it by the command loop.
void BeginAtLastPlace(ProgramState& state) {
  const Place last = LastPlace();
  const int count = std::min<int>(state.directory.count, kMaxSubsections);
  if (last.subsection < 1 || last.subsection > count) return;
  if (state.directory.entries[last.subsection].record == 0) return;
  state.start.subsection = last.subsection;
  state.start.top_line = last.top_line;
  state.start.selected_link = last.selected_link;
}

}  // namespace

void StartUp(ProgramState& state) {
  StartUp(state, nullptr);
}

void StartUp(ProgramState& state, const char* file) {
  StartUp(state, StartRequest{file, nullptr, false, false, false});
}

void StartUp(ProgramState& state, const StartRequest& request) {
  InitialiseProgramState(state);
  LocateProgramDirectory(state.path);
  const char* opened = nullptr;  // the database opened before the screen, by the name it has
  if (request.file != nullptr) {
    OpenNamedDatabase(request.file, state.status);
    opened = request.file;
    // Where the system cannot watch it, the reader shows the file as it was opened.
    if (request.follow_file) WatchFile(request.file);
  } else if (request.topic != nullptr) {
    opened = OpenDefaultDatabaseFirst(state);
  }
  if (request.topic != nullptr) BeginAtTopic(state, opened, request.topic);
  SaveUserScreenAndOpen();
  if (opened == nullptr) OpenDatabase(state.path, state.status);
  if (state.status < 0) {
    ReportOpenFailure();
    LeaveProgram();
  }
  ReadDirectory(state.record_buffer, state.title_field + 1, state.directory);
  state.stream_record = state.directory.entries[1].record;
  state.stream_position = state.directory.entries[1].position;
  state.title_length = FindNotChar(state.title_field, kBlank, kTitleFieldWidth, 1, -1);
  const char* name = opened != nullptr ? opened : reinterpret_cast<const char*>(state.path.text);
  UsePlaces(request.keep_places ? name : nullptr);
  if (request.resume && request.topic == nullptr) BeginAtLastPlace(state);
}

void LeaveProgram() {
  RestoreUserScreen();
  if (!ConsoleAtLineStart()) ConsoleWrite(kLineEnd.bytes, kLineEnd.length);
  ConsoleWrite(kReturnCode.bytes, kReturnCode.length);
  ExitProcess(7);
}

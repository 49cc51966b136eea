#include "support/memory_platform.h"

#include <algorithm>
#include <cstring>

#include "display/cp866.h"

MemoryPlatform memory;

void ResetMemoryPlatform() {
  memory = MemoryPlatform{};
  std::memset(memory.cells, 0, sizeof memory.cells);
  std::memset(memory.cells_at_last_tone, 0, sizeof memory.cells_at_last_tone);
  memory.last_segment = 0;
  memory.adapter = AdapterInfo{0x20, 0x60};  // colour, EGA present and active
  memory.machine_model = 0xFF;
  memory.clock = 0;
  memory.day_start = 10 * 360000;
  memory.settings = kDefaultPlatformSettings;
}

void UseAdapter(Adapter adapter) {
  switch (adapter) {
    case Adapter::kMonochrome:
      memory.adapter = AdapterInfo{0x30, 0x00};
      break;
    case Adapter::kCga:
      memory.adapter = AdapterInfo{0x20, 0x00};
      break;
    case Adapter::kActiveEga:
      memory.adapter = AdapterInfo{0x20, 0x60};
      break;
  }
}

std::uint32_t TicksAt(std::uint32_t clock) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(clock) * 182 / 1000);
}

void PressKey(std::uint16_t code, std::uint32_t after_hundredths, std::uint16_t shift) {
  std::uint32_t at = memory.clock + after_hundredths;
  if (!memory.keys.empty() && memory.keys.back().at > at) at = memory.keys.back().at;
  memory.keys.push_back(ScriptedKey{code, at, shift, MouseEvent{MouseAction::kNone, 0, 0}, {}});
}

void PressMouse(MouseAction action, int row, int column, std::uint32_t after_hundredths) {
  PressKey(kMouseKey, after_hundredths);
  memory.keys.back().mouse = MouseEvent{action, row, column};
}

void ChangeWatchedFile(std::function<void()> change, std::uint32_t after_hundredths) {
  PressKey(kFileChangeKey, after_hundredths);
  memory.keys.back().change = std::move(change);
}

// The change at the front of the script, its time come (the clock moved to it first when
// move_clock): the file changed, and kept where changes are not taken. Returns whether it came.
static bool TakeChangeAtFront(bool move_clock) {
  if (memory.keys.empty() || memory.keys.front().code != kFileChangeKey) return false;
  if (memory.keys.front().at > memory.clock) {
    if (!move_clock) return false;
    memory.clock = memory.keys.front().at;
  }
  ScriptedKey k = std::move(memory.keys.front());
  memory.keys.pop_front();
  if (k.change) k.change();
  memory.change_kept = true;
  return true;
}

// The changes not taken as keys that have come are kept; whether a key is waiting after them.
static bool KeyWaiting() {
  if (!memory.taking_changes) {
    while (TakeChangeAtFront(false)) {
    }
  }
  if (memory.taking_changes && memory.change_kept) return true;
  return !memory.keys.empty() && memory.keys.front().at <= memory.clock;
}

// --- platform.h ---

AdapterInfo QueryAdapter() {
  return memory.adapter;
}

Byte* VideoMemory(std::uint16_t segment) {
  memory.last_segment = segment;
  return memory.cells;
}

void WaitForRetrace() {
  ++memory.retrace_waits;
}

void SetVideoSignal(Byte mode) {
  if (mode == 0x21) ++memory.signal_off;
  if (mode == 0x29) ++memory.signal_on;
}

void SetCursorPosition(int row, int column) {
  memory.cursor_row = row;
  memory.cursor_column = column;
}

void SetHiddenCursorPlace(int row, int column) {
  memory.hidden_row = row;
  memory.hidden_column = column;
}

std::uint32_t GetTickCount() {
  return TicksAt(memory.clock);
}

void SpeakerOn(std::uint16_t divisor) {
  ++memory.tones;
  memory.tone_divisor = divisor;
  memory.speaker_on = true;
  memory.tone_started_at = memory.clock;
  std::memcpy(memory.cells_at_last_tone, memory.cells, sizeof memory.cells);
  memory.hidden_row_at_last_tone = memory.hidden_row;
  memory.hidden_column_at_last_tone = memory.hidden_column;
}

void SpeakerOff() {
  memory.speaker_on = false;
  memory.tone_stopped_at = memory.clock;
}

TimeOfDay GetTimeOfDay() {
  std::uint32_t t = (memory.day_start + memory.clock) % kHundredthsPerDay;
  return TimeOfDay{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                   static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
}

// Where the hidden cursor stands while the program waits for a key.
void NoteWaitingPlace() {
  memory.waiting_hidden_row = memory.hidden_row;
  memory.waiting_hidden_column = memory.hidden_column;
}

std::uint16_t BiosReadKey(bool extended) {
  NoteWaitingPlace();
  for (;;) {
    if (memory.taking_changes && memory.change_kept) {
      memory.change_kept = false;
      ++memory.key_reads;
      return kFileChangeKey;
    }
    if (!TakeChangeAtFront(true)) break;
  }
  if (memory.keys.empty()) throw KeysExhausted{};
  if (memory.keys.front().at > memory.clock) memory.clock = memory.keys.front().at;
  ScriptedKey k = memory.keys.front();
  memory.keys.pop_front();
  ++memory.key_reads;
  memory.last_read_extended = extended;
  memory.shift_flags = k.shift;
  if (k.code == kMouseKey) memory.last_mouse = k.mouse;
  return k.code;
}

bool BiosKeyReady() {
  return KeyWaiting();
}

std::uint16_t BiosPeekKey() {
  return KeyWaiting() ? memory.keys.front().code : 0;
}

// Time passes at once: up to the time given, or to the next scripted key if that comes first.
void LetTimePass(std::uint32_t hundredths, bool key_ends_it) {
  if (key_ends_it) NoteWaitingPlace();
  if (key_ends_it && KeyWaiting()) return;
  std::uint32_t until = memory.clock + hundredths;
  if (key_ends_it && !memory.keys.empty() && memory.keys.front().at < until) {
    until = memory.keys.front().at;
  }
  memory.clock = until;
  ++memory.waits;
}

// The keys held while the last key was pressed are still held when it has been read.
std::uint16_t ReadShiftFlags() {
  return memory.shift_flags;
}

Byte ReadMachineModel() {
  return memory.machine_model;
}

void ApplyPlatformSettings(const PlatformSettings& settings) {
  memory.settings = settings;
}

MouseEvent LastMouseEvent() {
  return memory.last_mouse;
}

bool WatchFile(const char* name) {
  if (memory.watch_fails) return false;
  memory.watched_file = name;
  return true;
}

int TakeNotice(char* text, int capacity) {
  if (!memory.notice_sent) return -1;
  memory.notice_sent = false;
  const int length = std::min(static_cast<int>(memory.notice.size()), capacity);
  std::memcpy(text, memory.notice.data(), length);
  return length;
}

void TakeFileChanges(bool take) {
  memory.taking_changes = take;
}

void TakeProgramArguments(int& /*argc*/, char**& /*argv*/) {}

int ProgramFilePath(char* buffer, int capacity) {
  int n = static_cast<int>(memory.program_path.size());
  if (n == 0 || n > capacity) return -1;
  std::memcpy(buffer, memory.program_path.data(), n);
  return n;
}

void ConsoleWrite(const Byte* text, int length) {
  if (length <= 0) return;
  memory.console_output.append(reinterpret_cast<const char*>(text), length);
  memory.console_at_line_start = text[length - 1] == '\n';
}

bool ConsoleAtLineStart() {
  return memory.console_at_line_start;
}

int ConsoleReadLine(Byte* buffer, int capacity) {
  if (memory.console_input.empty()) return -1;
  std::string line = memory.console_input.front();
  memory.console_input.pop_front();
  int n = static_cast<int>(line.size()) < capacity ? static_cast<int>(line.size()) : capacity;
  std::memcpy(buffer, line.data(), n);
  memory.console_at_line_start = true;  // the typed line end was echoed
  return n;
}

bool RunInterpreter(const Byte* command, int length) {
  memory.interpreter_calls.emplace_back(reinterpret_cast<const char*>(command), length);
  return !memory.interpreter_fails;
}

void ExitProcess(int status) {
  throw ProgramExit{status};
}

void FailIo(const char* operation, const char* file, int error, const char* reason) {
  memory.error_output = std::string("ovrin: ") + operation + " " + file + ": " +
                        (error != 0 ? std::strerror(error) : reason);
  throw ProgramExit{1};
}

// --- assertions ---

Byte CellChar(int row, int column) {
  return memory.cells[160 * (row - 1) + 2 * (column - 1)];
}
Byte CellAttr(int row, int column) {
  return memory.cells[160 * (row - 1) + 2 * (column - 1) + 1];
}

std::string Utf8FromCp866(const Byte* bytes, int count) {
  std::string out(static_cast<std::size_t>(3 * count), '\0');
  out.resize(static_cast<std::size_t>(
      Cp866ToUtf8(bytes, count, ControlCodes::kAsGlyphs, out.data(), 3 * count)));
  return out;
}

std::string RowText(int row) {
  Byte characters[kScreenColumns];
  for (int c = 1; c <= kScreenColumns; ++c)
    characters[c - 1] = CellChar(row, c);
  return Utf8FromCp866(characters, kScreenColumns);
}

std::string RowAttributes(int row) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int c = 1; c <= kScreenColumns; ++c) {
    Byte a = CellAttr(row, c);
    out += kHex[a >> 4];
    out += kHex[a & 15];
  }
  return out;
}

void FillUserScreen() {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      memory.cells[160 * (r - 1) + 2 * (c - 1)] = static_cast<Byte>('A' + (r * 7 + c) % 26);
      memory.cells[160 * (r - 1) + 2 * (c - 1) + 1] = 0x07;
    }
  }
}

// The in-memory platform the tests link instead of the terminal: a settable 25x80 cell array,
// scripted keys, a fake clock that advances while the program waits (at once), counters of what the
// program did to the hardware, and captured console and process traffic.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "display/key_codes.h"
#include "display/platform.h"
#include "support/test_bytes.h"

// Thrown by ExitProcess and FailIo: the program ended with this status.
struct ProgramExit {
  int status;
};

// Thrown by BiosReadKey when the script has no key left: the scenario is over.
struct KeysExhausted {};

struct ScriptedKey {
  std::uint16_t code;            // character code low, scan code high
  std::uint32_t at;              // clock time (hundredths since Reset) at which it is pressed
  std::uint16_t shift;           // shift flags reported with it
  MouseEvent mouse;              // what LastMouseEvent reports once it is read (code kMouseKey)
  std::function<void()> change;  // for kFileChangeKey: what changes the file, run when it comes
};

enum class Adapter { kMonochrome, kCga, kActiveEga };

inline constexpr std::uint32_t kHundredthsPerDay = 8640000;

struct MemoryPlatform {
  Byte cells[kScreenBytes];    // starts all 0: host cells, the user's own screen
  std::uint16_t last_segment;  // video segment of the last VideoMemory call
  AdapterInfo adapter;         // default: an active EGA
  Byte machine_model;          // default: FFh (not AT-class)
  std::uint32_t clock;         // hundredths since Reset; never wraps; moved by the waits
  int waits = 0;               // LetTimePass calls
  std::uint32_t day_start;     // time of day at clock 0, in hundredths since midnight
  std::deque<ScriptedKey> keys;
  int key_reads = 0;  // BiosReadKey calls that returned a key
  bool last_read_extended = false;
  std::uint16_t shift_flags = 0;  // what ReadShiftFlags reports: the shift of the key read last
  long retrace_waits = 0;
  int signal_off = 0;  // SetVideoSignal(21h) calls
  int signal_on = 0;   // SetVideoSignal(29h) calls
  int tones = 0;       // SpeakerOn calls
  std::uint16_t tone_divisor = 0;
  bool speaker_on = false;
  std::uint32_t tone_started_at = 0;  // clock at the last SpeakerOn
  std::uint32_t tone_stopped_at = 0;  // clock at the last SpeakerOff
  Byte cells_at_last_tone[kScreenBytes];
  int hidden_row_at_last_tone = 0;  // the hidden cursor's place at the last SpeakerOn
  int hidden_column_at_last_tone = 0;
  int cursor_row = 0;  // 0-based, as last set
  int cursor_column = 0;
  // The hidden cursor's place, 1-based (0 = none): as last set, and as it stood at the last wait
  // for a key (a key read, or a wait that a key ends).
  int hidden_row = 0;
  int hidden_column = 0;
  int waiting_hidden_row = 0;
  int waiting_hidden_column = 0;
  std::string program_path;    // what ProgramFilePath reports; empty = cannot be had
  std::string console_output;  // bytes of code page 866
  bool console_at_line_start = true;
  std::deque<std::string> console_input;  // lines; when empty, input is at its end
  std::vector<std::string> interpreter_calls;
  bool interpreter_fails = false;
  std::string error_output;   // what FailIo wrote
  PlatformSettings settings;  // as last applied
  MouseEvent last_mouse;      // the event of the last mouse key read
  // The watched file: the name WatchFile was given (empty: none), whether it can be watched,
  // and whether changes are taken as keys, or one is kept until they are.
  std::string watched_file;
  bool watch_fails = false;
  bool taking_changes = false;
  bool change_kept = false;
  // What TakeNotice gives next: nothing while notice_sent is false.
  std::string notice;
  bool notice_sent = false;
};

extern MemoryPlatform memory;

// A fresh platform: host cells, active EGA, clock 10:00:00.00, no keys.
void ResetMemoryPlatform();

// Sets the BIOS bytes from which the program decides the display adapter.
void UseAdapter(Adapter adapter);

// The clock tick count (as GetTickCount reports it) at a clock time.
std::uint32_t TicksAt(std::uint32_t clock);

// Queues a key pressed after_hundredths from the current clock time (0 = already waiting).
void PressKey(std::uint16_t code, std::uint32_t after_hundredths = 0, std::uint16_t shift = 0);

// Queues a mouse event, read as kMouseKey, after_hundredths from the current clock time.
void PressMouse(MouseAction action, int row, int column, std::uint32_t after_hundredths = 0);

// Queues a change of the watched file after_hundredths from the current clock time: change runs
// when the reader comes to it (it rewrites or replaces the file), and it is read as
// kFileChangeKey where changes are taken, else kept for the next place that takes them.
void ChangeWatchedFile(std::function<void()> change, std::uint32_t after_hundredths = 0);

// Cell access for assertions, 1-based.
Byte CellChar(int row, int column);
Byte CellAttr(int row, int column);

// Code page 866 bytes as UTF-8, through the glyph table.
std::string Utf8FromCp866(const Byte* bytes, int count);

// Row `row` of the screen as UTF-8 (through the code page 866 glyph table), 80 characters.
std::string RowText(int row);
// Row `row`'s attributes as 80 two-digit hex numbers without separators.
std::string RowAttributes(int row);

// Fills the screen with a recognisable "user's screen": text in attribute 07h.
void FillUserScreen();

// What the reader takes from the machine it runs on: the text screen's cell array, the
// keyboard, the clocks, the speaker, and the few process services it needs. Three realisations
// exist, one linked into each program: the terminal (display/terminal/) and the Windows console
// (display/windows/) for the reader, which share the cell screen (display/cell_screen/) and the
// key waits and clocks (display/key_wait/), and an in-memory double (tests/support/) for the
// tests. Nothing else in the program can tell them apart.
#pragma once

#include <cstdint>

#include "base/pc_types.h"

// --- Screen ---------------------------------------------------------------------------------

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenBytes = kScreenRows * kScreenColumns * 2;  // 4000

inline constexpr std::uint16_t kMonochromeSegment = 0xB000;
inline constexpr std::uint16_t kColourSegment = 0xB800;

// The two BIOS bytes from which the display adapter is decided: the equipment byte
// (bits 4 and 5 = initial video mode) and the EGA information byte.
struct AdapterInfo {
  Byte equipment;
  Byte ega_information;
};
AdapterInfo QueryAdapter();

// The displayed 25x80 array of cells for the given video segment: cell (r, c) at byte
// 160 * (r - 1) + 2 * (c - 1), character then attribute. The cells change what is shown; a
// platform brings the display up to date before it waits for a key, sounds the tone or writes
// to the console.
Byte* VideoMemory(std::uint16_t segment);

// Returns at the start of the next horizontal retrace of a colour adapter.
void WaitForRetrace();

// Writes the colour adapter's mode-control register: 21h = video signal off, 29h = on.
void SetVideoSignal(Byte mode);

// Moves the cursor to a 0-based row and column; a position outside 25x80 hides it.
void SetCursorPosition(int row, int column);

// --- Clock and speaker ----------------------------------------------------------------------

// The clock tick counter, 18.2 ticks a second; returns at once.
std::uint32_t GetTickCount();

// Starts a square wave with the PC timer divisor given.
void SpeakerOn(std::uint16_t divisor);
void SpeakerOff();

struct TimeOfDay {
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};
// The time of day; returns at once.
TimeOfDay GetTimeOfDay();

// Blocks until hundredths hundredths of a second have passed or, if key_ends_it, until a key is
// waiting (at once if one is); the key stays in the buffer. The one way the program lets time
// pass: the clocks' getters and BiosKeyReady return at once, so waits loop over this.
void LetTimePass(std::uint32_t hundredths, bool key_ends_it);

// --- Keyboard -------------------------------------------------------------------------------

// Waits for a key and removes it: character code in the low byte, scan code in the high byte.
// The extended read also delivers E0h as the character code of the separate cursor block.
std::uint16_t BiosReadKey(bool extended);

// Whether a key is waiting; it stays in the buffer. Returns at once.
bool BiosKeyReady();

// The code of the key waiting, which stays in the buffer (the keyboard service's look ahead), or
// 0 when none is. Returns at once.
std::uint16_t BiosPeekKey();

// The two keyboard flag bytes (0040:0017 low, 0040:0018 high).
std::uint16_t ReadShiftFlags();

// The machine model byte; FCh marks an AT-class machine.
Byte ReadMachineModel();

// --- Process --------------------------------------------------------------------------------

// The full path of the program file, through symbolic links, into buffer (not terminated).
// Returns its length, or -1 if it cannot be had or does not fit the capacity.
int ProgramFilePath(char* buffer, int capacity);

// Writes bytes of code page 866 to standard output.
void ConsoleWrite(const Byte* text, int length);

// Whether the last console output ended its line (true before any output).
bool ConsoleAtLineStart();

// Reads one line from standard input into buffer (code page 866), without its line end, cut
// to capacity. Returns its length, or -1 at end of input.
int ConsoleReadLine(Byte* buffer, int capacity);

// Runs the command interpreter on a command line and waits for it. Returns false if the
// interpreter could not be started.
bool RunInterpreter(const Byte* command, int length);

// Ends the process with an exit status, the terminal given back.
[[noreturn]] void ExitProcess(int status);

// Ends the process after a failure of file input or output: "ovrin: <operation> <file>:
// <reason>" on standard error (reason from the errno value, or the text given when error
// is 0), exit status 1, the terminal given back.
[[noreturn]] void FailIo(const char* operation, const char* file, int error, const char* reason);

// --- Beyond the PC: the command line's settings and the mouse -------------------------------

// The program's arguments with each name in UTF-8, as the reader keeps names: argc and argv as
// they are where the system gives them so, else made anew from the system's own command line
// (Windows gives argv in its ANSI code page, which may lack a name's letters).
void TakeProgramArguments(int& argc, char**& argv);

// Whether the reader takes the mouse's reports, or leaves the mouse to the terminal for its own
// text selection.
enum class MouseUse {
  kAuto,  // taken, except inside GNU screen, which holds a lone ESC while it reports the mouse
  kOn,
  kOff,
};

// How the terminal is used; set once from the command line, before anything is shown.
struct PlatformSettings {
  MouseUse mouse;
  bool theme_colours;  // the terminal's own sixteen colours rather than the PC's palette
};
inline constexpr PlatformSettings kDefaultPlatformSettings{MouseUse::kAuto, false};
void ApplyPlatformSettings(const PlatformSettings& settings);

// The key code a mouse event is read as. No key of the PC keyboard gives it (character 00h,
// scan code FFh), so wherever keys are read it is a key the place ignores; the viewer asks
// what the event was.
inline constexpr std::uint16_t kMouseKey = 0xFF00;

enum class MouseAction { kNone, kClick, kWheelUp, kWheelDown };

struct MouseEvent {
  MouseAction action;  // a click is the left button pressed
  int row;             // 1-based on the 25x80 screen; 0 and 0 outside it
  int column;
};

// The event behind the last kMouseKey read; kNone before any.
MouseEvent LastMouseEvent();

// --- Beyond the PC: a cursor that screen readers can follow --------------------------------

// The cell, 1-based on the 25x80 screen, on which the cursor stands while it is hidden, so that
// a screen reader or a Braille display following the cursor finds what is selected; nothing
// visible changes. Row or column 0 is no place: the hidden cursor stays wherever drawing left
// it. A shown cursor stands where SetCursorPosition put it, whatever the place.
void SetHiddenCursorPlace(int row, int column);

// --- Beyond the PC: following the database file while it is rebuilt -------------------------

// Starts watching the file name (as given; its directory for a new file renamed onto the name,
// the file for a write that ends): each such change of it is then read as kFileChangeKey.
// Returns false where the system cannot watch it; the reader then goes on without.
bool WatchFile(const char* name);

// The key code a change of the watched file is read as, while changes are taken as keys. No key
// of the PC keyboard gives it (character 00h, scan code FEh).
inline constexpr std::uint16_t kFileChangeKey = 0xFE00;

// The newest line that the program which started the reader sent it since the last call (ovrin-db
// view --watch: where a build failed), UTF-8 without its line end, cut to capacity: its length;
// 0 when it withdrew its notice with an empty line; -1 when none came. The lines come on the
// descriptor that the environment variable OVRIN_NOTICES names, taken by WatchFile; each line
// read is a change of the watched file too.
int TakeNotice(char* text, int capacity);

// Whether the key reads give a change as kFileChangeKey (where the reader can show the new file
// at once), or keep it, waiting on as if nothing came, until they are taken again; a change kept
// is read as soon as changes are taken. Off at the start.
void TakeFileChanges(bool take);

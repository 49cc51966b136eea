// The keyboard and the clock of platform.h as the terminal and the Windows console both realise
// them: a key read ahead by BiosKeyReady is kept for the next read, the keys typed while the size
// notice shows end the program by its own ways, and the PC's ticks and time of day are counted
// from a monotonic clock. Each of the two gives the four functions below.
#pragma once

#include <cstdint>

// --- Given by each platform ---

// Brings the screen up to date before a wait for keys.
void ShowScreenForKeys();

// One wait for input of at most milliseconds (-1: no limit): a PC key code, or 0 when the time
// passed, the window changed size or the input gave no key.
std::uint16_t ReadPlatformInput(int milliseconds);

// Waits for the time, whatever is typed.
void PauseFor(int milliseconds);

// Milliseconds of a clock that only goes forwards, so that a change of the wall clock cannot cut
// a wait short or stretch it.
std::uint64_t MonotonicMilliseconds();

// --- Given to each platform ---

// What a key read gives the program: the key itself, but while the size notice shows (the keys
// are typed blind) nothing, except that F10 and ESC start the quitting.
std::uint16_t DeliverKey(std::uint16_t code, bool notice_shown);

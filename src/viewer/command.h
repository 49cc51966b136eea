// The Command: what the viewer returns and the command loop acts on. 0 is ESC, n > 0 is ENTER
// on reference n, and a function key is the negative of its code below. The command loop and
// the link search work with the code itself.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kBackCommand = 0;  // ESC

inline constexpr std::int16_t kF1Code = 1;                  // F1 to F10 are 1 to 10
inline constexpr std::int16_t kMainMenuCode = 5;            // F5
inline constexpr std::int16_t kNewSearchCode = 7;           // F7
inline constexpr std::int16_t kEndCode = 10;                // F10
inline constexpr std::int16_t kSearchOnCode = 11;           // Shift/F7: the last pattern, forwards
inline constexpr std::int16_t kSearchBackCode = 12;         // Ctrl/F7: the last pattern, backwards
inline constexpr std::int16_t kLastCode = kSearchBackCode;  // the last of the F-key actions
// The text search over the whole database, on keys the viewer has no other use for.
inline constexpr std::int16_t kTextSearchCode = 13;      // / and Alt/F7: a new pattern
inline constexpr std::int16_t kTextSearchOnCode = 14;    // n: the last pattern, forwards
inline constexpr std::int16_t kTextSearchBackCode = 15;  // N: the last pattern, backwards
// More keys beyond the DOS reader's, on letters it ignored.
inline constexpr std::int16_t kIndexCode = 16;     // i: the index of titles
inline constexpr std::int16_t kKeysPageCode = 17;  // ?: the page of the added keys
inline constexpr std::int16_t kSetMarkCode = 18;   // m and a letter: mark the place
inline constexpr std::int16_t kGoToMarkCode = 19;  // ' and a letter: back to the mark
// No key: the database file was rebuilt under the reader (platform.h, kFileChangeKey).
inline constexpr std::int16_t kReloadCode = 20;
inline constexpr std::int16_t kLastAddedCode = kReloadCode;

// The Command of a function key's code.
constexpr std::int16_t FunctionKeyCommand(int code) {
  return static_cast<std::int16_t>(-code);
}

// The screen service: every cell the reader shows is written through it, and the viewer, the
// help pages and the pattern box read their keys through it.
#pragma once

#include <cstdint>

#include "base/pc_types.h"

// The PC text attribute: bits 0-3 foreground, 4-6 background, 7 blinking.
using CellAttribute = Byte;

// A rectangle of the screen, 1-based, both ends included.
struct ScreenWindow {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};

// One run of a RunTable: skip cells, then write length cells in attribute. A length of 0 ends
// the table.
struct AttributeRun {
  Byte length;
  Byte skip;
  Byte zero;
  Byte attribute;
};

// A key as the PC keyboard services give it: code = character code (low byte) and scan code
// (high byte); shift = the keyboard flag bytes.
struct KeyRecord {
  std::uint16_t code;
  std::uint16_t shift;
};

inline Byte CharacterCode(const KeyRecord& key) {
  return static_cast<Byte>(key.code & 0xFF);
}
inline Byte ScanCode(const KeyRecord& key) {
  return static_cast<Byte>(key.code >> 8);
}

enum ScreenMode : std::int16_t {
  kReadKey = 0,
  kShowText = 1,
  kPaintRuns = 6,
  kSaveRect = 7,
  kRestoreRect = 8,
};

// The display adapter as the BIOS data area describes it, decided anew at every call.
struct DisplayAdapter {
  std::uint16_t segment;  // B000h monochrome, B800h colour
  bool retrace_wait;      // a colour adapter without an active EGA: wait to avoid snow
};
DisplayAdapter DecideDisplayAdapter();

// Reads a key (mode 0), writes text through a run table (1), recolours runs (6), copies a
// rectangle of cells to buffer (7) or back (8). A negative bottom row sounds the tone after
// drawing (modes 1, 6, 8). table == nullptr or a table whose first length is 0 is no table.
void ScreenService(std::int16_t mode, std::int16_t top_row, std::int16_t bottom_row, Byte* buffer,
                   std::int16_t width, std::int16_t cursor_row, std::int16_t cursor_column,
                   std::int16_t column_offset, KeyRecord& key, const AttributeRun* table);

// Mode 0 of the screen service: waits for one key.
void ReadKey(KeyRecord& key);

// Blanks the window in attribute, then places the cursor (or hides it outside the screen).
void ClearWindow(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                 CellAttribute attribute, std::int16_t cursor_row, std::int16_t cursor_column);

// Blanks all 80 columns of rows top to bottom; the cursor does not move.
void ClearRows(Byte top, Byte bottom, CellAttribute attribute);

// The short warning tone.
void Beep();

// The drawing routines the rest of the reader uses; positions are 1-based rows and columns.
#pragma once

#include <cstdint>

#include "display/screen_service.h"

// Shows text row after row in the rectangle, in attribute; hides the cursor; beeps after it if
// asked. text holds at least (bottom - top + 1) * (right - left + 1) characters.
void WriteText(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
               const Byte* text, CellAttribute attribute, bool beep);

// A single-line frame with double top and bottom lines; the interior becomes blank.
void DrawFrame(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
               CellAttribute attribute);

// The title centred between left and right on row; the rest of those columns blank.
void DrawTitle(std::int16_t row, std::int16_t left, std::int16_t right, const Byte* title,
               CellAttribute attribute);

// The column DrawTitle puts the title's first character in.
std::int16_t TitleColumn(std::int16_t left, std::int16_t right, const Byte* title);

// Keeps a copy of the window's cells in the one save area; RestoreScreen puts it back and
// hides the cursor.
void SaveScreen(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right);
void RestoreScreen(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right);

// Recolours columns left..right of row; no character changes, the cursor does not move.
void HighlightCells(std::int16_t row, std::int16_t left, std::int16_t right,
                    CellAttribute attribute);

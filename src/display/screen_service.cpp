#include "display/screen_service.h"

#include <cstdlib>

#include "display/keyboard.h"
#include "display/platform.h"

namespace {

constexpr int kScreenCells = kScreenRows * kScreenColumns;
constexpr Byte kVideoOff = 0x21;
constexpr Byte kVideoOn = 0x29;

// The displayed cells with the adapter's snow rule. Cells are counted from 0 across the
// whole screen, row after row, as they lie in video memory.
struct Screen {
  Byte* cells;
  bool retrace_wait;
};

Screen OpenScreen() {
  DisplayAdapter adapter = DecideDisplayAdapter();
  return Screen{VideoMemory(adapter.segment), adapter.retrace_wait};
}

// Cells beyond the screen are left alone: writing there would leave the video memory.
bool OnScreen(int cell) {
  return cell >= 0 && cell < kScreenCells;
}

int CellAt(int row, int column) {
  return (row - 1) * kScreenColumns + (column - 1);
}

void WaitIfSnowy(const Screen& screen) {
  if (screen.retrace_wait) WaitForRetrace();
}

void PutChar(const Screen& screen, int cell, Byte character) {
  if (!OnScreen(cell)) return;
  WaitIfSnowy(screen);
  screen.cells[2 * cell] = character;
}

void PutAttribute(const Screen& screen, int cell, Byte attribute) {
  if (!OnScreen(cell)) return;
  WaitIfSnowy(screen);
  screen.cells[2 * cell + 1] = attribute;
}

// Both bytes of a cell in one access.
void PutCell(const Screen& screen, int cell, const Byte* from) {
  if (!OnScreen(cell)) return;
  WaitIfSnowy(screen);
  screen.cells[2 * cell] = from[0];
  screen.cells[2 * cell + 1] = from[1];
}

void GetCell(const Screen& screen, int cell, Byte* to) {
  if (!OnScreen(cell)) return;
  WaitIfSnowy(screen);
  to[0] = screen.cells[2 * cell];
  to[1] = screen.cells[2 * cell + 1];
}

// Cursor row or column below 1 hides it far below the screen.
void PlaceCursor(std::int16_t cursor_row, std::int16_t cursor_column) {
  if (cursor_row < 1 || cursor_column < 1) {
    SetCursorPosition(50, 0);
  } else {
    SetCursorPosition(cursor_row - 1, cursor_column - 1);
  }
}

// Modes 1 and 6: the rows through the run table; characters are written only when
// write_text. The table position carries over from row to row.
void WalkRuns(const Screen& screen, bool write_text, int top, int last, const Byte* text, int width,
              const AttributeRun* table) {
  bool has_table = table != nullptr && table[0].length != 0;
  int e = 0;
  int t = 0;
  for (int r = top; r <= last; ++r) {
    int p = CellAt(r, 1);
    int remaining = width;
    if (has_table && table[e].length != 0) {
      for (;;) {
        const AttributeRun& run = table[e];
        p += run.skip;
        for (int k = 1; k <= run.length; ++k) {
          if (write_text) PutChar(screen, p, text[t]);
          PutAttribute(screen, p, run.attribute);
          ++t;
          ++p;
          --remaining;
        }
        ++e;
        if (table[e].length == 0 || remaining <= 0) break;
      }
    } else {
      for (int k = 1; k <= width; ++k) {
        if (write_text) PutChar(screen, p, text[t]);
        ++t;
        ++p;
      }
    }
  }
}

}  // namespace

DisplayAdapter DecideDisplayAdapter() {
  AdapterInfo info = QueryAdapter();
  if ((info.equipment & 0x30) == 0x30) return DisplayAdapter{kMonochromeSegment, false};
  bool active_ega = info.ega_information != 0 && (info.ega_information & 0x08) == 0;
  return DisplayAdapter{kColourSegment, !active_ega};
}

void ScreenService(std::int16_t mode, std::int16_t top_row, std::int16_t bottom_row, Byte* buffer,
                   std::int16_t width, std::int16_t cursor_row, std::int16_t cursor_column,
                   std::int16_t column_offset, KeyRecord& key, const AttributeRun* table) {
  DisplayAdapter adapter = DecideDisplayAdapter();
  if (mode == kReadKey) {
    ReadKeyboard(key);
    return;
  }
  Screen screen{VideoMemory(adapter.segment), adapter.retrace_wait};
  bool beep = bottom_row < 0;
  int last = std::abs(static_cast<int>(bottom_row));
  switch (mode) {
    case kShowText:
      PlaceCursor(cursor_row, cursor_column);
      WalkRuns(screen, true, top_row, last, buffer, width, table);
      break;
    case kPaintRuns:
      WalkRuns(screen, false, top_row, last, buffer, width, table);
      break;
    case kSaveRect:
      for (int r = top_row; r <= last; ++r) {
        for (int k = 1; k <= width; ++k) {
          GetCell(screen, CellAt(r, column_offset + k),
                  buffer + 2 * ((r - top_row) * width + k - 1));
        }
      }
      return;  // never beeps
    case kRestoreRect:
      PlaceCursor(cursor_row, cursor_column);
      for (int r = top_row; r <= last; ++r) {
        for (int k = 1; k <= width; ++k) {
          PutCell(screen, CellAt(r, column_offset + k),
                  buffer + 2 * ((r - top_row) * width + k - 1));
        }
      }
      break;
    default:
      return;
  }
  if (beep) Beep();
}

void ReadKey(KeyRecord& key) {
  ScreenService(kReadKey, 0, 0, nullptr, 0, 0, 0, 0, key, nullptr);
}

void ClearWindow(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                 CellAttribute attribute, std::int16_t cursor_row, std::int16_t cursor_column) {
  Screen screen = OpenScreen();
  for (int r = top; r <= bottom; ++r) {
    // A column outside the row would spill into the next one.
    if (r < 1 || r > kScreenRows) continue;
    for (int c = left; c <= right; ++c) {
      if (c < 1 || c > kScreenColumns) continue;
      PutChar(screen, CellAt(r, c), ' ');
      PutAttribute(screen, CellAt(r, c), attribute);
    }
  }
  if (cursor_row >= 1 && cursor_row <= kScreenRows && cursor_column >= 1 &&
      cursor_column <= kScreenColumns) {
    SetCursorPosition(cursor_row - 1, cursor_column - 1);
  } else {
    SetCursorPosition(kScreenRows, kScreenColumns);
  }
}

void ClearRows(Byte top, Byte bottom, CellAttribute attribute) {
  DisplayAdapter adapter = DecideDisplayAdapter();
  Byte* cells = VideoMemory(adapter.segment);
  // The fill is too slow to wait for every retrace; blanking the display avoids the snow.
  if (adapter.retrace_wait) SetVideoSignal(kVideoOff);
  for (int cell = CellAt(top, 1); cell <= CellAt(bottom, kScreenColumns); ++cell) {
    if (!OnScreen(cell)) continue;
    cells[2 * cell] = ' ';
    cells[2 * cell + 1] = attribute;
  }
  if (adapter.retrace_wait) SetVideoSignal(kVideoOn);
}

void Beep() {
  constexpr int kFrequency = 1000;
  constexpr int kHundredths = 27;
  constexpr std::uint16_t kDivisor = 1331000 / kFrequency;
  constexpr std::uint32_t kTicks = kHundredths * 91 / 500;
  SpeakerOn(kDivisor);
  std::uint32_t start = GetTickCount();
  // Unsigned difference: the counter's reset at midnight ends the tone instead of hanging.
  for (std::uint32_t passed = 0; passed < kTicks; passed = GetTickCount() - start) {
    // The ticks left in hundredths, rounded up (a tick is 500 / 91 hundredths).
    LetTimePass(((kTicks - passed) * 500 + 90) / 91, false);
  }
  SpeakerOff();
}

// The cell array shown through ncursesw: only the rows that changed are given to curses, which
// sends only what changed of them.
#include <cstdio>
#include <cstring>

#include "display/cp866.h"
#include "display/size_notice.h"
#include "display/terminal/terminal_colours.h"
#include "display/terminal/terminal_state.h"

TerminalCells terminal_cells;

namespace {

constexpr Byte kNoCells[kScreenBytes] = {};

void ShowSizeNotice() {
  char notice[kMaxNoticeLength + 1];
  std::snprintf(notice, sizeof notice,
                "The terminal must be at least 80x25; it is %dx%d. F10 or Ctrl-C quits.", COLS,
                LINES);
  erase();
  NoticePiece pieces[kMaxNoticeLength];
  const int count = WrapNotice(notice, LINES, COLS, pieces);
  for (int k = 0; k < count; ++k)
    mvaddnstr(pieces[k].row, pieces[k].column, notice + pieces[k].start, pieces[k].length);
  curs_set(0);
}

void PaintRow(int row) {
  cchar_t line[kScreenColumns];
  const Byte* cell = terminal_cells.cells + row * kScreenColumns * 2;
  for (int column = 0; column < kScreenColumns; ++column, cell += 2) {
    wchar_t text[2] = {L' ', L'\0'};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (cell[0] != 0 || cell[1] != 0) {  // a host cell shows blank
      text[0] = static_cast<wchar_t>(kCp866ToUnicode[cell[0]]);
      CellStyle(cell[1], attrs, pair);
    }
    setcchar(&line[column], text, attrs, pair, nullptr);
  }
  mvadd_wchnstr(terminal_cells.origin_row + row, terminal_cells.origin_column, line,
                kScreenColumns);
}

}  // namespace

void Paint() {
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    if (!terminal_cells.too_small || terminal_cells.repaint) ShowSizeNotice();
    terminal_cells.too_small = true;
    terminal_cells.repaint = false;
    refresh();
    return;
  }
  if (terminal_cells.too_small) terminal_cells.repaint = true;
  terminal_cells.too_small = false;
  // A larger terminal shows the picture in its middle; the surround stays blank.
  const int origin_row = (LINES - kScreenRows) / 2;
  const int origin_column = (COLS - kScreenColumns) / 2;
  if (origin_row != terminal_cells.origin_row || origin_column != terminal_cells.origin_column) {
    terminal_cells.origin_row = origin_row;
    terminal_cells.origin_column = origin_column;
    terminal_cells.repaint = true;
  }
  // The key polls come here every few milliseconds; most find nothing new.
  if (!terminal_cells.repaint && terminal_cells.painted_row == terminal_cells.cursor_row &&
      terminal_cells.painted_column == terminal_cells.cursor_column &&
      terminal_cells.painted_hidden_row == terminal_cells.hidden_row &&
      terminal_cells.painted_hidden_column == terminal_cells.hidden_column &&
      std::memcmp(terminal_cells.cells, terminal_cells.shown, kScreenBytes) == 0) {
    return;
  }
  if (terminal_cells.repaint) {
    erase();
    clearok(curscr, TRUE);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    int at = row * kScreenColumns * 2;
    if (terminal_cells.repaint || std::memcmp(terminal_cells.cells + at, terminal_cells.shown + at,
                                              kScreenColumns * 2) != 0) {
      PaintRow(row);
      std::memcpy(terminal_cells.shown + at, terminal_cells.cells + at, kScreenColumns * 2);
    }
  }
  terminal_cells.repaint = false;
  terminal_cells.painted_row = terminal_cells.cursor_row;
  terminal_cells.painted_column = terminal_cells.cursor_column;
  terminal_cells.painted_hidden_row = terminal_cells.hidden_row;
  terminal_cells.painted_hidden_column = terminal_cells.hidden_column;
  if (terminal_cells.cursor_row >= 0 && terminal_cells.cursor_row < kScreenRows &&
      terminal_cells.cursor_column >= 0 && terminal_cells.cursor_column < kScreenColumns) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    move(terminal_cells.origin_row + terminal_cells.cursor_row,
         terminal_cells.origin_column + terminal_cells.cursor_column);
  } else if (terminal_cells.hidden_row >= 1 && terminal_cells.hidden_row <= kScreenRows &&
             terminal_cells.hidden_column >= 1 && terminal_cells.hidden_column <= kScreenColumns) {
    // Screen readers and Braille displays follow the cursor even while it is hidden.
    curs_set(0);
    leaveok(stdscr, FALSE);
    move(terminal_cells.origin_row + terminal_cells.hidden_row - 1,
         terminal_cells.origin_column + terminal_cells.hidden_column - 1);
  } else {
    curs_set(0);
    leaveok(stdscr, TRUE);  // a hidden cursor need not be moved back after an update
  }
  refresh();
}

bool AllHostCells() {
  return std::memcmp(terminal_cells.cells, kNoCells, kScreenBytes) == 0;
}

// --- platform.h: screen ---

AdapterInfo QueryAdapter() {
  return AdapterInfo{0x20, 0x60};
}  // an active EGA: nothing waits

Byte* VideoMemory(std::uint16_t /*segment*/) {
  return terminal_cells.cells;
}

void WaitForRetrace() {}

void SetVideoSignal(Byte /*mode*/) {}

void SetCursorPosition(int row, int column) {
  terminal_cells.cursor_row = row;
  terminal_cells.cursor_column = column;
}

void SetHiddenCursorPlace(int row, int column) {
  terminal_cells.hidden_row = row;
  terminal_cells.hidden_column = column;
}

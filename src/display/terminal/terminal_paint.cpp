// The cell screen's window on a terminal, through ncursesw: the rows that changed are given to
// curses, which sends only what changed of them.
#include "display/cp866.h"
#include "display/terminal/terminal_colours.h"
#include "display/terminal/terminal_state.h"

const char kWindowName[] = "terminal";

void ReadWindowSize(int& rows, int& columns) {
  rows = LINES;
  columns = COLS;
}

void ClearWindowCells() {
  erase();
  clearok(curscr, TRUE);
}

void ShowNotice(const char* notice, const NoticePiece* pieces, int count) {
  erase();
  for (int k = 0; k < count; ++k)
    mvaddnstr(pieces[k].row, pieces[k].column, notice + pieces[k].start, pieces[k].length);
  curs_set(0);
  refresh();
}

void PaintCellRow(int row) {
  cchar_t line[kScreenColumns];
  const Byte* cell = cell_screen.cells + row * kScreenColumns * 2;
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
  mvadd_wchnstr(cell_screen.origin_row + row, cell_screen.origin_column, line, kScreenColumns);
}

void PlaceCursor(CursorState state, int row, int column) {
  if (state == CursorState::kShown) {
    leaveok(stdscr, FALSE);
    curs_set(1);
    move(row, column);
  } else if (state == CursorState::kHiddenAt) {
    curs_set(0);
    leaveok(stdscr, FALSE);
    move(row, column);
  } else {
    curs_set(0);
    leaveok(stdscr, TRUE);  // a hidden cursor need not be moved back after an update
  }
  refresh();
}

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

namespace {

// A blank in a PC attribute as curses keeps it (attributes and colour pair), made by setcchar
// when the attribute is first shown; a cell is then its character put into its look. The reader
// shows a dozen attributes or so; past kLooks more, a cell is made by setcchar each time.
constexpr int kLooks = 24;
cchar_t looks[kLooks + 1];  // 0: a host cell, a blank in the terminal's own colours
int look_count;
Byte look_of[256];  // the look of each attribute, 0 = none yet

void MakeLook(cchar_t& look, Byte attribute) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  CellStyle(attribute, attrs, pair);
  setcchar(&look, L" ", attrs, pair, nullptr);
}

}  // namespace

void PaintCellRow(int row, int first, int last) {
  if (look_count == 0) {
    setcchar(&looks[0], L" ", A_NORMAL, 0, nullptr);
    look_count = 1;
  }
  cchar_t line[kScreenColumns];
  const int count = last - first + 1;
  const Byte* cell = cell_screen.cells + (row * kScreenColumns + first) * 2;
  for (int k = 0; k < count; ++k, cell += 2) {
    if (cell[0] == 0 && cell[1] == 0) {
      line[k] = looks[0];
      continue;
    }
    const Byte attribute = cell[1];
    if (look_of[attribute] == 0 && look_count <= kLooks) {
      MakeLook(looks[look_count], attribute);
      look_of[attribute] = static_cast<Byte>(look_count++);
    }
    if (look_of[attribute] != 0) {
      line[k] = looks[look_of[attribute]];
    } else {
      MakeLook(line[k], attribute);
    }
    line[k].chars[0] = static_cast<wchar_t>(kCp866ToUnicode[cell[0]]);
  }
  mvadd_wchnstr(cell_screen.origin_row + row, cell_screen.origin_column + first, line, count);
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

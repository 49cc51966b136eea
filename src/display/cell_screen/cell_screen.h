// The screen as the terminal and the Windows console both realise it: the PC's cell array, what
// the window shows of it, and the decisions of bringing the window up to date (the size notice
// below 80x25, the picture centred in a larger window, only the rows that changed drawn, the
// three states of the cursor). Each platform gives the few calls below that touch its window.
#pragma once

#include "display/cell_screen/size_notice.h"
#include "display/platform.h"

struct CellScreen {
  Byte cells[kScreenBytes];  // the video memory; all 00h: host cells
  Byte shown[kScreenBytes];  // what the window holds of them
  bool repaint;              // everything must be drawn again
  bool too_small;            // the size notice is shown instead of the cells
  int cursor_row;            // 0-based, as last set
  int cursor_column;
  int hidden_row;  // where a hidden cursor stands, 1-based; 0 = wherever drawing left it
  int hidden_column;
  int window_rows;  // the window as last painted
  int window_columns;
  int origin_row;  // where the picture's top left cell stands in the window, 0-based
  int origin_column;
  // The cursor and the hidden cursor's place as last painted.
  int painted_row;
  int painted_column;
  int painted_hidden_row;
  int painted_hidden_column;
};
extern CellScreen cell_screen;

// Whether every cell is a host cell, so that the user's own screen is to be shown.
bool AllHostCells();

// Brings the window up to date with the cells, or shows the size notice while it is too small.
void PaintCells();

// The 1-based cell of the picture at a 0-based place of the window: row and column 0 in the
// surround, or while the size notice shows.
void PictureCell(int window_row, int window_column, int& row, int& column);

// --- Given by each platform ---

// What the size notice calls the window ("terminal", "console window").
extern const char kWindowName[];

// The window's size now, in cells.
void ReadWindowSize(int& rows, int& columns);

// Blanks the whole window, the notice and the picture's surround alike, for everything to be
// drawn anew.
void ClearWindowCells();

// Shows the notice (already wrapped into pieces) on a blank window, the cursor hidden.
void ShowNotice(const char* notice, const NoticePiece* pieces, int count);

// Draws columns first to last (0-based, both included) of row (0-based) of the cells at the
// origin; a host cell shows blank.
void PaintCellRow(int row, int first, int last);

enum class CursorState {
  kShown,     // visible at the place
  kHiddenAt,  // hidden, but standing at the place, for screen readers to follow
  kHidden,    // hidden wherever it is
};

// Ends an update of the picture: the cursor set to its state at a 0-based place of the window
// (no place for kHidden).
void PlaceCursor(CursorState state, int row, int column);

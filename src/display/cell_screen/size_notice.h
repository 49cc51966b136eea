// The notice a platform shows while its window is smaller than the screen, wrapped at its blanks
// to the window's width (a word wider than that goes on over the next row), so that it can be
// read in a window of any size.
#pragma once

inline constexpr int kMaxNoticeLength = 127;

// One run of the notice's characters on one row: text[start .. start + length - 1] at a 0-based
// row and column.
struct NoticePiece {
  int row;
  int column;
  int start;
  int length;
};

// Wraps text (at most kMaxNoticeLength characters) to a window of rows x columns, into pieces;
// returns how many, those that fall below the last row left out.
int WrapNotice(const char* text, int rows, int columns, NoticePiece pieces[kMaxNoticeLength]);

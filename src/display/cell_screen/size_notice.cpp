#include "display/cell_screen/size_notice.h"

#include <cstring>

int WrapNotice(const char* text, int rows, int columns, NoticePiece pieces[kMaxNoticeLength]) {
  int count = 0;
  int row = 0;
  int column = 0;
  for (const char* word = text; *word != '\0' && row < rows && count < kMaxNoticeLength;) {
    const int length = static_cast<int>(std::strcspn(word, " "));
    if (column > 0 && column + 1 + length > columns) {
      ++row;
      column = 0;
      continue;
    }
    if (column > 0) ++column;  // the blank before it
    const int shown = length < columns - column ? length : columns - column;
    pieces[count++] = NoticePiece{row, column, static_cast<int>(word - text), shown};
    column += shown;
    word += shown;
    if (shown < length) {
      ++row;
      column = 0;
    }
    while (*word == ' ')
      ++word;
  }
  return count;
}

#include "viewer/viewer.h"

#include <algorithm>

#include "display/drawing.h"
#include "display/key_codes.h"
#include "display/platform.h"
#include "viewer/colours.h"
#include "viewer/command.h"
#include "viewer/line_scroll.h"

namespace {

constexpr Byte kNoScroll = 255;

// The text search's keys, which the viewer had no use for.
constexpr Byte kSlashChar = '/';
constexpr Byte kNextChar = 'n';
constexpr Byte kPreviousChar = 'N';
// The keys a user of less or info tries first, on characters the viewer had no use for either.
constexpr Byte kQuitChar = 'q';
constexpr Byte kPageDownChar = ' ';
constexpr Byte kPageUpChar = 'b';
constexpr Byte kIndexChar = 'i';
constexpr Byte kKeysPageChar = '?';
constexpr Byte kSetMarkChar = 'm';
constexpr Byte kGoToMarkChar = '\'';

// The scroll mark pairs: nothing more, more above, more below, more both ways.
constexpr Byte kScrollMarks[4][2] = {{' ', ' '}, {' ', 0x18}, {0x19, ' '}, {0x19, 0x18}};
constexpr int kMarkNone = 0;
constexpr int kMarkAbove = 1;
constexpr int kMarkBelow = 2;
constexpr int kMarkBoth = 3;

// The cells to mark at the next call, and what they held before the mark.
struct CellMark {
  bool pending;
  std::int16_t row;
  std::int16_t left;
  std::int16_t right;
  Byte saved[2 * 80];
};

CellMark cell_mark;

std::int16_t last_shown_top_line = 1;

// How a cursor key ends.
enum class KeyEnd { kIgnore, kMove, kRedraw };

// One call's view of the text: the arguments and the private state between two keys.
struct Viewer {
  const TextLine* lines;
  int n;
  const LinkEntry* links;
  int m;
  ScreenWindow window;
  std::int16_t& selected;
  CellAttribute text_attribute;
  CellAttribute link_attribute;
  CellAttribute selected_attribute;
  int h;      // page height
  int first;  // F
  int last;   // L
  int previous;
  Byte direction;
};

int LineOf(const Viewer& v, int link) {
  return v.links[link].line;
}

bool IsShown(const Viewer& v, int line) {
  return line >= v.first && line <= v.last;
}

// The cells of a shown reference, clipped to the text area so that a chain reaching past the
// line or starting beyond it never colours the frame; false when none is left.
bool LinkCells(const Viewer& v, int link, int& row, int& start, int& end) {
  const LinkEntry& entry = v.links[link];
  int area_right = v.window.right - 1;
  if (entry.column < 1) return false;
  start = v.window.left + entry.column;
  if (start > area_right) return false;
  end = std::min(start + entry.length - 1, area_right);
  if (end < start) return false;
  row = v.window.top + 2 + entry.line - v.first;
  return true;
}

void PaintLink(const Viewer& v, int link, CellAttribute attribute) {
  int row = 0;
  int start = 0;
  int end = 0;
  if (!LinkCells(v, link, row, start, end)) return;
  HighlightCells(static_cast<std::int16_t>(row), static_cast<std::int16_t>(start),
                 static_cast<std::int16_t>(end), attribute);
}

// The hidden cursor goes to the first cell of the selected reference, so that a screen reader
// following it finds the selection; without one shown, to the text area's first cell.
void PlaceHiddenCursor(const Viewer& v) {
  int row = 0;
  int start = 0;
  int end = 0;
  if (v.m > 0 && IsShown(v, LineOf(v, v.selected)) && LinkCells(v, v.selected, row, start, end)) {
    SetHiddenCursorPlace(row, start);
    return;
  }
  SetHiddenCursorPlace(v.window.top + 2, v.window.left + 1);
}

void PaintSelection(const Viewer& v) {
  if (v.m > 0 && IsShown(v, LineOf(v, v.selected))) {
    PaintLink(v, v.selected, v.selected_attribute);
  }
}

void DrawPage(const Viewer& v) {
  int j = 1;
  while (j <= v.m && LineOf(v, j) < v.first)
    ++j;
  int last = std::min(v.last, v.n);
  for (int i = v.first; i <= last; ++i) {
    auto row = static_cast<std::int16_t>(v.window.top + 2 + i - v.first);
    WriteText(row, static_cast<std::int16_t>(v.window.left + 1), row,
              static_cast<std::int16_t>(v.window.right - 1), v.lines[i], v.text_attribute, false);
    while (j <= v.m && LineOf(v, j) == i) {
      PaintLink(v, j, v.link_attribute);
      ++j;
    }
  }
}

// The references of the line that has just entered the window.
void HighlightLineLinks(const Viewer& v, int line) {
  for (int k = 1; k <= v.m; ++k) {
    int r = LineOf(v, k);
    if (r > v.last) break;
    if (r == line && r >= v.first) PaintLink(v, k, v.link_attribute);
  }
}

// Up and Down: the first reference from the selected one on another line in the same
// column, else the first on another line, else the first on the same line. The walk stops at
// a reference two lines beyond the page edge; a choice on the line just beyond keeps the
// key's scroll direction.
void FindVerticalLink(Viewer& v, int step, int last_link, int boundary) {
  int c = v.selected;
  int r0 = LineOf(v, c);
  int c0 = v.links[c].column;
  int next = boundary + step;
  int stop = boundary + 2 * step;
  int same_line = 0;
  int other_line = 0;
  for (int k = c + step; step > 0 ? k <= last_link : k >= last_link; k += step) {
    int r = LineOf(v, k);
    if (r == r0) {
      if (same_line == 0) same_line = k;
      continue;
    }
    if (r == stop) break;
    if (other_line == 0) other_line = k;
    if (v.links[k].column == c0) {
      v.selected = static_cast<std::int16_t>(k);
      if (r != next) v.direction = kNoScroll;
      return;
    }
  }
  if (other_line != 0) {
    v.selected = static_cast<std::int16_t>(other_line);
    if (LineOf(v, other_line) != next) v.direction = kNoScroll;
  } else if (same_line != 0) {
    v.selected = static_cast<std::int16_t>(same_line);
    v.direction = kNoScroll;
  }
}

void WriteScrollMark(const Viewer& v) {
  int mark = kMarkBoth;
  if (v.n <= v.h) {
    mark = kMarkNone;
  } else if (v.first == 1) {
    mark = kMarkBelow;
  } else if (v.last == v.n) {
    mark = kMarkAbove;
  }
  std::int16_t row = v.window.bottom;
  WriteText(row, static_cast<std::int16_t>(v.window.left + 3), row,
            static_cast<std::int16_t>(v.window.left + 4), kScrollMarks[mark], v.selected_attribute,
            false);
}

// The common end of the cursor keys: the old selection loses its colour, the text scrolls by
// one line if a direction is set, and the selection is painted.
void Move(Viewer& v) {
  if (v.m > 0 && IsShown(v, LineOf(v, v.previous))) {
    PaintLink(v, v.previous, v.link_attribute);
  }
  if (v.direction != kNoScroll) {
    v.first += v.direction == kScrollTowardEnd ? 1 : -1;
    v.last = v.first + v.h - 1;
    int entering = v.direction == kScrollTowardEnd ? v.last : v.first;
    const ScreenWindow& w = v.window;
    ScrollTextArea(static_cast<std::int16_t>(w.top + 2), static_cast<std::int16_t>(w.left + 1),
                   static_cast<std::int16_t>(w.bottom - 1), static_cast<std::int16_t>(w.right - 1),
                   v.lines[entering], v.text_attribute, v.direction);
    v.direction = kNoScroll;
    HighlightLineLinks(v, entering);
  }
  PaintSelection(v);
}

KeyEnd Up(Viewer& v) {
  v.direction = kScrollTowardStart;
  if (v.m > 0 && v.selected > 1) {
    if (LineOf(v, v.selected) >= v.first) FindVerticalLink(v, -1, 1, v.first);
    return KeyEnd::kMove;
  }
  return v.first > 1 ? KeyEnd::kMove : KeyEnd::kIgnore;
}

KeyEnd Down(Viewer& v) {
  v.direction = kScrollTowardEnd;
  if (v.m > 0 && v.selected < v.m) {
    if (LineOf(v, v.selected) <= v.last) FindVerticalLink(v, +1, v.m, v.last);
    return KeyEnd::kMove;
  }
  return v.n > v.last ? KeyEnd::kMove : KeyEnd::kIgnore;
}

KeyEnd Left(Viewer& v) {
  if (v.m == 0) return KeyEnd::kIgnore;
  if (v.selected <= 1) {
    if (v.first == 1) return KeyEnd::kIgnore;
    v.direction = kScrollTowardStart;
    return KeyEnd::kMove;
  }
  --v.selected;
  int r = LineOf(v, v.selected);
  if (r >= v.first) {
    v.direction = kNoScroll;
  } else if (r == v.first - 1) {
    v.direction = kScrollTowardStart;
  } else {
    ++v.selected;  // too far above: the text comes one line nearer first
    v.direction = kScrollTowardStart;
  }
  return KeyEnd::kMove;
}

KeyEnd Right(Viewer& v) {
  if (v.m == 0) return KeyEnd::kIgnore;
  if (v.selected >= v.m) {
    if (v.last == v.n) return KeyEnd::kIgnore;
    v.direction = kScrollTowardEnd;
    return KeyEnd::kMove;
  }
  ++v.selected;
  int r = LineOf(v, v.selected);
  if (r <= v.last) {
    v.direction = kNoScroll;
  } else if (r == v.last + 1) {
    v.direction = kScrollTowardEnd;
  } else {
    --v.selected;  // too far below: the text comes one line nearer first
    v.direction = kScrollTowardEnd;
  }
  return KeyEnd::kMove;
}

KeyEnd PageUp(Viewer& v) {
  if (v.n <= v.h) return KeyEnd::kIgnore;
  v.first = std::max(v.first - v.h, 1);
  v.last = std::min(v.first + v.h - 1, v.n);
  if (v.m > 0 && LineOf(v, v.selected) > v.last) {
    for (int k = v.m; k >= 1; --k) {
      if (LineOf(v, k) <= v.last) {
        v.selected = static_cast<std::int16_t>(k);
        break;
      }
    }
  }
  return KeyEnd::kRedraw;
}

KeyEnd PageDown(Viewer& v) {
  if (v.first + v.h > v.n) return KeyEnd::kIgnore;
  v.first += v.h;
  v.last = v.first + v.h - 1;
  if (v.last >= v.n) {
    // The last page ends with the last line.
    v.first = v.n - v.h + 1;
    v.last = v.n;
  }
  if (v.m > 0 && LineOf(v, v.selected) < v.first) {
    for (int k = 1; k <= v.m; ++k) {
      if (LineOf(v, k) >= v.first) {
        v.selected = static_cast<std::int16_t>(k);
        break;
      }
    }
  }
  return KeyEnd::kRedraw;
}

KeyEnd Home(Viewer& v) {
  v.selected = 1;
  v.first = 1;
  v.last = std::min(v.h, v.n);
  return v.n > v.h ? KeyEnd::kRedraw : KeyEnd::kMove;
}

KeyEnd End(Viewer& v) {
  if (v.m > 0) v.selected = static_cast<std::int16_t>(v.m);
  if (v.n <= v.h) {
    v.first = 1;
    v.last = v.n;
    return KeyEnd::kMove;
  }
  v.first = v.n - v.h + 1;
  v.last = v.n;
  return KeyEnd::kRedraw;
}

// The cursor and paging keys go by scan code alone, so the keypad with NumLock on and the
// separate cursor block act alike.
KeyEnd HandleCursorKey(Viewer& v, Byte scan_code) {
  switch (scan_code) {
    case scan::kHome:
      return Home(v);
    case scan::kUp:
      return Up(v);
    case scan::kPgUp:
      return PageUp(v);
    case scan::kLeft:
      return Left(v);
    case scan::kRight:
      return Right(v);
    case scan::kEnd:
      return End(v);
    case scan::kDown:
      return Down(v);
    case scan::kPgDn:
      return PageDown(v);
    default:
      return KeyEnd::kIgnore;
  }
}

// The command of a key that leaves the viewer, or false for any other key.
bool LeavingCommand(const KeyRecord& key, int selected, std::int16_t& command) {
  Byte character = CharacterCode(key);
  Byte scan_code = ScanCode(key);
  if (key.code == kFileChangeKey) {
    command = FunctionKeyCommand(kReloadCode);
  } else if (character == key::CharacterOf(key::kEsc)) {
    command = kBackCommand;
  } else if (character == key::CharacterOf(key::kEnter)) {
    command = static_cast<std::int16_t>(selected);
  } else if (scan_code == scan::kShiftF7) {
    command = FunctionKeyCommand(kSearchOnCode);
  } else if (scan_code == scan::kCtrlF7) {
    command = FunctionKeyCommand(kSearchBackCode);
  } else if (scan_code >= scan::kF1 && scan_code <= scan::kF10) {
    command = FunctionKeyCommand(kF1Code + scan_code - scan::kF1);
  } else if (character == kSlashChar || scan_code == scan::kAltF7) {
    command = FunctionKeyCommand(kTextSearchCode);
  } else if (character == kNextChar) {
    command = FunctionKeyCommand(kTextSearchOnCode);
  } else if (character == kPreviousChar) {
    command = FunctionKeyCommand(kTextSearchBackCode);
  } else if (character == kQuitChar) {
    command = FunctionKeyCommand(kEndCode);
  } else if (character == kIndexChar) {
    command = FunctionKeyCommand(kIndexCode);
  } else if (character == kKeysPageChar) {
    command = FunctionKeyCommand(kKeysPageCode);
  } else if (character == kSetMarkChar) {
    command = FunctionKeyCommand(kSetMarkCode);
  } else if (character == kGoToMarkChar) {
    command = FunctionKeyCommand(kGoToMarkCode);
  } else {
    return false;
  }
  return true;
}

// A click: the Command of the reference or key hint clicked, or false for any other place. A
// reference clicked is selected first, as if the cursor keys had gone there.
bool ClickCommand(Viewer& v, const MouseEvent& mouse, std::int16_t& command) {
  if (mouse.action != MouseAction::kClick) return false;
  const ScreenWindow& w = v.window;
  if (mouse.row == w.bottom) {
    const int at = mouse.column - w.left - kKeyHintOffset;  // 0 = the hints' first column
    if (at >= 0 && at <= 12) {
      command = FunctionKeyCommand(kF1Code);
    } else if (at >= 16 && at <= 26) {
      command = FunctionKeyCommand(kEndCode);
    } else {
      return false;
    }
    return true;
  }
  if (mouse.row < w.top + 2 || mouse.row > w.bottom - 1) return false;
  const int line = v.first + mouse.row - (w.top + 2);
  if (line > v.last) return false;
  for (int k = 1; k <= v.m; ++k) {
    const LinkEntry& entry = v.links[k];
    if (entry.line != line || entry.column < 1) continue;
    // The cells PaintLink colours.
    const int start = w.left + entry.column;
    const int end = std::min(start + entry.length - 1, w.right - 1);
    if (mouse.column < start || mouse.column > end) continue;
    v.selected = static_cast<std::int16_t>(k);
    Move(v);
    command = static_cast<std::int16_t>(k);
    return true;
  }
  return false;
}

// The scan code a key acts by among the cursor and paging keys: its own, but Space and b page
// as in less.
Byte PagingScan(const KeyRecord& key) {
  if (CharacterCode(key) == kPageDownChar) return scan::kPgDn;
  if (CharacterCode(key) == kPageUpChar) return scan::kPgUp;
  return ScanCode(key);
}

// The cursor key a turn of the wheel stands for, or 0.
Byte WheelScan(const MouseEvent& mouse) {
  if (mouse.action == MouseAction::kWheelUp) return scan::kUp;
  if (mouse.action == MouseAction::kWheelDown) return scan::kDown;
  return 0;
}

// Shows the mark asked for, keeping the cells it covers; returns whether it is shown.
bool ShowCellMark(CellAttribute attribute) {
  if (!cell_mark.pending) return false;
  cell_mark.pending = false;
  KeyRecord unused{};
  const auto width = static_cast<std::int16_t>(cell_mark.right - cell_mark.left + 1);
  ScreenService(kSaveRect, cell_mark.row, cell_mark.row, cell_mark.saved, width, 0, 0,
                static_cast<std::int16_t>(cell_mark.left - 1), unused, nullptr);
  HighlightCells(cell_mark.row, cell_mark.left, cell_mark.right, attribute);
  return true;
}

void HideCellMark() {
  KeyRecord unused{};
  const auto width = static_cast<std::int16_t>(cell_mark.right - cell_mark.left + 1);
  ScreenService(kRestoreRect, cell_mark.row, cell_mark.row, cell_mark.saved, width, 0, 0,
                static_cast<std::int16_t>(cell_mark.left - 1), unused, nullptr);
}

}  // namespace

std::int16_t LastShownTopLine() {
  return last_shown_top_line;
}

void MarkCellsOnce(std::int16_t row, std::int16_t left, std::int16_t right) {
  cell_mark.pending =
      row >= 1 && row <= kScreenRows && left >= 1 && left <= right && right <= kScreenColumns;
  cell_mark.row = row;
  cell_mark.left = left;
  cell_mark.right = right;
}

void RunViewer(const TextLine* lines, std::int16_t line_count, const LinkEntry* links,
               std::int16_t link_count, const ScreenWindow& window, std::int16_t& top_line,
               std::int16_t& selected_link, CellAttribute text_attribute,
               CellAttribute link_attribute, CellAttribute selected_link_attribute,
               std::int16_t& command) {
  Viewer v{.lines = lines,
           .n = line_count,
           .links = links,
           .m = link_count,
           .window = window,
           .selected = selected_link,
           .text_attribute = text_attribute,
           .link_attribute = link_attribute,
           .selected_attribute = selected_link_attribute,
           .h = PageHeight(window),
           .first = top_line,
           .last = 0,
           .previous = selected_link,
           .direction = kNoScroll};
  v.last = std::min(v.first + v.h - 1, v.n);
  ClearWindow(static_cast<std::int16_t>(window.top + 2), static_cast<std::int16_t>(window.left + 1),
              static_cast<std::int16_t>(window.bottom - 1),
              static_cast<std::int16_t>(window.right - 1), text_attribute, 0, 0);

  KeyEnd end = KeyEnd::kRedraw;
  for (;;) {
    if (end == KeyEnd::kRedraw) {
      DrawPage(v);
      PaintSelection(v);
    } else if (end == KeyEnd::kMove) {
      Move(v);
    }
    const bool marked = ShowCellMark(kMatchAttribute);
    v.direction = kNoScroll;
    v.previous = v.selected;
    WriteScrollMark(v);
    KeyRecord key{};
    PlaceHiddenCursor(v);
    ReadKey(key);
    SetHiddenCursorPlace(0, 0);
    last_shown_top_line = static_cast<std::int16_t>(v.first);
    if (marked) HideCellMark();
    if (key.code == kMouseKey) {
      const MouseEvent mouse = LastMouseEvent();
      if (ClickCommand(v, mouse, command)) {
        top_line = static_cast<std::int16_t>(v.first);
        return;
      }
      end = HandleCursorKey(v, WheelScan(mouse));
      continue;
    }
    if (LeavingCommand(key, v.selected, command)) {
      if (CharacterCode(key) != key::CharacterOf(key::kEsc))
        top_line = static_cast<std::int16_t>(v.first);
      return;
    }
    end = HandleCursorKey(v, PagingScan(key));
  }
}

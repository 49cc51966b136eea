#!/usr/bin/env python3
"""A lower bound of the bytes a terminal must be sent to change one screen into another.

bench/terminal.py gives it the screen before a key and after it (tmux capture-pane -e), where the
cursor stood and stands, and the pen (the SGR state) the terminal had; it prices the change with
the terminal's own capabilities (its terminfo entry, read through Python's curses):

- every changed cell costs its character's UTF-8 bytes;
- each run of changed cells is reached by the cheapest cursor motion from where the last write
  left the cursor (CUP, HPA or CUF/CUB on the same row, CR, LF, VPA, CUD/CUU, or rewriting the
  unchanged gap when that is cheaper);
- an SGR is sent only where the pen must change along the write order, with only the changed
  parameters (ESC [ p;...;p m), or a reset and the wanted ones when that is shorter; a blank
  needs only its background;
- EL clears default-coloured blanks to a row's end; where the entry has them, REP repeats a
  character, ECH clears a run of blanks, and with bce EL and ECH clear in the pen's background;
- for a key that scrolls, the cheaper of a scroll region with a line feed (or reverse index) and
  delete/insert line, then the difference against the shifted screen;
- the cursor ends where the program left it (the hidden cursor stands on the selected reference
  for screen readers) and its visibility is switched where it changed.

Not counted: ncurses' end-of-update attribute reset (the pen the next key starts with is the one
the terminal really has, see PenTracker). The first frame adds the modes a full-screen program
must set (the alternate screen, or a clear where there is none; the keypad's transmit mode; the
mouse's reports; the hidden cursor) to painting every cell of a blank screen.
"""
import json
import re
import subprocess
import sys

ROWS, COLUMNS = 25, 80

# A pen: (foreground, background, bold, dim, underline, blink, reverse); colours None = default.
DEFAULT_PEN = (None, None, False, False, False, False, False)

_DUMP = r"""
import curses, json, sys
curses.setupterm(sys.argv[1], sys.stdout.fileno())
def s(name):
    v = curses.tigetstr(name)
    return v.decode('latin-1') if v else None
def n(name, *args):
    v = curses.tigetstr(name)
    return len(curses.tparm(v, *args)) if v else None
R, C = %d, %d
out = {name: s(name) for name in ('el', 'cr', 'ind', 'ri', 'home', 'il1', 'dl1', 'civis', 'cnorm',
       'smcup', 'clear', 'smkx', 'kmous', 'cub1', 'cuf1', 'cuu1', 'cud1', 'ech', 'rep', 'nel',
       'csr', 'hpa', 'vpa', 'cuf', 'cub', 'cud', 'cuu', 'sgr0', 'op', 'bold', 'dim', 'smul',
       'blink', 'rev')}
out['bce'] = bool(curses.tigetflag('bce') > 0)
out['colors'] = curses.tigetnum('colors')
out['cup_len'] = [[n('cup', r, c) for c in range(C)] for r in range(R)]
out['csr_len'] = [[n('csr', t, b) for b in range(R)] for t in range(R)]
for name, count in (('hpa', C), ('vpa', R), ('cuf', C + 1), ('cub', C + 1), ('cud', R + 1),
                    ('cuu', R + 1), ('ech', C + 1)):
    out[name + '_len'] = [n(name, k) for k in range(count)]
colours = max(curses.tigetnum('colors'), 0)
out['setaf_len'] = [n('setaf', k) for k in range(colours)]
out['setab_len'] = [n('setab', k) for k in range(colours)]
out['rep_len'] = [n('rep', ord('x'), k) - 1 if out['rep'] else None for k in range(C + 1)]
# sgr's bytes for each set of (bold, dim, underline, blink, reverse), as curses sends it.
out['sgr_len'] = [n('sgr', 0, (k >> 2) & 1, (k >> 4) & 1, (k >> 3) & 1, (k >> 1) & 1, k & 1, 0, 0,
                    0) for k in range(32)]
print(json.dumps(out))
""" % (ROWS, COLUMNS)


def capabilities(term):
    """The capabilities of a TERM that the bound uses (Python's curses sets up one terminal per
    process, so each TERM is read in a process of its own)."""
    result = subprocess.run([sys.executable, "-c", _DUMP, term], capture_output=True, text=True,
                            check=True)
    caps = json.loads(result.stdout)
    caps["term"] = term
    return caps


# --- SGR parameters ---

def _apply_sgr(pen, parameters):
    fg, bg, bold, dim, underline, blink, reverse = pen
    values = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", parameters)] \
        if parameters else [0]
    k = 0
    while k < len(values):
        v = values[k]
        if v == 0:
            fg, bg, bold, dim, underline, blink, reverse = DEFAULT_PEN
        elif v == 1:
            bold = True
        elif v == 2:
            dim = True
        elif v == 4:
            underline = True
        elif v == 5:
            blink = True
        elif v == 7:
            reverse = True
        elif v == 22:
            bold = dim = False
        elif v == 24:
            underline = False
        elif v == 25:
            blink = False
        elif v == 27:
            reverse = False
        elif 30 <= v <= 37:
            fg = v - 30
        elif v == 39:
            fg = None
        elif 40 <= v <= 47:
            bg = v - 40
        elif v == 49:
            bg = None
        elif 90 <= v <= 97:
            fg = v - 90 + 8
        elif 100 <= v <= 107:
            bg = v - 100 + 8
        elif v in (38, 48) and k + 2 < len(values) and values[k + 1] == 5:
            if v == 38:
                fg = values[k + 2]
            else:
                bg = values[k + 2]
            k += 2
        k += 1
    return (fg, bg, bold, dim, underline, blink, reverse)


_CSI_M = re.compile(rb"\x1b\[([0-9;:]*)m")


class PenTracker:
    """The terminal's pen as the bytes written so far leave it (only SGR changes it)."""

    def __init__(self):
        self.pen = DEFAULT_PEN

    def feed(self, data):
        for match in _CSI_M.finditer(data):
            self.pen = _apply_sgr(self.pen, match.group(1).decode())


_ATTRIBUTES = ((2, "bold"), (3, "dim"), (4, "smul"), (5, "blink"), (6, "rev"))


def sgr_cost(p, q, caps):
    """Bytes of the shortest way to change pen p into pen q with the entry's own strings: setaf
    and setab for a colour that changes, the attribute's string for one turned on, and op (the
    default colours) or sgr0 (everything off) before the rest where something must go back to
    its default."""
    if p == q:
        return 0

    def length(name):
        value = caps.get(name)
        return len(value) if value else None

    def colours(fg, bg, old_fg, old_bg):
        cost = 0
        if fg != old_fg:
            if fg is None or fg >= len(caps["setaf_len"]):
                return None
            cost += caps["setaf_len"][fg]
        if bg != old_bg:
            if bg is None or bg >= len(caps["setab_len"]):
                return None
            cost += caps["setab_len"][bg]
        return cost

    def attributes_on(old):
        cost = 0
        for index, name in _ATTRIBUTES:
            if q[index] and not old[index]:
                if length(name) is None:
                    return None
                cost += length(name)
        return cost

    options = []
    turned_off = any(p[index] and not q[index] for index, _ in _ATTRIBUTES)
    on = attributes_on(p)
    if not turned_off and on is not None:
        kept = colours(q[0], q[1], p[0], p[1])
        if kept is not None:
            options.append(on + kept)
        if length("op") is not None:
            fresh = colours(q[0], q[1], None, None)
            if fresh is not None:
                options.append(length("op") + on + fresh)
    if length("sgr0") is not None:
        on = attributes_on(DEFAULT_PEN)
        fresh = colours(q[0], q[1], None, None)
        if on is not None and fresh is not None:
            options.append(length("sgr0") + on + fresh)
    return min(options) if options else 10 ** 6


def curses_sgr_cost(p, q, caps):
    """Bytes of the change of pen p into pen q as ncurses makes it: a change of the attributes
    sets them all anew (sgr, or sgr0 and the attributes turned on) and the colours after it; a
    change of colour sends the pair whole, foreground and background."""
    if p == q:
        return 0

    def length(name):
        value = caps.get(name)
        return len(value) if value else 0

    def colour(lengths, value, default):
        if value is None:
            return default
        return lengths[value] if value < len(lengths) else 10 ** 6

    cost = 0
    if p[2:] != q[2:]:
        attributes = q[2:]
        index = sum(1 << k for k, on in enumerate(attributes[:5]) if on)
        if caps["sgr_len"][index] is not None:
            cost += caps["sgr_len"][index]
        else:
            cost += length("sgr0") + sum(length(name) for k, name in _ATTRIBUTES
                                         if q[k])
        p = (None, None) + tuple(q[2:])
    if (p[0], p[1]) != (q[0], q[1]):
        op = length("op")
        if (q[0] is None or q[1] is None) and (p[0], p[1]) != (None, None):
            cost += op
        cost += colour(caps["setaf_len"], q[0], 0) + colour(caps["setab_len"], q[1], 0)
    return cost


def uncounted_tail(data, caps, cursor_hidden):
    """The bytes at the end of a key's output that are not counted: the attribute reset that
    ends every update of ncurses, and before it the move of a hidden cursor to the place screen
    readers follow."""
    pieces = [re.escape(caps[name].encode("latin-1")) for name in ("op", "sgr0") if caps.get(name)]
    pieces += [rb"\x1b\[0?m", rb"\x0f", rb"\x1b\(B"]
    reset = rb"(?:" + rb"|".join(pieces) + rb")+"
    motion = rb"(?:\x1b\[[0-9;]*[HGdABCD]|\r|\x08+)"
    pattern = (rb"(?:" + motion + rb")?" if cursor_hidden else rb"") + reset + rb"\Z"
    match = re.search(pattern, data)
    return len(match.group(0)) if match else 0


# --- Screens ---

def parse_capture(text):
    """Cells of a tmux capture-pane -e -p: rows of (character, pen); the pen goes on from one
    line to the next. Trailing blanks tmux leaves out are blanks in the default colours."""
    screen = []
    pen = DEFAULT_PEN
    for line in text.split("\n")[:ROWS]:
        cells = []
        k = 0
        while k < len(line):
            if line[k] == "\x1b":
                match = re.match(r"\x1b\[([0-9;:]*)m", line[k:])
                if match:
                    pen = _apply_sgr(pen, match.group(1))
                    k += match.end()
                    continue
                k += 1
                continue
            cells.append((line[k], pen))
            k += 1
        cells = cells[:COLUMNS]
        cells += [(" ", DEFAULT_PEN)] * (COLUMNS - len(cells))
        screen.append(cells)
    while len(screen) < ROWS:
        screen.append([(" ", DEFAULT_PEN)] * COLUMNS)
    return screen


def blank_screen():
    return [[(" ", DEFAULT_PEN)] * COLUMNS for _ in range(ROWS)]


def _visible_background(pen):
    return pen[0] if pen[6] else pen[1]


def _is_blank(cell):
    return cell[0] == " " and not cell[1][4]


def _key(cell):
    """What shows of a cell: a blank shows only its background."""
    if _is_blank(cell):
        return (" ", _visible_background(cell[1]))
    return cell


def _satisfies(pen, cell):
    if _is_blank(cell):
        return not pen[4] and _visible_background(pen) == _visible_background(cell[1])
    return pen == cell[1]


# --- Pricing ---

class Pricer:
    """Prices a change. With curses_way, as ncurses can send it: the attributes and colours as
    curses_sgr_cost, a blank in its own colours, no REP for a character past U+00FF."""

    def __init__(self, caps, curses_way=False):
        self.caps = caps
        self.curses_way = curses_way
        self.colours = caps["colors"] if caps["colors"] and caps["colors"] > 0 else 0

    def _len(self, name):
        value = self.caps.get(name)
        return len(value) if value else None

    def _horizontal(self, c0, c1):
        caps = self.caps
        if c0 >= COLUMNS:
            c0 = COLUMNS - 1  # the pending wrap: relative moves count from the last column
        if c0 == c1:
            return 0
        options = []
        cr = self._len("cr")
        if cr is not None:
            options.append(cr if c1 == 0 else cr + self._cuf(c1))
        if caps["hpa_len"][c1]:
            options.append(caps["hpa_len"][c1])
        if c1 > c0:
            options.append(self._cuf(c1 - c0))
        else:
            options.append(self._cub(c0 - c1))
        return min(o for o in options if o is not None)

    def _cuf(self, n):
        options = []
        if self.caps["cuf_len"][n]:
            options.append(self.caps["cuf_len"][n])
        if self._len("cuf1"):
            options.append(n * self._len("cuf1"))
        return min(options) if options else 10 ** 6

    def _cub(self, n):
        options = []
        if self.caps["cub_len"][n]:
            options.append(self.caps["cub_len"][n])
        if self._len("cub1"):
            options.append(n * self._len("cub1"))
        return min(options) if options else 10 ** 6

    def _vertical(self, r0, r1):
        if r0 == r1:
            return 0
        caps = self.caps
        options = []
        if caps["vpa_len"][r1]:
            options.append(caps["vpa_len"][r1])
        if r1 > r0:
            d = r1 - r0
            if caps["cud_len"][d]:
                options.append(caps["cud_len"][d])
            if self._len("cud1"):
                options.append(d * self._len("cud1"))
        else:
            d = r0 - r1
            if caps["cuu_len"][d]:
                options.append(caps["cuu_len"][d])
            if self._len("cuu1"):
                options.append(d * self._len("cuu1"))
        return min(options) if options else 10 ** 6

    def motion(self, start, end):
        """Bytes of the cheapest cursor motion from start to end (row, column; column 80 is the
        pending wrap after the last column)."""
        (r0, c0), (r1, c1) = start, end
        if start == end and c0 < COLUMNS:
            return 0
        options = [self.caps["cup_len"][r1][c1]]
        if (r1, c1) == (0, 0) and self._len("home"):
            options.append(self._len("home"))
        if c0 >= COLUMNS or r1 != r0:
            # CR first, then down: LF keeps the column (the program's output is not translated).
            cr = self._len("cr")
            if cr is not None and r1 >= r0:
                options.append(cr + self._vertical(r0, r1) + self._horizontal(0, c1))
        if c0 < COLUMNS:
            options.append(self._vertical(r0, r1) + self._horizontal(c0, c1))
        return min(o for o in options if o is not None)

    def _char_bytes(self, cell):
        return len(cell[0].encode("utf-8"))

    def _pen_for(self, pen, cell):
        """The pen a cell is written with and the SGR bytes it takes."""
        if self.curses_way:
            return cell[1], curses_sgr_cost(pen, cell[1], self.caps)
        if _satisfies(pen, cell):
            return pen, 0
        wanted = cell[1]
        best = (wanted, sgr_cost(pen, wanted, self.caps))
        if _is_blank(cell):
            fg, bg, bold, dim, underline, blink, reverse = pen
            only_background = (fg, _visible_background(wanted), bold, dim, False, blink, False)
            cost = sgr_cost(pen, only_background, self.caps)
            if cost < best[1]:
                best = (only_background, cost)
        return best

    def _can_erase(self, pen, cell):
        """Whether EL or ECH in pen leaves the cell as it should be."""
        if not _is_blank(cell):
            return False
        background = _visible_background(cell[1])
        if self.caps["bce"]:
            return not pen[6] and pen[1] == background
        return background is None

    def _erase_pen(self, pen, cell):
        """The pen (and its SGR bytes) in which EL or ECH clears to the cell's look."""
        if not _is_blank(cell):
            return None, None
        background = _visible_background(cell[1])
        if self.curses_way:
            # curses sets the cell's own pen first.
            if not self.caps["bce"] and background is not None:
                return None, None
            return cell[1], curses_sgr_cost(pen, cell[1], self.caps)
        if self._can_erase(pen, cell):
            return pen, 0
        if not self.caps["bce"] and background is not None:
            return None, None
        fg, _, bold, dim, underline, blink, _ = pen
        candidate = (fg, background, bold, dim, underline, blink, False)
        return candidate, sgr_cost(pen, candidate, self.caps)

    def paint(self, current, target, cursor, pen):
        """Bytes to change screen current into target: (bytes, cursor, pen) after."""
        total = 0
        for r in range(ROWS):
            row, want = current[r], target[r]
            changed = [c for c in range(COLUMNS) if _key(row[c]) != _key(want[c])]
            if not changed:
                continue
            # The blank end of the row, where EL may clear it.
            erase_from = COLUMNS
            if self._len("el"):
                k = COLUMNS
                while k > 0 and _is_blank(want[k - 1]) and \
                        _visible_background(want[k - 1][1]) == _visible_background(want[-1][1]):
                    k -= 1
                later = [c for c in changed if c >= k]
                if later:
                    erase_from = later[0]
            c = 0
            index = 0
            writes = [c for c in changed if c < erase_from]
            while index < len(writes):
                start = writes[index]
                # Reach the run: move, or rewrite the unchanged gap on the same row.
                move = self.motion(cursor, (r, start))
                if cursor[0] == r and cursor[1] < start:
                    gap_pen, gap_cost = pen, 0
                    for g in range(cursor[1], start):
                        gap_pen, sgr = self._pen_for(gap_pen, want[g])
                        gap_cost += sgr + self._char_bytes(want[g])
                    if gap_cost < move:
                        move, pen = gap_cost, gap_pen
                total += move
                cursor = (r, start)
                # The run of changed cells (a gap of unchanged ones is taken by the next turn).
                end = start
                while index < len(writes) and writes[index] == end:
                    index += 1
                    end += 1
                c = start
                while c < end:
                    same = c
                    while same + 1 < end and _key(want[same + 1]) == _key(want[c]):
                        same += 1
                    n = same - c + 1
                    cost, new_pen, new_cursor = self._run(want, r, c, n, end, cursor, pen)
                    total += cost
                    pen, cursor = new_pen, new_cursor
                    c += n
            if erase_from < COLUMNS:
                erase_pen, sgr = self._erase_pen(pen, want[erase_from])
                if erase_pen is not None:
                    total += self.motion(cursor, (r, erase_from)) + sgr + self._len("el")
                    pen, cursor = erase_pen, (r, erase_from)
                else:  # coloured blanks without bce: written
                    for c in range(erase_from, COLUMNS):
                        if _key(row[c]) == _key(want[c]):
                            continue
                        cost, pen, cursor = self._run(want, r, c, 1, COLUMNS, cursor, pen,
                                                      move=True)
                        total += cost
        return total, cursor, pen

    def _run(self, want, r, c, n, end, cursor, pen, move=False):
        """A run of n equal cells from column c: written, repeated or erased."""
        cost = self.motion(cursor, (r, c)) if move else 0
        cell = want[c]
        write_pen, sgr = self._pen_for(pen, cell)
        plain = sgr + n * self._char_bytes(cell)
        best = (plain, write_pen, (r, c + n))
        if n >= 2 and self.caps["rep"] and not (self.curses_way and ord(cell[0]) > 0xFF):
            repeated = sgr + self._char_bytes(cell) + self.caps["rep_len"][n - 1]
            if repeated < best[0]:
                best = (repeated, write_pen, (r, c + n))
        if n >= 2 and self.caps["ech"]:
            erase_pen, erase_sgr = self._erase_pen(pen, cell)
            if erase_pen is not None:
                after = 0 if c + n >= end else self.motion((r, c), (r, c + n))
                erased = erase_sgr + self.caps["ech_len"][n] + after
                if erased < best[0]:
                    best = (erased, erase_pen, (r, c + n) if after else (r, c))
        return cost + best[0], best[1], best[2]

    def _scrolled(self, current, top, bottom, up, pen):
        """current with rows top..bottom scrolled by one (up: the text moves up), the new row
        blank in the colours the terminal clears with."""
        fill = (" ", (None, pen[1] if self.caps["bce"] else None) + DEFAULT_PEN[2:])
        shifted = [list(row) for row in current]
        if up:
            for r in range(top, bottom):
                shifted[r] = list(current[r + 1])
            shifted[bottom] = [fill] * COLUMNS
        else:
            for r in range(bottom, top, -1):
                shifted[r] = list(current[r - 1])
            shifted[top] = [fill] * COLUMNS
        return shifted

    def _scroll_costs(self, top, bottom, up, cursor):
        """Ways to scroll rows top..bottom by one: (bytes, cursor after)."""
        caps = self.caps
        ways = []
        if caps["csr"] and caps["ind"] and caps["ri"]:
            line = self._len("ind") if up else self._len("ri")
            edge = bottom if up else top
            if top == 0 and bottom == ROWS - 1:
                ways.append((self.motion(cursor, (edge, 0)) + line, (edge, 0)))
            else:
                cost = caps["csr_len"][top][bottom] + self.motion((0, 0), (edge, 0)) + line + \
                    caps["csr_len"][0][ROWS - 1]
                ways.append((cost, (0, 0)))  # setting the region homes the cursor
        if caps["dl1"] and caps["il1"]:
            if up:
                cost = self.motion(cursor, (top, 0)) + self._len("dl1")
                at = (top, 0)
                if bottom < ROWS - 1:
                    cost += self.motion(at, (bottom, 0)) + self._len("il1")
                    at = (bottom, 0)
            else:
                cost, at = 0, cursor
                if bottom < ROWS - 1:
                    cost += self.motion(cursor, (bottom, 0)) + self._len("dl1")
                    at = (bottom, 0)
                cost += self.motion(at, (top, 0)) + self._len("il1")
                at = (top, 0)
            ways.append((cost, at))
        return ways

    def bound(self, before, after, cursor, final_cursor, pen, visible_before, visible_after):
        """The lower bound of the bytes from screen before to screen after. A shown cursor ends
        at final_cursor; a hidden one wherever the painting left it."""

        def place(at):
            return self.motion(at, final_cursor) if visible_after else 0

        painted = self.paint(before, after, cursor, pen)
        result = painted[0] + place(painted[1])
        for up, top, bottom in self._scroll_regions(before, after):
            shifted = self._scrolled(before, top, bottom, up, pen)
            for cost, at in self._scroll_costs(top, bottom, up, cursor):
                rest = self.paint(shifted, after, at, pen)
                result = min(result, cost + rest[0] + place(rest[1]))
        if visible_before != visible_after:
            result += self._len("cnorm" if visible_after else "civis") or 0
        return result

    def _scroll_regions(self, before, after):
        """Scrolls by one row worth pricing: (up, top, bottom) around the longest run of rows
        that stand one row higher (up) or lower than before, and the whole screen."""
        keys_before = [[_key(c) for c in row] for row in before]
        keys_after = [[_key(c) for c in row] for row in after]
        regions = []
        for up in (True, False):
            best, start = (0, -1), None
            for r in range(ROWS + 1):
                source = r + 1 if up else r - 1
                moved = r < ROWS and 0 <= source < ROWS and \
                    keys_after[r] == keys_before[source] and keys_after[r] != keys_before[r]
                if moved and start is None:
                    start = r
                elif not moved and start is not None:
                    if r - start > best[1] - best[0] + 1:
                        best = (start, r - 1)
                    start = None
            if best[1] - best[0] + 1 < 2:
                continue
            if up:
                regions.append((up, best[0], min(best[1] + 1, ROWS - 1)))
            else:
                regions.append((up, max(best[0] - 1, 0), best[1]))
            regions.append((up, 0, ROWS - 1))
        return regions

    def first_frame(self, after, final_cursor, visible_after, mouse):
        """The bound of a program's first frame: its modes, then every cell of a blank screen
        (the alternate screen starts blank; without one, the screen is cleared)."""
        modes = self._len("smcup") or self._len("clear") or 0
        modes += self._len("smkx") or 0
        if mouse:
            modes += len("\x1b[?1006;1000h") if self.caps.get("kmous") == "\x1b[<" else \
                len("\x1b[?1000h")
        return modes + self.bound(blank_screen(), after, (0, 0), final_cursor, DEFAULT_PEN,
                                  True, visible_after)

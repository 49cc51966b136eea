#!/usr/bin/env python3
"""Exports the fixture database with `ovrin-db export-html` and checks, in the DOM that headless
Chromium builds from the pages, that they show what the reader's decoder makes of the database:
every row of text as `ovrin-db dump` prints it, the frame and title line, references linked to
the pages of their targets (or shown without a link where there is no information), the
Cyrillic of the source intact, an index naming every subsection, a navigation bar on every
page (main menu, index, the pages before and after by number) and the list of the pages that
refer to each. Screenshots of the pages show the vertical frame lines unbroken from the top
line to the bottom one and the bar above the screen.

usage: export_in_browser_test.py OVRIN_DB FIXTURE.ovh
Exits 77 (skipped) when no Chromium is installed.
"""

import html.parser
import os
import struct
import zlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
NO_INFORMATION = "нет информации"
KEY_HINTS = ("F1", "F10", "помощь", "выход")
# The reader's attributes, as the reader and the export take them from src/viewer/colours.h; each
# is a class of the pages named after its value.
COLOURS_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                              "viewer", "colours.h")


def reader_attributes():
    with open(COLOURS_HEADER, encoding="utf-8") as header:
        found = dict(re.findall(r"k(\w+)Attribute = 0x([0-9A-Fa-f]{2});", header.read()))
    return {name: int(value, 16) for name, value in found.items()}


ATTRIBUTES = reader_attributes()
# Those the pages show (the text search's mark is the reader's alone).
PAGE_ATTRIBUTES = ("Frame", "Text", "TitleLine", "Link", "SelectedLink", "FrameTitle")
FRAME, TEXT, TITLE_LINE, LINK, FRAME_TITLE = (
    "a%02X" % ATTRIBUTES[name] for name in ("Frame", "Text", "TitleLine", "Link", "FrameTitle"))
# The text lines of a page: the main window's rows less its two frame lines and its title line.
with open(os.path.join(os.path.dirname(COLOURS_HEADER), "viewer.h"), encoding="utf-8") as header:
    _top, _left, _bottom, _right = map(int, re.search(
        r"kMainWindow\{(\d+), (\d+), (\d+), (\d+)\}", header.read()).groups())
PAGE_HEIGHT = _bottom - _top - 2
# The PC's sixteen colours as a VGA shows them, in the order of the attribute's colour numbers.
VGA = ("#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
       "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(args):
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed with {result.returncode}:\n{result.stderr}")
    return result.stdout


# --- What the decoder makes of the database: ovrin-db dump ------------------------------------


def parse_dump(text):
    """{"title", "count", "subsections": {n: {"text", "title", "lines", "references"}}}"""
    database = {"subsections": {}}
    current = None
    for line in text.splitlines():
        if m := re.fullmatch(r'title "(.*)"', line):
            database["title"] = m[1]
        elif m := re.fullmatch(r"subsections (\d+)", line):
            database["count"] = int(m[1])
        elif m := re.fullmatch(r"\s+(\d+)  (no text|record .*)", line):
            number = int(m[1])
            database["subsections"][number] = {
                "text": m[2] != "no text", "title": "", "lines": [], "references": []}
        elif m := re.fullmatch(r"subsection (\d+)", line):
            current = database["subsections"][int(m[1])]
        elif current is None:
            continue
        elif m := re.fullmatch(r'  title "(.*)"', line):
            current["title"] = m[1]
        elif m := re.fullmatch(r"\s+(\d+) \|(.*)\|", line):
            current["lines"].append(m[2])
        elif m := re.fullmatch(
                r'  reference\s+\d+: target (-?\d+), length (\d+), line (\d+), column (\d+), "(.*)"',
                line):
            current["references"].append({
                "target": int(m[1]), "length": int(m[2]), "line": int(m[3]),
                "column": int(m[4]), "chain": m[5]})
    return database


# --- What the browser made of a page -----------------------------------------------------------


class PageParser(html.parser.HTMLParser):
    """The screen's rows as cells (character, class, element tag, href, title), and the index's
    entries."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = {}  # screen row -> {"line": n or None, "cells": [...]}
        self.row = None
        self.element = None  # the span or a inside a row
        self.index = []  # (subsection number text, href or None, text)
        self.entry = None
        self.heading = None
        self.h1 = ""
        self.charset = None
        self.stack = []  # the classes of the open div and nav elements
        self.bar = None  # [{"role", "href", "text"}] of the navigation bar
        self.bar_parents = None  # the classes of the elements around the bar
        self.screen_parents = None
        self.item = None
        self.referrers = None  # [(href, text)] of the list of referring pages
        self.referrers_text = ""
        self.referrer = None
        self.in_referrers = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("div", "nav"):
            if tag == "nav" and attrs.get("class") == "bar":
                self.bar, self.bar_parents = [], list(self.stack)
            elif attrs.get("class") == "screen":
                self.screen_parents = list(self.stack)
            self.stack.append(attrs.get("class", ""))
        if self.bar is not None and self.row is None and tag in ("a", "span") and "data-nav" in attrs:
            self.item = {"role": attrs["data-nav"], "href": attrs.get("href") if tag == "a" else None,
                         "text": ""}
            self.bar.append(self.item)
        elif tag == "p" and attrs.get("class") == "referrers":
            self.referrers, self.in_referrers = [], True
        elif self.referrers is not None and self.referrer is None and tag == "a":
            self.referrer = [attrs.get("href"), ""]
        if tag == "div" and attrs.get("class") == "row":
            line = attrs.get("data-line")
            self.row = {"line": int(line) if line else None, "cells": []}
            self.rows[int(attrs["data-row"])] = self.row
        elif self.row is not None and tag in ("span", "a"):
            self.element = {"tag": tag, "class": attrs.get("class", ""),
                            "href": attrs.get("href"), "title": attrs.get("title")}
        elif tag == "tr":
            self.entry = {"number": "", "href": None, "text": "", "cell": 0}
        elif self.entry is not None and tag == "td":
            self.entry["cell"] += 1
        elif self.entry is not None and tag == "a":
            self.entry["href"] = attrs.get("href")
        elif tag == "h1":
            self.heading = True
        elif tag == "meta" and "charset" in attrs:
            self.charset = attrs["charset"]

    def handle_endtag(self, tag):
        if tag in ("div", "nav") and self.stack:
            self.stack.pop()
        if tag == "p":
            self.in_referrers = False
        if tag in ("a", "span") and self.item is not None:
            self.item = None
        elif tag == "a" and self.referrer is not None:
            self.referrers.append(tuple(self.referrer))
            self.referrer = None
        if tag == "div" and self.row is not None and self.element is None:
            self.row = None
        elif tag in ("span", "a") and self.element is not None:
            self.element = None
        elif tag == "tr" and self.entry is not None:
            self.index.append(self.entry)
            self.entry = None
        elif tag == "h1":
            self.heading = None

    def handle_data(self, data):
        if self.item is not None:
            self.item["text"] += data
        if self.referrer is not None:
            self.referrer[1] += data
        if self.in_referrers:
            self.referrers_text += data
        if self.row is not None:
            element = self.element or {"tag": None, "class": "", "href": None, "title": None}
            self.row["cells"] += [dict(element, char=c) for c in data]
        elif self.entry is not None:
            self.entry["number" if self.entry["cell"] == 1 else "text"] += data
        elif self.heading:
            self.h1 += data


def browser_command():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def render(browser, page, profile):
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--dump-dom", "file://" + os.path.abspath(page)]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to run as root inside its sandbox
    parser = PageParser()
    parser.feed(run(args))
    return parser


def screenshot(browser, page, profile, picture):
    """The page as headless Chromium draws it: (width, height, rows of (r, g, b))."""
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--hide-scrollbars", "--window-size=1000,800", f"--user-data-dir={profile}",
            f"--screenshot={picture}", "file://" + os.path.abspath(page)]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    subprocess.run(args, capture_output=True, timeout=120)
    if not os.path.exists(picture):
        sys.exit(f"no screenshot of {page}")
    return read_png(picture)


def read_png(path):
    """A PNG of 8-bit RGB or RGBA, not interlaced, as Chromium writes its screenshots."""
    data = open(path, "rb").read()
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks.setdefault(kind, []).append(data[position + 8:position + 8 + length])
        position += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: a PNG this test cannot read (depth {depth}, colour {colour})")
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows


BLUE, GREY = (0x00, 0x00, 0xAA), (0xAA, 0xAA, 0xAA)


def is_ink(pixel):
    """A pixel nearer to the frame's grey than to the screen's blue."""
    return sum((a - b) ** 2 for a, b in zip(pixel, GREY)) < sum((a - b) ** 2 for a, b in zip(pixel, BLUE))


def check_screenshot(name, picture, text_rows):
    width, height, pixels = picture
    # The screen: the pixel rows and columns mostly blue (the bar's links are blue too).
    in_row = [sum(1 for x in range(width) if pixels[y][x] == BLUE) for y in range(height)]
    in_column = [sum(1 for y in range(height) if pixels[y][x] == BLUE) for x in range(width)]
    if not check(max(in_row) > 0, f"{name}: the screenshot shows no screen"):
        return
    rows_of_screen = [y for y in range(height) if in_row[y] > max(in_row) // 2]
    columns_of_screen = [x for x in range(width) if in_column[x] > max(in_column) // 2]
    top, bottom = rows_of_screen[0], rows_of_screen[-1]
    left, right = columns_of_screen[0], columns_of_screen[-1]
    rows = text_rows + 3
    row_height = (bottom - top + 1) / rows
    cell = (right - left + 1) / 80
    # From the middle of the top line to the middle of the bottom line the frame's vertical
    # lines are ink in every pixel row: nothing of the blue shows between two rows.
    needed = int((rows - 1.5) * row_height)
    for side, first in (("left", left), ("right", int(right - cell))):
        longest = 0
        for x in range(int(first), int(first + cell) + 1):
            run = 0
            for y in range(top, bottom + 1):
                run = run + 1 if is_ink(pixels[y][x]) else 0
                longest = max(longest, run)
        check(longest >= needed, f"{name}: the {side} frame line is broken: its longest unbroken "
              f"run is {longest} pixels, the frame is {needed} high ({rows} rows of {row_height:.1f})")
    # The bar stands right above the screen in the bar's grey, as wide as the screen.
    y = top - 3
    grey = sum(1 for x in range(left, right + 1) if y >= 0 and pixels[y][x] == GREY)
    check(grey >= (right - left + 1) // 2, f"{name}: no navigation bar above the screen "
          f"({grey} grey pixels of {right - left + 1} in the pixel row above it)")


def row_text(row):
    return "".join(cell["char"] for cell in row["cells"])


def centred_title(title):
    """The title line as the reader draws it in columns 2 to 79."""
    start = max(1, (77 - len(title)) // 2)
    return (" " * (start - 1) + title).ljust(78)


# --- The checks --------------------------------------------------------------------------------


def check_page(number, page, subsection, database, pages):
    where = f"page {number}"
    lines = subsection["lines"]
    text_rows = max(PAGE_HEIGHT, len(lines))
    check(sorted(page.rows) == list(range(1, text_rows + 4)),
          f"{where}: rows {sorted(page.rows)}, expected 1 to {text_rows + 3}")
    for r, row in page.rows.items():
        check(len(row["cells"]) == 80, f"{where}: row {r} has {len(row['cells'])} cells")
    if failures:
        return

    top = row_text(page.rows[1])
    field = " " + database["title"] + " "
    check(top[0] == "╒" and top[79] == "╕" and top[3:3 + len(field)] == field,
          f"{where}: top frame line {top!r}")
    check(all(c["class"] == FRAME_TITLE for c in page.rows[1]["cells"][3:3 + len(field)]),
          f"{where}: the database title is not in {FRAME_TITLE}")

    title_row = page.rows[2]
    check(row_text(title_row) == "│" + centred_title(subsection["title"]) + "│",
          f"{where}: title line {row_text(title_row)!r}")
    check(all(c["class"] == TITLE_LINE for c in title_row["cells"][1:79]),
          f"{where}: the title line is not in {TITLE_LINE}")

    # No key hints and no scroll mark: a browser has neither those keys nor a screen to scroll.
    bottom = row_text(page.rows[text_rows + 3])
    check(bottom == "╘" + "═" * 78 + "╛", f"{where}: bottom frame line {bottom!r}")
    check(all(c["class"] == FRAME for c in page.rows[text_rows + 3]["cells"]),
          f"{where}: the bottom frame line has a cell other than {FRAME}")
    screen = "".join(row_text(row) for row in page.rows.values())
    check(not any(hint in screen for hint in KEY_HINTS if hint not in "\n".join(lines)),
          f"{where}: the screen shows a key hint")

    check_bar(where, number, page, database)
    check_referrers(where, number, page, database)

    covered = set()
    for ref in subsection["references"]:
        row = page.rows[2 + ref["line"]]
        cells = row["cells"][ref["column"]:ref["column"] + ref["length"]]
        covered |= {(ref["line"], ref["column"] + k) for k in range(ref["length"])}
        label = f"{where}: reference {ref['chain']!r} to {ref['target']}"
        check("".join(c["char"] for c in cells) == ref["chain"], f"{label}: covers the wrong text")
        check(all(c["class"] == LINK for c in cells), f"{label}: not in {LINK}")
        target = database["subsections"].get(ref["target"])
        if target is not None and target["text"]:
            name = f"{ref['target']}.html"
            if check(all(c["tag"] == "a" and c["href"] == name for c in cells),
                     f"{label}: not a link to {name}: {[c['href'] for c in cells]}"):
                check(name in pages, f"{label}: {name} was not written")
                if name in pages:
                    shown = row_text(pages[name].rows[2])[1:79]
                    check(shown == centred_title(target["title"]),
                          f"{label}: {name} shows the title {shown.strip()!r}")
        else:
            check(all(c["tag"] == "span" and NO_INFORMATION in (c["title"] or "").lower()
                      for c in cells), f"{label}: not shown as a reference without information")

    for k in range(1, text_rows + 1):
        row = page.rows[2 + k]
        check(row["line"] == k, f"{where}: row {2 + k} is marked as line {row['line']}")
        expected = lines[k - 1] if k <= len(lines) else " " * 78
        shown = row_text(row)
        check(shown == "│" + expected + "│", f"{where}: line {k} is {shown!r}, expected {expected!r}")
        for c, cell in enumerate(row["cells"][1:79], start=1):
            if (k, c) not in covered:
                check(cell["class"] == TEXT and cell["tag"] != "a",
                      f"{where}: line {k} column {c} is {cell['class']} {cell['tag']}")


def with_page(database):
    return sorted(n for n, s in database["subsections"].items() if s["text"])


def check_bar(where, number, page, database):
    """The bar: main menu, index, the pages before and after; in the screen's font, which the
    element around both the bar and the screen sets."""
    if not check(page.bar is not None, f"{where}: no navigation bar"):
        return
    check(page.bar_parents == page.screen_parents and "page" in page.bar_parents,
          f"{where}: the bar ({page.bar_parents}) is not in the screen's page "
          f"({page.screen_parents})")
    items = {item["role"]: item for item in page.bar}
    numbers = with_page(database)
    before = [n for n in numbers if n < number]
    after = [n for n in numbers if n > number]
    expected = {
        "main": (None if number == 1 else "1.html", "Главное меню"),
        "index": ("index.html", "Оглавление"),
        "previous": (f"{before[-1]}.html" if before else None,
                     "◄ " + database["subsections"][before[-1]]["title"] if before else "◄"),
        "next": (f"{after[0]}.html" if after else None,
                 database["subsections"][after[0]]["title"] + " ►" if after else "►"),
    }
    check(sorted(items) == sorted(expected), f"{where}: the bar has {sorted(items)}")
    for role, (href, text) in expected.items():
        item = items.get(role)
        if item is not None:
            check(item["href"] == href and item["text"] == text,
                  f"{where}: the bar's {role} is {item}, expected {href} {text!r}")


def check_referrers(where, number, page, database):
    """Under the screen: every page with a reference to this one, in number order, as links."""
    expected = [n for n in with_page(database)
                if any(r["target"] == number for r in database["subsections"][n]["references"])]
    if not expected:
        check(page.referrers is None, f"{where}: lists referrers {page.referrers}, there are none")
        return
    if not check(page.referrers is not None, f"{where}: no list of the pages that refer to it"):
        return
    check(page.referrers_text.startswith("Ссылки на этот раздел: "),
          f"{where}: the referrers read {page.referrers_text!r}")
    check(page.referrers == [(f"{n}.html", database["subsections"][n]["title"]) for n in expected],
          f"{where}: referrers {page.referrers}, expected {expected}")


def source_lines(fixture):
    """Each subsection's title and its plain lines (no references), as written in the source."""
    sections = []
    for line in open(fixture, encoding="utf-8").read().splitlines():
        if m := re.match(r"@section [^:]*: (.*)", line):
            sections.append((m[1], []))
        elif line.startswith("@empty"):
            sections.append((None, []))
        elif sections and not line.startswith(("#", "@")) and "[" not in line and line.strip():
            sections[-1][1].append(line.strip())
    return sections


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ovrin_db, fixture = sys.argv[1:]
    browser = browser_command()
    if browser is None:
        print("SKIP: chromium is not installed (apt-get install chromium)")
        return SKIP

    with tempfile.TemporaryDirectory() as work:
        database_file = os.path.join(work, "fixture.db")
        out = os.path.join(work, "pages")
        run([ovrin_db, "build", fixture, "-o", database_file])
        run([ovrin_db, "export-html", database_file, "-o", out])
        database = parse_dump(run([ovrin_db, "dump", database_file]))
        subsections = database["subsections"]
        with_text = sorted(n for n, s in subsections.items() if s["text"])
        check(len(subsections) == database["count"], "dump and directory disagree")

        written = sorted(name for name in os.listdir(out) if name.endswith(".html"))
        expected = sorted([f"{n}.html" for n in with_text] + ["index.html"])
        check(written == expected, f"pages written {written}, expected {expected}")

        pages = {}
        profile = os.path.join(work, "profile")
        for name in written:
            pages[name] = render(browser, os.path.join(out, name), profile)
            # Chromium guesses UTF-8 for local files; other browsers and servers need the word.
            check((pages[name].charset or "").lower() == "utf-8",
                  f"{name}: charset {pages[name].charset}")
        for number in with_text:
            name = f"{number}.html"
            if name in pages:
                check_page(number, pages[name], subsections[number], database, pages)
                picture = screenshot(browser, os.path.join(out, name), profile,
                                     os.path.join(work, f"{number}.png"))
                check_screenshot(name, picture, max(PAGE_HEIGHT, len(subsections[number]["lines"])))

        # The source's own Cyrillic, not only the dump's, must reach the browser.
        by_title = {subsections[n]["title"]: pages.get(f"{n}.html") for n in with_text}
        for title, plain in source_lines(fixture):
            if title is None:
                continue
            page = by_title.get(title)
            if not check(page is not None, f"no page shows the title {title!r}"):
                continue
            shown = "\n".join(row_text(row) for row in page.rows.values())
            for text in plain:
                check(text in shown, f"the page of {title!r} lacks {text!r}")

        index = pages.get("index.html")
        if check(index is not None, "no index"):
            check(index.h1.strip() == database["title"], f"index heading {index.h1!r}")
            bar = {item["role"]: item["href"] for item in index.bar or []}
            check(bar.get("main") == "1.html", f"the index's bar: {index.bar}")
            listed = set()
            for entry in index.index:
                numbers = [int(x) for x in entry["number"].split("–")]
                span = range(numbers[0], numbers[-1] + 1)
                listed |= set(span)
                for n in span:
                    s = subsections.get(n)
                    if not check(s is not None, f"index lists subsection {n}, which is not there"):
                        continue
                    if s["text"]:
                        check(entry["href"] == f"{n}.html" and entry["text"].strip() == s["title"],
                              f"index entry {n}: {entry}")
                    else:
                        check(entry["href"] is None, f"index links subsection {n}, without text")
            check(listed == set(subsections), f"index lists {sorted(listed)}")
            numbers = [int(e["number"].split("–")[0]) for e in index.index]
            check(numbers == sorted(numbers) and numbers[:1] == [1], f"index order {numbers}")

        css = open(os.path.join(out, "ovrin.css"), encoding="utf-8").read()
        for attribute in (ATTRIBUTES[name] for name in PAGE_ATTRIBUTES):
            name, colour, background = "a%02X" % attribute, VGA[attribute & 15], VGA[attribute >> 4 & 7]
            check(re.search(rf"\.{name} {{ color: {colour}; background-color: {background}; }}",
                            css), f"ovrin.css: .{name} is not {colour} on {background}")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"ok: {len(with_text)} pages and the index checked in {browser}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

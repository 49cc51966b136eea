#!/usr/bin/env python3
"""The real reader in real terminal emulators, headless under Xvfb and driven by xdotool with the
X server's own key and button events, so that each emulator encodes them itself: xterm under
TERM=xterm (eight colours, SGR mouse reports) and TERM=xterm-256color, and rxvt-unicode (Meta sent
as ESC, normal mouse reports). In each:

- the main menu in the reader's colours (sampled from a screenshot at known cells);
- Down, ENTER and F2 save the subsection chosen; Alt/F7 opens the text search, a word typed in
  Cyrillic finds its subsection, and F2 saves that one;
- a click on a reference follows it; a click on "F10 - выход" ends the reader with status 7, and
  the next command in the same terminal reads nothing stray;
- a window one row short shows the size notice legibly, and F10 ends the reader.

What happened is read from the exit status and the files the scenario writes (vatrek.txt from
F2, and what the next command read), and from the screenshots.

usage: emulators_test.py OVRIN OVRIN_DB FIXTURE.ovh
Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or the emulators are missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
FONT = "DejaVu Sans Mono"
COLUMNS, ROWS = 80, 25

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def cp866(text):
    return text.encode("cp866")


class Display:
    """A headless X server of its own."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(read_end, 16)
            if not part:
                raise RuntimeError("Xvfb did not start")
            number += part
        os.close(read_end)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              timeout=60).stdout

    def close(self):
        self.server.terminate()
        self.server.wait()


class Emulator:
    """One emulator window running the scenario's command in a directory of its own."""

    def __init__(self, display, kind, term, directory, rows=ROWS):
        self.display = display
        self.directory = directory
        self.title = "ovrin-emulator-test-%d" % time.monotonic_ns()
        # The reader, then its status and what the next command reads from the terminal.
        script = ("cd '%s' && ./ovrin; echo $? > status; IFS= read -r -t 1 -n 200 line; "
                  "printf '%%s' \"$line\" > leftover; touch done; sleep 30" % directory)
        geometry = "%dx%d+0+0" % (COLUMNS, rows)
        if kind == "xterm":
            command = ["xterm", "-b", "0", "-fa", FONT, "-fs", "10", "-geometry", geometry,
                       "-title", self.title, "-tn", term, "-e", "bash", "-c", script]
        else:
            command = ["urxvt", "-b", "0", "-fn", "xft:%s:pixelsize=13" % FONT, "-geometry",
                       geometry, "-title", self.title, "-tn", term, "-e", "bash", "-c", script]
        env = dict(display.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for name in ("TMUX", "STY"):
            env.pop(name, None)
        # A loaded machine can take long to map the window; an emulator that ends before
        # mapping it (seen once in many runs of urxvt) is started again, once.
        self.window = None
        for attempt in range(2):
            self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 60
            while self.window is None and time.monotonic() < deadline:
                found = display.run("xdotool", "search", "--name", self.title).split()
                if found:
                    self.window = found[0]
                elif self.process.poll() is not None:
                    break
                else:
                    time.sleep(0.1)
            if self.window is not None:
                break
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
                break
        if self.window is None:
            raise RuntimeError("the %s window did not come (status %s)" %
                               (kind, self.process.returncode))
        self.rows = rows
        self.measure()
        # Without a window manager the keyboard goes to the window under the pointer.
        self.display.run("xdotool", "mousemove", "--window", self.window, "5", "5")

    def measure(self):
        """The size of a cell from the window's size now: on a loaded machine the window may be
        mapped before the emulator has given it its final size, which a measure taken once at
        the start would keep."""
        geometry = self.display.run("xdotool", "getwindowgeometry", self.window)
        width, height = geometry.split("Geometry:")[1].split()[0].split("x")
        self.cell_width = int(width) / COLUMNS
        self.cell_height = int(height) / self.rows

    def key(self, *keys):
        for key in keys:
            self.display.run("xdotool", "key", "--delay", "0", key)
            time.sleep(0.25)

    def type(self, text):
        self.display.run("xdotool", "type", "--delay", "60", text)
        time.sleep(0.3)

    def click(self, row, column):
        self.measure()
        x = int((column - 0.5) * self.cell_width)
        y = int((row - 0.5) * self.cell_height)
        self.display.run("xdotool", "mousemove", "--window", self.window, str(x), str(y),
                         "click", "1")
        time.sleep(0.4)

    def histogram(self, left, top, width, height):
        """The pixel colours of a part of the window, (r, g, b) to their count, from a
        screenshot."""
        shot = subprocess.run(["import", "-window", self.window, "png:-"], env=self.display.env,
                              capture_output=True, timeout=60).stdout
        text = subprocess.run(
            ["convert", "png:-", "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage",
             "-format", "%c", "histogram:info:-"], input=shot, capture_output=True,
            timeout=60).stdout.decode()
        colours = {}
        for line in text.splitlines():
            if ":" not in line or "#" not in line:
                continue
            count = int(line.split(":")[0].strip())
            digits = line[line.index("#") + 1:].split()[0]
            step = len(digits) // 3  # two hex digits a channel, or four
            colour = tuple(int(digits[k * step:k * step + 2], 16) for k in range(3))
            colours[colour] = colours.get(colour, 0) + count
        return colours

    def colours_in(self, row, first_column, last_column):
        """The distinct colours of the cells of one row."""
        self.measure()
        return set(self.histogram(int((first_column - 1) * self.cell_width),
                                  int((row - 1) * self.cell_height),
                                  int((last_column - first_column + 1) * self.cell_width),
                                  int(self.cell_height)))

    def background_of(self, row, column):
        """The colour most of a cell is painted in, (r, g, b)."""
        self.measure()
        colours = self.histogram(int((column - 1) * self.cell_width),
                                 int((row - 1) * self.cell_height), int(self.cell_width),
                                 int(self.cell_height))
        return max(colours, key=colours.get) if colours else (0, 0, 0)

    def wait_for_file(self, name, timeout=15):
        path = os.path.join(self.directory, name)
        for _ in range(int(timeout * 10)):
            if os.path.exists(path):
                return True
            time.sleep(0.1)
        return False

    def read(self, name):
        path = os.path.join(self.directory, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as file:
            return file.read()

    def close(self):
        self.process.terminate()
        self.process.wait()


def install(directory, reader, tool, fixture):
    os.makedirs(directory)
    shutil.copy(reader, os.path.join(directory, "ovrin"))
    subprocess.run([tool, "build", fixture, "-o", os.path.join(directory, "zor.#h#")], check=True)


def wait_until(condition, timeout=20):
    """Until condition() holds, at most timeout seconds; whether it does. Every key waits for
    the screen it leads to, so that a busy machine cannot run two keys into one burst."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def is_grey(colour):
    red, green, blue = colour
    return red > 120 and abs(red - green) < 40 and abs(red - blue) < 40


def wait_selected(emulator, row, timeout=20):
    """Until the reference selected on the main menu is the one on row (grey at column 8)."""
    return wait_until(lambda: is_grey(emulator.background_of(row, 8)), timeout)


def wait_saved(emulator, blocks):
    """Until vatrek.txt holds that many subsections (each ends with a form feed)."""
    return wait_until(lambda: (emulator.read("vatrek.txt") or b"").count(b"\x0c") >= blocks)


def how_it_stands(emulator):
    """Whether the reader still runs, for a message: a start too slow or a start that failed."""
    status = emulator.read("status")
    if status is not None:
        return "the reader ended, status %r" % status
    # What the window shows instead, kept for a look: OVRIN_EMULATOR_SHOTS names a directory.
    shots = os.environ.get("OVRIN_EMULATOR_SHOTS")
    if shots:
        shot = subprocess.run(["import", "-window", emulator.window, "png:-"],
                              env=emulator.display.env, capture_output=True, timeout=60).stdout
        with open(os.path.join(shots, os.path.basename(emulator.directory) + ".png"), "wb") as f:
            f.write(shot)
    return "the reader still runs; row 4, column 8 is %r" % (emulator.background_of(4, 8),)


def wait_started(emulator):
    """Until the main menu shows, its first reference selected: up to a minute, as for the
    window, since on a loaded machine the emulator, the reader's opening screen and each
    screenshot all take their time."""
    return wait_selected(emulator, 4, timeout=60)


def ended_with_status_7(emulator, where):
    """Whether the reader has ended, as F10 ends it."""
    if not check(emulator.wait_for_file("done"), "%s: the reader did not end" % where):
        return False
    return check(emulator.read("status") == b"7\n",
                 "%s: exit status %r, not 7" % (where, emulator.read("status")))


def keys_scenario(emulator, where):
    if not wait_started(emulator):
        check(False, "%s: the main menu did not show (%s)" % (where, how_it_stands(emulator)))
        return
    # The text area is blue, the selected reference ("Первый раздел") grey.
    red, green, blue = emulator.background_of(10, 40)
    check(blue > 100 and red < 80 and green < 80,
          "%s: the text area is %s, not blue" % (where, emulator.background_of(10, 40)))
    emulator.key("Down")
    check(wait_selected(emulator, 5), "%s: Down did not select the second reference" % where)
    emulator.key("Return")
    emulator.key("F2")
    check(wait_saved(emulator, 1), "%s: F2 saved nothing" % where)
    emulator.key("Escape")
    check(wait_selected(emulator, 5), "%s: ESC did not come back to the menu" % where)
    emulator.key("alt+F7")
    # The text search's box: its field, light grey, on row 9.
    check(wait_until(lambda: is_grey(emulator.background_of(9, 10))),
          "%s: Alt/F7 opened no box" % where)
    emulator.type("первого")
    emulator.key("Return")
    time.sleep(0.5)
    emulator.key("F2")
    check(wait_saved(emulator, 2), "%s: F2 after the search saved nothing" % where)
    emulator.key("F10")
    if not ended_with_status_7(emulator, where):
        return
    saved = emulator.read("vatrek.txt") or b""
    blocks = saved.split(b"\x0c")
    check(len(blocks) >= 2 and cp866("Длинный раздел") in blocks[0],
          "%s: F2 after Down and ENTER saved %r" % (where, saved[:200]))
    check(len(blocks) >= 3 and cp866("Первый раздел") in blocks[1],
          "%s: Alt/F7 with \"первого\" and F2 saved %r" % (where, blocks[1:2]))


def mouse_scenario(emulator, where):
    if not wait_started(emulator):
        check(False, "%s: the main menu did not show (%s)" % (where, how_it_stands(emulator)))
        return
    emulator.click(5, 8)  # "Длинный раздел"
    check(wait_until(lambda: not is_grey(emulator.background_of(4, 8))),
          "%s: the click on a reference went nowhere" % where)
    emulator.key("F2")
    check(wait_saved(emulator, 1), "%s: F2 saved nothing" % where)
    emulator.click(25, 73)  # "F10 - выход"
    if not ended_with_status_7(emulator, where):
        return
    check(emulator.read("leftover") == b"",
          "%s: the next command read %r" % (where, emulator.read("leftover")))
    saved = emulator.read("vatrek.txt") or b""
    check(cp866("Длинный раздел") in saved,
          "%s: F2 after the click saved %r" % (where, saved[:200]))


def notice_scenario(emulator, where):
    legible = False
    for _ in range(50):
        time.sleep(0.2)
        if len(emulator.colours_in(1, 1, 40)) >= 2:
            legible = True
            break
    check(legible, "%s: the size notice's first row is one colour, %s" %
          (where, emulator.colours_in(1, 1, 40)))
    emulator.key("F10")
    ended_with_status_7(emulator, where)


# Each scenario in a window of its own, named and sized: the last is one row short.
SCENARIOS = ((keys_scenario, "keys", ROWS), (mouse_scenario, "mouse", ROWS),
             (notice_scenario, "80x24", ROWS - 1))


def run_scenario(scenario, name, rows, display, kind, term, root, reader, tool, fixture):
    directory = os.path.join(root, "%s-%s-%s" % (kind, term, name))
    install(directory, reader, tool, fixture)
    emulator = Emulator(display, kind, term, directory, rows)
    try:
        scenario(emulator, "%s (%s), %s" % (kind, term, name))
    finally:
        emulator.close()


def main():
    if len(sys.argv) != 4:
        print("usage: emulators_test.py OVRIN OVRIN_DB FIXTURE.ovh", file=sys.stderr)
        return 2
    reader, tool, fixture = sys.argv[1:]
    needed = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick",
              "convert": "imagemagick", "xterm": "xterm"}
    for program, package in needed.items():
        if shutil.which(program) is None:
            print("SKIP: %s is not installed (apt-get install %s)" % (program, package))
            return SKIP
    emulators = [("xterm", "xterm"), ("xterm", "xterm-256color")]
    if shutil.which("urxvt") is not None:
        emulators.append(("urxvt", "rxvt-unicode-256color"))
    else:
        print("rxvt-unicode is not installed (apt-get install rxvt-unicode): not tried")
    display = Display()
    root = tempfile.mkdtemp(prefix="ovrin-emulators-")
    try:
        for kind, term in emulators:
            for scenario, name, rows in SCENARIOS:
                run_scenario(scenario, name, rows, display, kind, term, root, reader, tool,
                             fixture)
    finally:
        display.close()
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("ok: %s" % ", ".join("%s (%s)" % e for e in emulators))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The terminal half of the benchmarks: build/ovrin and less side by side in tmux at 80x25.

Start to first full frame, terminal bytes per key, CPU per key, idle CPU and peak memory, all
measured on one private tmux server. Writes the figures as JSON for bench/report.py.

    terminal.py --build BUILD_DIR --out FILE [--runs N]

BUILD_DIR holds ovrin, zor.#h# (the sample) and ovrin-bench-db. Every program starts in its pane
behind a FIFO, so that the clock starts when the harness lets it go; a pane's output reaches
stamp.py through pipe-pane, which stamps each chunk with the monotonic clock.
"""
import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import bound as lower_bound

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = os.path.join(HERE, "stamp.py")
COLUMNS, ROWS = 80, 25
QUIET = 0.3  # seconds without output that end a burst
FIRST_FRAME_QUIET = 0.5


def now():
    return time.monotonic_ns()


class Tmux:
    """A tmux server of our own on a socket in the work directory."""

    def __init__(self, work):
        self.work = work
        self.socket = os.path.join(work, "tmux.socket")
        self.config = os.path.join(work, "tmux.conf")
        with open(self.config, "w") as config:
            config.write(
                "set -g status off\n"
                "set -s escape-time 0\n"
                "set -g remain-on-exit on\n"
                'set -g remain-on-exit-format ""\n'
                "set -g history-limit 100\n"
                "set -g default-shell /bin/sh\n"
                'set -g default-terminal "tmux-256color"\n'
            )
        # The server's global environment is the one it starts with.
        self.environment = {
            k: v
            for k, v in os.environ.items()
            if not k.startswith("LESS") and k not in ("TMUX", "TMUX_PANE", "LC_ALL", "LANGUAGE")
        }
        # The reader's state file in the run's own directory: read and written as ever, never the
        # user's.
        self.environment.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", LESSHISTFILE="-",
                                XDG_STATE_HOME=os.path.join(work, "state"))
        self.sessions = 0
        self.lock = threading.Lock()  # sessions are numbered one at a time

    def run(self, *arguments, check=True):
        result = subprocess.run(
            ["tmux", "-u", "-S", self.socket, "-f", self.config, *arguments],
            env=self.environment,
            capture_output=True,
            text=True,
        )
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(arguments)}: {result.stderr.strip()}")
        return result.stdout

    def kill_server(self):
        self.run("kill-server", check=False)


class Pane:
    """One program in its own session, held behind a FIFO until go()."""

    def __init__(self, tmux, argv, cwd):
        with tmux.lock:
            tmux.sessions += 1
            number = tmux.sessions
        self.tmux = tmux
        self.name = f"b{number}"
        self.target = f"={self.name}:0.0"
        self.prefix = os.path.join(tmux.work, self.name)
        self.fifo = self.prefix + ".fifo"
        os.mkfifo(self.fifo)
        command = f"read _ < {shlex.quote(self.fifo)}; exec {shlex.join(argv)}"
        tmux.run("new-session", "-d", "-s", self.name, "-x", str(COLUMNS), "-y", str(ROWS),
                 "-c", cwd, command)
        tmux.run("pipe-pane", "-o", "-t", self.target,
                 f"exec {shlex.join([sys.executable, STAMP, self.prefix])}")
        deadline = time.monotonic() + 10
        while not os.path.exists(self.prefix + ".ready"):
            if time.monotonic() > deadline:
                raise RuntimeError("the pane's output recorder did not start")
            time.sleep(0.005)
        self.pid = int(tmux.run("display-message", "-p", "-t", self.target, "#{pane_pid}"))
        self.started = None

    def go(self):
        with open(self.fifo, "w") as fifo:
            self.started = now()
            fifo.write("\n")

    def chunks(self):
        try:
            with open(self.prefix + ".times") as times:
                return [tuple(map(int, line.split())) for line in times if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def total_bytes(self):
        chunks = self.chunks()
        return chunks[-1][1] if chunks else 0

    def wait_quiet(self, since, quiet=QUIET, silence=1.0, timeout=30.0):
        """Waits until output that began after `since` (a byte count) has been quiet for `quiet`
        seconds; if none comes within `silence` seconds, returns at once. Returns the time of the
        burst's last chunk (or None) and the bytes written since."""
        begun = now()
        while True:
            chunks = self.chunks()
            fresh = [c for c in chunks if c[1] > since]
            t = now()
            if fresh:
                if t - fresh[-1][0] >= quiet * 1e9:
                    return fresh[-1][0], fresh[-1][1] - since
            elif t - begun >= silence * 1e9:
                return None, 0
            if t - begun >= timeout * 1e9:
                raise RuntimeError(f"output of {self.name} did not go quiet")
            time.sleep(0.01)

    def send(self, *keys):
        self.tmux.run("send-keys", "-t", self.target, *keys)

    def capture(self, colours=False):
        return self.tmux.run("capture-pane", "-p", "-N", *(["-e"] if colours else []),
                             "-t", self.target)

    def alive(self):
        dead = self.tmux.run("display-message", "-p", "-t", self.target, "#{pane_dead}")
        return dead.strip() == "0"

    def cpu_ns(self):
        """CPU time of the program so far: the scheduler's run time, in nanoseconds."""
        with open(f"/proc/{self.pid}/schedstat") as stat:
            return int(stat.read().split()[0])

    def write_calls(self):
        """The write system calls of the program so far."""
        with open(f"/proc/{self.pid}/io") as io:
            for line in io:
                if line.startswith("syscw:"):
                    return int(line.split()[1])
        raise RuntimeError("no syscw")

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmHWM")

    def wait_cpu_settled(self, window=0.3, busy=0.01, timeout=60.0):
        """Waits until the program uses less than `busy` of a CPU over `window` seconds (it may
        poll for keys while it waits); returns its CPU time."""
        begun = time.monotonic()
        last = self.cpu_ns()
        while True:
            time.sleep(window)
            current = self.cpu_ns()
            if current - last < busy * window * 1e9:
                return current
            if time.monotonic() - begun > timeout:
                raise RuntimeError("the program did not settle")
            last = current

    def kill(self):
        self.tmux.run("kill-session", "-t", self.target, check=False)
        for suffix in (".fifo",):
            try:
                os.unlink(self.prefix + suffix)
            except FileNotFoundError:
                pass


def start(tmux, argv, cwd):
    """A program started and its first frame awaited: (pane, seconds to the frame, bytes)."""
    pane = Pane(tmux, argv, cwd)
    pane.go()
    last, written = pane.wait_quiet(0, quiet=FIRST_FRAME_QUIET, silence=10.0)
    if last is None:
        pane.kill()
        raise RuntimeError(f"{argv[0]} wrote nothing")
    return pane, (last - pane.started) / 1e9, written


def wait_for(pane, predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        screen = pane.capture()
        if predicate(screen):
            return screen
        time.sleep(0.01)
    raise RuntimeError("the screen did not show what was expected")


def export_text(tmux, program_dir, work):
    """Subsection 1 of the database beside program_dir/ovrin as plain UTF-8 text: saved with F2
    (vatrek.txt, code page 866, CR LF) and converted."""
    out_dir = tempfile.mkdtemp(dir=work)
    pane, _, _ = start(tmux, [os.path.join(program_dir, "ovrin")], out_dir)
    pane.send("F2")
    saved = os.path.join(out_dir, "vatrek.txt")
    deadline = time.monotonic() + 10
    while not (os.path.exists(saved) and os.path.getsize(saved) > 0):
        if time.monotonic() > deadline:
            raise RuntimeError("F2 wrote no vatrek.txt")
        time.sleep(0.02)
    pane.wait_quiet(pane.total_bytes(), silence=0.5)
    pane.send("F10")
    time.sleep(0.2)
    pane.kill()
    with open(saved, "rb") as f:
        text = f.read().decode("cp866").replace("\r\n", "\n")
    path = os.path.join(work, os.path.basename(program_dir) + ".txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def first_frames(tmux, programs, cwd, runs):
    """Start to first full frame, `runs` times for each of `programs` ({name: (argv, expected
    text)}), the programs taking turns run by run (ovrin, less, ovrin, less, ...) so that the
    load of the machine weighs alike on each: for every program the times, the bytes of the
    frame, whether every run ended on the same screen and that screen shows the expected text,
    and the peak memory (median over the runs: how many pages of the shared libraries a process
    faults in varies from run to run)."""
    times = {name: [] for name in programs}
    sizes = {name: [] for name in programs}
    screens = {name: set() for name in programs}
    peaks = {name: [] for name in programs}
    writes = {name: [] for name in programs}
    for _ in range(runs):
        for name, (argv, _expected) in programs.items():
            pane, seconds, written = start(tmux, argv, cwd)
            screens[name].add(pane.capture())
            peaks[name].append(pane.peak_kib())
            writes[name].append(pane.write_calls())
            times[name].append(seconds)
            sizes[name].append(written)
            pane.kill()
    return {
        name: {
            "seconds": times[name],
            "median_seconds": statistics.median(times[name]),
            "bytes": statistics.median(sizes[name]),
            "same_screen_every_run": len(screens[name]) == 1,
            "expected_text_shown": all(expected in screen for screen in screens[name]),
            "peak_kib": statistics.median(peaks[name]),
            "peak_kib_each": peaks[name],
            "write_calls": statistics.median(writes[name]),
        }
        for name, (_argv, expected) in programs.items()
    }


def key_bytes(pane, *keys, colours=False):
    """Bytes the program writes in answer to keys, and the screens before and after."""
    before = pane.capture(colours)
    since = pane.total_bytes()
    pane.send(*keys)
    _, written = pane.wait_quiet(since)
    return written, before, pane.capture(colours)


def rows(screen):
    return screen.split("\n")


def scrolled_by_one(before, after):
    """Whether the text moved up one row: some run of rows 4.. of before now stands one higher."""
    b, a = rows(before), rows(after)
    return b != a and any(b[r + 1] == a[r] and b[r + 2] == a[r + 1] and b[r].strip()
                          for r in range(2, 20))


def ovrin_keys(tmux, program_dir, cwd, options=()):
    """Bytes for a link move, a one-line scroll, a page and a followed reference."""
    result = {}
    pane, _, result["first_frame"] = start(tmux, [os.path.join(program_dir, "ovrin"), *options],
                                           cwd)
    result["right"], before, after = key_bytes(pane, "Right", colours=True)
    result["right_changed_screen"] = before != after
    # Down walks the menu, then leaves the page: the text scrolls one line per key.
    scrolls = []
    for _ in range(40):
        written, before, after = key_bytes(pane, "Down")
        if scrolled_by_one(before, after):
            scrolls.append(written)
            if len(scrolls) == 3:
                break
    if len(scrolls) < 3:
        raise RuntimeError("Down never scrolled the text")
    result["first_scroll"] = scrolls[0]
    result["down_scroll"] = scrolls[2]  # the steady state: the scroll mark no longer changes
    result["pgdn"], before, after = key_bytes(pane, "NPage")
    result["pgdn_changed_screen"] = before != after
    key_bytes(pane, "Home")
    key_bytes(pane, "Right")
    result["enter"], before, after = key_bytes(pane, "Enter")
    result["enter_changed_title"] = rows(before)[1] != rows(after)[1]
    pane.kill()
    return result


def less_keys(tmux, text, cwd):
    """Bytes for a one-line scroll, by Down and by j (which less answers without echoing the
    pending escape sequence), and a page."""
    result = {}
    pane, _, result["first_frame"] = start(tmux, ["less", text], cwd)
    for key, name in (("Down", "down_scroll"), ("j", "j_scroll")):
        scrolls = []
        for _ in range(3):
            written, before, after = key_bytes(pane, key)
            if not scrolled_by_one(before, after):
                raise RuntimeError(f"{key} did not scroll less by one line")
            scrolls.append(written)
        result[name] = scrolls[2]
    result["pgdn"], before, after = key_bytes(pane, "NPage")
    result["pgdn_changed_screen"] = before != after
    pane.kill()
    return result


TERMS = ("tmux-256color", "xterm-256color", "screen", "linux")


def cursor_state(pane):
    """Where the pane's cursor stands (row, column) and whether it shows."""
    x, y, flag = pane.tmux.run("display-message", "-p", "-t", pane.target,
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
    return (int(y), int(x)), flag == "1"


def raw_bytes(pane, upto):
    with open(pane.prefix + ".raw", "rb") as raw:
        return raw.read(upto)


class BoundSession:
    """One reader under one TERM: each key's bytes beside the lower bound of its change."""

    def __init__(self, tmux, argv, cwd, term, pricer, curses_pricer):
        self.term = term
        self.pricer = pricer
        self.curses_pricer = curses_pricer  # the bound within what ncurses can send
        self.pane = Pane(tmux, ["env", f"TERM={term}", *argv], cwd)
        self.rows = []

    def first_frame(self, name):
        pane = self.pane
        pane.go()
        _, written = pane.wait_quiet(0, quiet=FIRST_FRAME_QUIET, silence=10.0)
        if written == 0:
            raise RuntimeError(f"the reader wrote nothing under TERM={self.term}")
        after = lower_bound.parse_capture(pane.capture(colours=True))
        cursor, visible = cursor_state(pane)
        bound = self.pricer.first_frame(after, cursor, visible, mouse=True)
        curses_bound = self.curses_pricer.first_frame(after, cursor, visible, mouse=True)
        written -= lower_bound.uncounted_tail(raw_bytes(pane, written), self.pricer.caps,
                                              not visible)
        self.rows.append((name, written, bound, curses_bound))

    def key(self, name, *keys, literal=False):
        """Bytes and bound of keys, each sent and answered in turn; one row for them all."""
        pane = self.pane
        ours = bound = curses_bound = 0
        for key in keys:
            before_text = pane.capture(colours=True)
            cursor, visible = cursor_state(pane)
            since = pane.total_bytes()
            tracker = lower_bound.PenTracker()
            tracker.feed(raw_bytes(pane, since))
            if literal:
                pane.tmux.run("send-keys", "-l", "-t", pane.target, key)
            else:
                pane.send(key)
            _, written = pane.wait_quiet(since)
            after_text = pane.capture(colours=True)
            final, shown = cursor_state(pane)
            ours += written - lower_bound.uncounted_tail(raw_bytes(pane, since + written)[since:],
                                                         self.pricer.caps, not shown)
            screens = (lower_bound.parse_capture(before_text),
                       lower_bound.parse_capture(after_text))
            bound += self.pricer.bound(*screens, cursor, final, tracker.pen, visible, shown)
            curses_bound += self.curses_pricer.bound(*screens, cursor, final, tracker.pen,
                                                     visible, shown)
        self.rows.append((name, ours, bound, curses_bound))
        return after_text

    def scroll(self, name, count=3):
        """Down until the text has scrolled by one line count times; the last one counted."""
        for _ in range(60):
            before = self.pane.capture()
            rows_before = len(self.rows)
            self.key(name, "Down")
            if scrolled_by_one(before, self.pane.capture()):
                count -= 1
                if count == 0:
                    return
            del self.rows[rows_before:]
        raise RuntimeError("Down never scrolled the text")

    def close(self):
        self.pane.kill()


def pattern_letters(text, minimum=8, skip=40):
    """Eight letters of a word of at least `minimum` letters past the first `skip` lines of a
    text, for a pattern the text search finds."""
    for line in text.split("\n")[skip:]:
        for word in line.split():
            if len(word) >= minimum and word.isalpha():
                return word[:8]
    raise RuntimeError("no word long enough for a pattern")


def bound_sessions(tmux, sample_dir, viewer_dir, viewer_text, cwd):
    """Under each TERM: the first frame (sample) and the keys on the viewer database, each with
    our bytes, the lower bound and the bound within what ncurses can send.
    {term: [(key, bytes, bound, curses_bound)]}"""
    with open(viewer_text, encoding="utf-8") as f:
        text_pattern = pattern_letters(f.read())

    def session(term):
        caps = lower_bound.capabilities(term)
        pricers = (lower_bound.Pricer(caps), lower_bound.Pricer(caps, curses_way=True))
        sample = BoundSession(tmux, [os.path.join(sample_dir, "ovrin")], cwd, term, *pricers)
        sample.first_frame("first frame (sample, subsection 1)")
        rows = sample.rows
        sample.close()
        viewer = BoundSession(tmux, [os.path.join(viewer_dir, "ovrin")], cwd, term, *pricers)
        viewer.pane.go()
        viewer.pane.wait_quiet(0, quiet=FIRST_FRAME_QUIET, silence=10.0)
        screen = viewer.key("Right: link move", "Right")
        viewer.key("Down: link move within the page", "Down")
        # Line 5 of the text is a reference alone: its letters are a pattern the link search
        # finds.
        link_pattern = rows_of(viewer.pane.capture())[6].strip("│ ")[:8]
        viewer.scroll("Down: one-line scroll")
        viewer.key("PgDn", "NPage")
        viewer.key("PgUp", "PPage")
        viewer.key("End", "End")
        viewer.key("Home", "Home")
        viewer.pane.send("Right")
        viewer.pane.wait_quiet(viewer.pane.total_bytes())
        viewer.key("ENTER: following a reference", "Enter")
        viewer.key("ESC: back", "Escape")
        viewer.key("F1: help page", "F1")
        viewer.key("ESC: help left", "Escape")
        viewer.key("F7: link search box", "F7")
        viewer.key("typing 8 letters into the F7 box", *link_pattern, literal=True)
        viewer.key("ENTER: reference found", "Enter")
        viewer.key("/: text search box", "/")
        viewer.key("typing 8 letters into the / box", *text_pattern, literal=True)
        viewer.key("ENTER: text found", "Enter")
        del screen
        rows += viewer.rows
        viewer.close()
        return rows

    # Bytes do not depend on the machine's load: the terminals are measured side by side.
    with ThreadPoolExecutor(len(TERMS)) as pool:
        return dict(zip(TERMS, pool.map(session, TERMS)))


def rows_of(screen):
    return screen.split("\n")


class SyscallCounter:
    """The system calls of a process counted by perf stat on the kernel's tracepoints, from now
    to stop(): {"all": n, "write": n, "read": n, "poll": n}, or None without perf."""

    EVENTS = {"all": "raw_syscalls:sys_enter", "write": "syscalls:sys_enter_write",
              "read": "syscalls:sys_enter_read", "poll": "syscalls:sys_enter_poll",
              "ppoll": "syscalls:sys_enter_ppoll", "select": "syscalls:sys_enter_pselect6"}

    def __init__(self, pid, out):
        self.out = out
        self.process = None
        if shutil.which("perf") is None:
            return
        arguments = ["perf", "stat", "-x", ",", "-o", out, "-p", str(pid)]
        for event in self.EVENTS.values():
            arguments += ["-e", event]
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # perf attaches

    def stop(self):
        if self.process is None:
            return None
        self.process.send_signal(2)
        self.process.wait()
        counts = {}
        names = {event: name for name, event in self.EVENTS.items()}
        with open(self.out) as f:
            for line in f:
                fields = line.strip().split(",")
                if len(fields) > 2 and fields[2] in names and fields[0].isdigit():
                    counts[names[fields[2]]] = int(fields[0])
        if "all" not in counts:
            return None
        counts["poll"] = counts.get("poll", 0) + counts.pop("ppoll", 0) + counts.pop("select", 0)
        return counts


def key_sessions(tmux, programs, cwd, keys, chunk=200):
    """CPU time per key over the whole session for each of `programs` ({name: argv}), the keys
    sent in chunks a pty buffer holds, each chunk to every program in turn (ovrin, less, ovrin,
    ...), so that both sessions run through the same load of the machine."""
    panes = {name: start(tmux, argv, cwd)[0] for name, argv in programs.items()}
    cpu_before = {name: pane.wait_cpu_settled() for name, pane in panes.items()}
    counters = {name: SyscallCounter(pane.pid, pane.prefix + ".perf") for name, pane in panes.items()}
    wall = dict.fromkeys(panes, 0.0)
    for k in range(0, len(keys), chunk):
        for name, pane in panes.items():
            began = time.monotonic()
            since = pane.total_bytes()
            pane.send(*keys[k:k + chunk])
            pane.wait_quiet(since, quiet=0.05, silence=0.3)
            wall[name] += time.monotonic() - began
    results = {}
    for name, pane in panes.items():
        cpu_after = pane.wait_cpu_settled()
        calls = counters[name].stop()
        alive = pane.alive()
        peak = pane.peak_kib()
        pane.kill()
        if not alive:
            raise RuntimeError(f"{programs[name][0]} ended during the key session")
        results[name] = {
            "keys": len(keys),
            "cpu_seconds": (cpu_after - cpu_before[name]) / 1e9,
            "seconds_per_key": (cpu_after - cpu_before[name]) / 1e9 / len(keys),
            "wall_seconds": wall[name],
            "peak_kib_after": peak,
            "syscalls": calls,
        }
    return results


def idle(tmux, programs, cwd, seconds=10.0):
    """CPU time of each of `programs` ({name: argv}) waiting for a key, all waiting over the
    same `seconds`."""
    panes = {name: start(tmux, argv, cwd)[0] for name, argv in programs.items()}
    for pane in panes.values():
        pane.wait_cpu_settled()
    began = time.monotonic()
    cpu_before = {name: pane.cpu_ns() for name, pane in panes.items()}
    time.sleep(seconds)
    results = {}
    for name, pane in panes.items():
        results[name] = {"seconds": time.monotonic() - began,
                         "cpu_seconds": (pane.cpu_ns() - cpu_before[name]) / 1e9}
        pane.kill()
    return results


def message_box(tmux, program_dir, cwd):
    """CPU time while the no-information box waits: ENTER on reference 1 of the viewer
    database, which leads to a subsection without text."""
    box_text = "НЕТ ИНФОРМАЦИИ"
    pane, _, _ = start(tmux, [os.path.join(program_dir, "ovrin")], cwd)
    pane.wait_cpu_settled()
    pane.send("Enter")
    wait_for(pane, lambda screen: box_text in screen)
    shown = time.monotonic()
    cpu_before = pane.cpu_ns()
    wait_for(pane, lambda screen: box_text not in screen, timeout=15.0)
    gone = time.monotonic()
    cpu_after = pane.cpu_ns()
    pane.kill()
    return {"seconds": gone - shown, "cpu_seconds": (cpu_after - cpu_before) / 1e9}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--sample", help="the sample database (default: BUILD/zor.#h#)")
    parser.add_argument("--ovrin", help="the reader to measure (default: BUILD/ovrin)")
    parser.add_argument("--bounds-only", action="store_true",
                        help="only the bytes of each key against the lower bound")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    work = tempfile.mkdtemp(prefix="ovrin-bench-")
    tmux = Tmux(work)
    try:
        # The sample database beside the reader, and the generated viewer database beside a copy.
        sample_dir = os.path.join(work, "sample")
        viewer_dir = os.path.join(work, "viewer")
        for directory in (sample_dir, viewer_dir):
            os.mkdir(directory)
            shutil.copy2(args.ovrin or os.path.join(build, "ovrin"),
                         os.path.join(directory, "ovrin"))
        shutil.copy2(args.sample or os.path.join(build, "zor.#h#"),
                     os.path.join(sample_dir, "zor.#h#"))
        subprocess.run([os.path.join(build, "ovrin-bench-db"), "viewer",
                        os.path.join(viewer_dir, "zor.#h#")], check=True)
        keys = subprocess.run([os.path.join(build, "ovrin-bench-db"), "keys"], check=True,
                              capture_output=True, text=True).stdout.split()
        run_dir = os.path.join(work, "cwd")
        os.mkdir(run_dir)
        tmux.run("new-session", "-d", "-s", "keeper", "-x", str(COLUMNS), "-y", str(ROWS),
                 "sleep 100000")

        sample_text = export_text(tmux, sample_dir, work)
        viewer_text = export_text(tmux, viewer_dir, work)
        if args.bounds_only:
            with open(args.out, "w") as out:
                json.dump({"bounds": bound_sessions(tmux, sample_dir, viewer_dir, viewer_text,
                                                    run_dir)}, out, indent=2)
            return
        ovrin = [os.path.join(sample_dir, "ovrin")]
        # The saved text begins with the subsection's title, centred, and its first line.
        with open(sample_text, encoding="utf-8") as f:
            sample_lines = [line.strip() for line in f.read().split("\n") if line.strip()]
        results = {
            "runs": args.runs,
            "first_frame": first_frames(tmux, {
                "ovrin": (ovrin, sample_lines[0]),
                "less": (["less", sample_text], sample_lines[1]),
            }, run_dir, args.runs),
            "keys": {
                "ovrin": ovrin_keys(tmux, viewer_dir, run_dir),
                "less": less_keys(tmux, viewer_text, run_dir),
                # The terminal's own sixteen colours: shorter colour codes than the palette's.
                "ovrin_theme_colours": ovrin_keys(tmux, viewer_dir, run_dir, ["--theme-colours"]),
            },
            "session": key_sessions(tmux, {
                "ovrin": [os.path.join(viewer_dir, "ovrin")],
                "less": ["less", viewer_text],
            }, run_dir, keys),
            "bounds": bound_sessions(tmux, sample_dir, viewer_dir, viewer_text, run_dir),
            "idle": idle(tmux, {"ovrin": ovrin, "less": ["less", sample_text]}, run_dir),
            "message_box": message_box(tmux, viewer_dir, run_dir),
        }
        with open(args.out, "w") as out:
            json.dump(results, out, indent=2)
    finally:
        tmux.kill_server()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

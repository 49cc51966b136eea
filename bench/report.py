#!/usr/bin/env python3
"""Prints the benchmark table of bench/run from the figures of one run, and with --readme puts
it into the "Latest results" section of bench/README.md.

    report.py --reader READER_JSON --terminal TERMINAL_JSON [--export EXPORT_JSON]
              [--readme README]

READER_JSON is Google Benchmark's JSON output of ovrin-bench, TERMINAL_JSON that of terminal.py,
EXPORT_JSON that of export_html.py.
"""
import argparse
import datetime
import json
import os
import platform
import re
import subprocess

BEGIN = "<!-- latest results: written by bench/run --update-readme -->"
END = "<!-- end of latest results -->"


def benchmark(reader, name):
    for entry in reader["benchmarks"]:
        # A benchmark with options has them after its name ("Name/min_time:3.000/real_time").
        if entry["name"] == name or entry["name"].startswith(name + "/"):
            if entry.get("error_occurred"):
                raise SystemExit(f"{name}: {entry.get('error_message')}")
            return entry
    raise SystemExit(f"no benchmark {name} in the reader's results")


def command_output(*argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True).stdout.strip()
    except OSError:
        return "?"


def machine():
    model = "?"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    here = os.path.dirname(os.path.abspath(__file__))
    commit = command_output("git", "-C", here, "rev-parse", "--short", "HEAD")
    return {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "cpu": model,
        "nproc": command_output("nproc"),
        "kernel": platform.release(),
        "tmux": command_output("tmux", "-V"),
        "less": (command_output("less", "--version").splitlines() or ["?"])[0],
        "commit": commit,
        "load": "{:.1f} {:.1f} {:.1f}".format(*os.getloadavg()),
    }


def ratio(ours, theirs):
    if ours is None or theirs in (None, 0):
        return "—"
    return f"{ours / theirs:.2f}"


def build_rows(reader, terminal):
    keys = benchmark(reader, "CursorAndPagingKeys")
    decode = benchmark(reader, "DecodeEverySubsection")
    byte_sum = benchmark(reader, "ByteSumOfStreams")
    search = benchmark(reader, "TextSearchFindingNothing")
    worst = benchmark(reader, "TextSearchWorstCase")
    index_open = benchmark(reader, "IndexOpening")
    index_key = benchmark(reader, "IndexFiltering")
    first = terminal["first_frame"]
    ours_keys, less_keys = terminal["keys"]["ovrin"], terminal["keys"]["less"]
    session = terminal["session"]
    idle = terminal["idle"]
    box = terminal["message_box"]
    rows = []

    def row(measure, ours, theirs, unit, goal, met, digits=1):
        def show(value):
            if value is None:
                return "—"
            return f"{value:,.{digits}f} {unit}".strip()

        rows.append((measure, show(ours), show(theirs), ratio(ours, theirs), goal,
                     "—" if met is None else ("yes" if met else "**no**")))

    bounds = terminal.get("bounds")
    if bounds:
        worst_ratio = max(r[1] / r[2] for rows in bounds.values() for r in rows)
        rows.append((f"Terminal bytes, every key against its lower bound under {len(bounds)} "
                     "TERMs (the table below): the worst", "—", "—", f"{worst_ratio:.2f}",
                     "ratio ≤ 1.10", "yes" if worst_ratio <= 1.10 else "**no**"))
    o, l = first["ovrin"]["median_seconds"] * 1e3, first["less"]["median_seconds"] * 1e3
    row(f"Start to first full frame, median of {terminal['runs']} (sample, subsection 1)", o, l,
        "ms", "ratio ≤ 1.0", o <= l, 2)
    o, l = first["ovrin"].get("write_calls"), first["less"].get("write_calls")
    if o is not None:
        row("Write calls from the start to the first full frame", o, l, "", "1 for ovrin",
            o == 1, 0)
    row("Terminal bytes: first frame (sample, subsection 1)", first["ovrin"]["bytes"],
        first["less"]["bytes"], "B", "", None, 0)
    o, l = ours_keys["down_scroll"], less_keys["down_scroll"]
    row("Terminal bytes: one-line scroll, Down past the page", o, l, "B", "", None, 0)
    row("Terminal bytes: one-line scroll, less's j instead of Down", o, less_keys["j_scroll"], "B",
        "", None, 0)
    row("Terminal bytes: page, PgDn", ours_keys["pgdn"], less_keys["pgdn"], "B", "", None, 0)
    row("Terminal bytes: link move, Right", ours_keys["right"], None, "B", "", None, 0)
    theme = terminal["keys"].get("ovrin_theme_colours")
    if theme is not None:
        row("Terminal bytes: one-line scroll, Down, with --theme-colours", theme["down_scroll"],
            less_keys["down_scroll"], "B", "", None, 0)
        row("Terminal bytes: link move, Right, with --theme-colours", theme["right"], None, "B",
            "", None, 0)
    row("Terminal bytes: following a reference, ENTER", ours_keys["enter"], None, "B", "", None, 0)
    o = keys["seconds_per_key"] * 1e6
    row(f"CPU per key, in-memory platform ({int(keys['keys'])} keys)", o, None, "µs", "< 5 µs",
        o < 5, 2)
    o = session["ovrin"]["seconds_per_key"] * 1e6
    l = session["less"]["seconds_per_key"] * 1e6
    row(f"CPU per key, terminal under tmux ({session['ovrin']['keys']} keys)", o, l, "µs",
        "ratio ≤ 1.0", o <= l, 1)
    calls_o, calls_l = session["ovrin"].get("syscalls"), session["less"].get("syscalls")
    if calls_o and calls_l:
        n = session["ovrin"]["keys"]
        o, l = calls_o["all"] / n, calls_l["all"] / n
        row("System calls per key under the key flood (perf stat)", o, l, "", "ratio ≤ 1.0",
            o <= l, 2)
        for kind in ("write", "poll", "read"):
            row(f"System calls per key: {kind}", calls_o.get(kind, 0) / n,
                calls_l.get(kind, 0) / n, "", "", None, 2)
    o = decode["bytes_per_second"] / 1e6
    row(f"Decoding, {int(decode['subsections'])} subsections, "
        f"{decode['stream_bytes'] / 1e6:.1f} MB of stream", o, None, "MB/s", "≥ 300 MB/s",
        o >= 300, 0)
    row("Decoding, per subsection", decode["seconds_per_subsection"] * 1e6, None, "µs", "", None,
        2)
    o, l = decode["real_time"], byte_sum["real_time"]
    row("Decoding every subsection against a plain sum of the same stream bytes", o, l, "ms",
        "ratio ≤ 25", o <= 25 * l, 2)
    o = search["real_time"]
    row(f"Text search finding nothing, {int(search['subsections'])} subsections, "
        f"{search['stream_bytes'] / 1e6:.1f} MB of stream", o, None, "ms", "< 100 ms", o < 100, 1)
    o, l = worst["real_time"], search["real_time"]
    row('Text search, the worst case ("а а а", never whole) against finding nothing', o, l, "ms",
        "ratio ≤ 2, ≤ 30 ms", o <= 2 * l and o <= 30, 1)
    tool_check, tool_search, reader_search = (
        benchmark(reader, name) for name in ("ScaleToolCheck", "ScaleToolSearch",
                                             "ScaleReaderSearch"))
    size = f"{reader_search['file_bytes'] / 1e6:.0f} MB"
    o = reader_search["real_time"]
    row(f"Text search on the worst hostile database ({size}, 77 readings kept apart), a word "
        "only its streams' reading tells is not shown", o, None, "ms", "< 1000 ms", o < 1000, 0)
    o = tool_check["real_time"]
    row(f"ovrin-db check, the same database ({size})", o, None, "ms", "< 1000 ms", o < 1000, 0)
    o, l = tool_search["real_time"], reader_search["real_time"]
    row("ovrin-db search for the same word against the reader's text search", o, l, "ms",
        "ratio ≤ 2", o <= 2 * l, 0)
    decodes = [benchmark(reader, f"ScaleTool{name}")
               for name in ("Decompile", "ExportHtml", "Dump", "Refs")]
    size = f"{decodes[0]['file_bytes'] / 1e6:.0f} MB"
    for what, entry in zip(("decompile", "export-html", "dump -o FILE", "refs of subsection 2"),
                           decodes):
        o = entry["real_time"]
        row(f"ovrin-db {what}, the hostile database whose subsections decode longest ({size}, "
            "entries anywhere in 218 lines of 270,000 characters)", o, None, "ms", "< 1000 ms",
            o < 1000, 0)
    o = index_open["real_time"]
    row(f"Index opened, {int(index_open['subsections'])} subsections, every title read from the "
        "file", o, None, "ms", "< 5 ms", o < 5, 2)
    o = index_key["seconds_per_key"] * 1e3
    row(f"Index, a key typed: {int(index_open['subsections'])} titles filtered, the list drawn",
        o, None, "ms", "< 5 ms", o < 5, 3)
    for name, what, goal in (
            ("LspChangeSample", "the sample's sources", 5),
            ("LspChangeGuide", "the authoring guide", 5),
            ("LspChangeMaximal", "the maximal database decompiled", None)):
        lsp = benchmark(reader, name)
        o = lsp["real_time"]
        row(f"ovrin-db lsp: a change to its diagnostics, {what} ({int(lsp['files'])} "
            f"file{'s' if lsp['files'] > 1 else ''}, {int(lsp['subsections'])} subsections, "
            f"{lsp['source_bytes'] / 1e6:.2f} MB)", o, None, "ms",
            "" if goal is None else f"< {goal} ms", None if goal is None else o < goal,
            1 if o >= 10 else 2)
    build = benchmark(reader, "BuildMaximalSource")
    iconv = benchmark(reader, "IconvMaximalSource")
    o, l = build["real_time"], iconv["real_time"]
    row(f"ovrin-db build of the maximal source ({build['source_bytes'] / 1e6:.1f} MB) against "
        "iconv -f UTF-8 -t CP866 of the same bytes", o, l, "ms", "ratio ≤ 3", o <= 3 * l, 0)
    o = box["cpu_seconds"] * 1e3
    row(f"Idle CPU: message box waiting ({box['seconds']:.1f} s)", o, None, "ms",
        "< 10 ms per 5 s", o * 5 / box["seconds"] < 10, 1)
    o, l = idle["ovrin"]["cpu_seconds"] * 1e3, idle["less"]["cpu_seconds"] * 1e3
    row(f"Idle CPU: viewer waiting for a key ({idle['ovrin']['seconds']:.0f} s)", o, l, "ms",
        "< 10 ms per 5 s", o * 5 / idle["ovrin"]["seconds"] < 10, 1)
    o, l = first["ovrin"]["peak_kib"], first["less"]["peak_kib"]
    row(f"Peak resident memory (VmHWM) after the first frame, median of {terminal['runs']}", o, l,
        "KiB", "ratio ≤ 1.0", o <= l, 0)
    o, l = session["ovrin"]["peak_kib_after"], session["less"]["peak_kib_after"]
    row("Peak resident memory after the 10 000-key session", o, l, "KiB", "ratio ≤ 1.0", o <= l,
        0)
    return rows


def export_rows(export):
    """ovrin-db export-html of the maximal database: its sync calls, its wall time against its
    CPU time."""
    if export is None:
        return []
    rows = []
    what = f"ovrin-db export-html of the maximal database ({export['pages']:,} pages)"
    calls = export.get("sync_calls")
    if calls is not None:
        total = sum(calls.values())
        named = ", ".join(f"{n} {name}" for name, n in sorted(calls.items())) or "none"
        bound = (export["files"] + 255) // 256 + 1
        rows.append((f"{what}: sync calls ({named})", f"{total:,}", "—", "—",
                     f"≤ {bound} (one a 256 files, one for the folder)",
                     "yes" if total <= bound else "**no**"))
    wall, cpu = export["median_wall_seconds"] * 1e3, export["median_cpu_seconds"] * 1e3
    rows.append((f"{what}: wall time against its CPU time, median of {export['runs']}",
                 f"{wall:,.0f} ms wall, {cpu:,.0f} ms CPU", "—", ratio(wall, cpu), "", "—"))
    return rows


def bound_table(bounds):
    """Each key's bytes under each TERM beside the lower bound of its change, and in brackets
    the ratio to the bound within what ncurses can send (bench/bound.py, curses_way)."""
    terms = list(bounds)
    header = ["Key", *(f"{t}: ovrin / bound (/ curses' bound)" for t in terms), "worst ratio",
              "goal", "met", "worst against curses' bound"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for index, first in enumerate(bounds[terms[0]]):
        cells, ratios, curses_ratios = [], [], []
        for t in terms:
            _, ours, bound, *rest = bounds[t][index]
            ratios.append(ours / bound)
            cell = f"{ours:,} / {bound:,} B = {ours / bound:.2f}"
            if rest:
                curses_ratios.append(ours / rest[0])
                cell += f" ({ours / rest[0]:.2f})"
            cells.append(cell)
        worst = max(ratios)
        lines.append("| " + " | ".join([
            first[0], *cells, f"{worst:.2f}", "≤ 1.10", "yes" if worst <= 1.10 else "**no**",
            f"{max(curses_ratios):.2f}" if curses_ratios else "—"]) + " |")
    return "\n".join(lines)


def table(rows):
    header = ("Measure", "ovrin", "less", "ratio", "goal", "met")
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for r in rows:
        lines.append("| " + " | ".join(r) + " |")
    return "\n".join(lines)


def checks(terminal):
    """Sanity notes: a figure whose measurement did not see what it expected."""
    notes = []
    first = terminal["first_frame"]
    for program in ("ovrin", "less"):
        if not first[program]["same_screen_every_run"]:
            notes.append(f"{program}: the first frame differed between runs")
        if not first[program].get("expected_text_shown", True):
            notes.append(f"{program}: the first frame lacked the subsection's text")
    keys = terminal["keys"]["ovrin"]
    for flag, what in (("right_changed_screen", "Right"), ("pgdn_changed_screen", "PgDn"),
                       ("enter_changed_title", "ENTER")):
        if not keys[flag]:
            notes.append(f"ovrin: {what} did not change the screen")
    return notes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reader", required=True)
    parser.add_argument("--terminal", required=True)
    parser.add_argument("--export")
    parser.add_argument("--readme")
    args = parser.parse_args()
    with open(args.reader) as f:
        reader = json.load(f)
    with open(args.terminal) as f:
        terminal = json.load(f)
    export = None
    if args.export:
        with open(args.export) as f:
            export = json.load(f)
    m = machine()
    text = "\n".join([
        f"Run of {m['date']} at commit {m['commit']}: {m['cpu']}, nproc {m['nproc']}, "
        f"Linux {m['kernel']}, {m['tmux']}, {m['less']}; load average at the end {m['load']}.",
        "",
        table(build_rows(reader, terminal) + export_rows(export)),
    ])
    if terminal.get("bounds"):
        text += ("\n\nTerminal bytes per key against the lower bound of the change (bench/bound.py), "
                 "the reader in tmux under each TERM:\n\n" + bound_table(terminal["bounds"]))
    notes = checks(terminal)
    if notes:
        text += "\n\nChecks that failed: " + "; ".join(notes) + "."
    print(text)
    if args.readme:
        with open(args.readme) as f:
            readme = f.read()
        section = f"{BEGIN}\n{text}\n{END}"
        pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
        if not pattern.search(readme):
            raise SystemExit(f"{args.readme} has no results markers")
        with open(args.readme, "w") as f:
            f.write(pattern.sub(lambda _: section, readme))


if __name__ == "__main__":
    main()

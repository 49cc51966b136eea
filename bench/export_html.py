#!/usr/bin/env python3
"""ovrin-db export-html of the maximal database: the sync calls it makes and its wall time
against its CPU time. Writes the figures as JSON for bench/report.py.

    export_html.py --build BUILD_DIR --out FILE [--runs N]

BUILD_DIR holds ovrin-db and ovrin-bench-db. Each run exports over the pages of the run before,
as a rebuilt site is exported; the sync calls are counted by strace in a run of their own, so
that strace's cost stays out of the times.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

SYNC_CALLS = ("fsync", "fdatasync", "syncfs", "sync", "sync_file_range", "msync")


def timed_run(argv):
    """Wall and CPU seconds of one run of argv (its children included)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(argv)}: status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def sync_calls(argv, work):
    """The sync calls of one run, by name, as strace -c counts them."""
    if shutil.which("strace") is None:
        return None
    summary = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-o", summary, "-e", "trace=" + ",".join(SYNC_CALLS),
                    *argv], check=True, stdout=subprocess.DEVNULL)
    counts = {}
    with open(summary) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[-1] in SYNC_CALLS and re.match(r"^\d", fields[3]):
                counts[fields[-1]] = int(fields[3])
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    tool = os.path.join(args.build, "ovrin-db")
    # Beside the build, on the disk the pages would go to, not in a tmpfs.
    work = tempfile.mkdtemp(prefix="export-html-", dir=args.build)
    try:
        database = os.path.join(work, "maximal.db")
        subprocess.run([os.path.join(args.build, "ovrin-bench-db"), "maximal", database],
                       check=True)
        pages = os.path.join(work, "pages")
        argv = [tool, "export-html", database, "-o", pages]
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)  # the site to export over
        runs = [timed_run(argv) for _ in range(args.runs)]
        walls = [wall for wall, _ in runs]
        cpus = [cpu for _, cpu in runs]
        result = {
            "pages": sum(1 for name in os.listdir(pages) if re.fullmatch(r"\d+\.html", name)),
            "files": len(os.listdir(pages)),
            "runs": args.runs,
            "median_wall_seconds": statistics.median(walls),
            "median_cpu_seconds": statistics.median(cpus),
            "sync_calls": sync_calls(argv, work),
        }
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(args.out, "w") as f:
        json.dump(result, f, indent=2)


if __name__ == "__main__":
    main()

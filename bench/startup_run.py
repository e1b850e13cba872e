#!/usr/bin/env python3
"""Start-up benchmark of the real program against `ledger -f J bal`.

Usage: bench/startup_run.py [--runs 7] [--sizes 20000,100000] [--program build/bin/app_quorrelantiva]
                            [--work /tmp/tolvek-startup]

For each size it writes (once, with bench/startup_books.py) a data folder and
the same transactions as a Ledger journal, then runs, paired and in turn, the
program from its start to the first paint of the home screen with the books
(it says so on stdout under TOLVEK_STARTUP_PROBE=quit and ends) and
`ledger -f J bal`. Reported: medians of the wall times, their ratio, the
program's UI-thread time after the books arrived, and both peak RSS. The
size "empty" (a folder without records) shows the start's fixed cost.
Runs offscreen unless DISPLAY is set and --xcb is given. With --cold every
file of the data folder and the journal is evicted from the page cache
(written back, then posix_fadvise DONTNEED) before each run of either
program, so both read their books from the disk; the program's own binaries
and libraries stay cached.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA_FOLDER_NAME = "RezivoZerazozu"


def ensure_ledger():
    if shutil.which("ledger"):
        return
    print("ledger is missing: apt-get install -y ledger", file=sys.stderr)
    subprocess.run(["apt-get", "install", "-y", "ledger"], check=True, stdout=subprocess.DEVNULL)


def books_of(size, work):
    """Size "empty" is a data folder without any record (the first start's
    fixed cost) and an empty journal."""
    home = os.path.join(work, str(size))
    data = os.path.join(home, DATA_FOLDER_NAME)
    journal = os.path.join(home, "books.ledger")
    if not os.path.exists(journal):
        shutil.rmtree(home, ignore_errors=True)
        if size == "empty":
            os.makedirs(data)
            open(journal, "w").close()
        else:
            subprocess.run([sys.executable, os.path.join(HERE, "startup_books.py"), str(size), data, journal],
                           check=True)
    return home, journal


def evict(*paths):
    """Drops the files under paths from the page cache."""
    for path in paths:
        files = [path] if os.path.isfile(path) else (
            os.path.join(folder, name) for folder, _, names in os.walk(path) for name in names)
        for name in files:
            fd = os.open(name, os.O_RDONLY)
            try:
                os.fdatasync(fd)
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)
        if os.path.isdir(path):
            for folder, _, _ in os.walk(path):
                fd = os.open(folder, os.O_RDONLY)
                try:
                    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                finally:
                    os.close(fd)


def timed(command, env=None, until=None):
    """Wall seconds (to the line starting with until, else to the end), the
    line itself, and the peak RSS in MB."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    seen, line = None, ""
    for text in process.stdout:
        if until and text.startswith(until):
            seen, line = time.perf_counter() - start, text.strip()
    _, status, usage = os.wait4(process.pid, 0)
    ended = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    if until and seen is None:
        raise RuntimeError(f"{command[0]} never printed {until!r}")
    return (seen if until else ended), line, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--sizes", default="20000,100000")
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "bin", "app_quorrelantiva"))
    parser.add_argument("--work", default="/tmp/tolvek-startup")
    parser.add_argument("--xcb", action="store_true", help="paint on $DISPLAY instead of offscreen")
    parser.add_argument("--cold", action="store_true", help="evict the books from the page cache before each run")
    args = parser.parse_args()
    ensure_ledger()
    rows = []
    for size in (s if s == "empty" else int(s) for s in args.sizes.split(",")):
        home, journal = books_of(size, args.work)
        env = dict(os.environ, XDG_DATA_HOME=home, TOLVEK_STARTUP_PROBE="quit", TZ="Asia/Tokyo",
                   TOLVEK_SYNC_ENDPOINT="http://127.0.0.1:9")
        env.pop("LOCALAPPDATA", None)
        env["QT_QPA_PLATFORM"] = "xcb" if args.xcb else "offscreen"
        program_cmd = [args.program]
        ledger_cmd = ["ledger", "-f", journal, "bal"]
        # One of each first, so that both meet a warm page cache.
        timed(program_cmd, env, "tolvek-startup painted")
        timed(ledger_cmd)
        program, ui, program_rss, ledger, ledger_rss = [], [], [], [], []
        data = os.path.join(home, DATA_FOLDER_NAME)
        cold = (lambda: evict(data, journal)) if args.cold else (lambda: None)
        for _ in range(args.runs):
            cold()
            seconds, line, rss = timed(program_cmd, env, "tolvek-startup painted")
            program.append(seconds)
            ui.append(float(line.rsplit("ui_ms=", 1)[1]))
            program_rss.append(rss)
            cold()
            seconds, _, rss = timed(ledger_cmd)
            ledger.append(seconds)
            ledger_rss.append(rss)
        row = {
            "size": size,
            "program": statistics.median(program),
            "ledger": statistics.median(ledger),
            "ui_ms": statistics.median(ui),
            "program_rss": statistics.median(program_rss),
            "ledger_rss": statistics.median(ledger_rss),
        }
        rows.append(row)
        print(f"{size}: program {row['program']:.3f} s, ledger {row['ledger']:.3f} s, "
              f"UI {row['ui_ms']:.0f} ms, RSS {row['program_rss']:.0f} / {row['ledger_rss']:.0f} MB", flush=True)
    print()
    print("| entries | program | ledger bal | ratio | UI thread after read | peak RSS program | peak RSS ledger | RSS ratio |")
    print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        print(f"| {r['size']:,} |" if r['size'] != "empty" else "| empty |", end="")
        print(f" {r['program']:.2f} s | {r['ledger']:.2f} s | {r['program'] / r['ledger']:.2f}× "
              f"| {r['ui_ms']:.0f} ms | {r['program_rss']:.0f} MB | {r['ledger_rss']:.0f} MB "
              f"| {r['program_rss'] / r['ledger_rss']:.2f}× |")


if __name__ == "__main__":
    main()

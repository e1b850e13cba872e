#!/usr/bin/env python3
"""Runs the same benchmarks of two build dirs interleaved and prints, per case,
the median time of each build and the median of the paired new/old ratios
(of the wall time, and of the CPU time beside it).

  bench/compare_builds.py OLD_BUILD NEW_BUILD store_bench opening_bench ...
      [--rounds 5] [--filter REGEX] [-- extra benchmark arguments]

A benchmark is found as BUILD/bench/NAME unless NAME is a path inside BUILD.
Each round runs every benchmark once per build, old and new back to back
(their order alternating between rounds so a drift of the machine's load does
not favour one side), so each pair of runs shares the machine's state. Every
run gets a fresh, emptied TMPDIR: the benchmarks build their data folders
there and the two builds start from the same empty disk.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def run_once(build, name, extra):
    exe = os.path.join(build, name if os.sep in name else os.path.join("bench", name))
    tmp = tempfile.mkdtemp(prefix="compare-builds-")
    out = os.path.join(tmp, "result.json")
    env = dict(os.environ, TMPDIR=tmp, TZ="Asia/Tokyo", QT_QPA_PLATFORM="offscreen")
    try:
        subprocess.run([exe, "--benchmark_out=" + out, "--benchmark_out_format=json"] + extra,
                       env=env, stdout=subprocess.DEVNULL, check=True)
        with open(out, encoding="utf-8") as f:
            report = json.load(f)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    times = {}
    for case in report["benchmarks"]:
        if case.get("run_type", "iteration") != "iteration" or "error_occurred" in case:
            continue
        key = name + ":" + case.get("run_name", case["name"])
        scale = UNIT_NS[case["time_unit"]]
        times.setdefault(key, []).append((case["real_time"] * scale, case["cpu_time"] * scale))
    # Repetitions inside one run count as one sample: their medians.
    return {key: tuple(statistics.median(v) for v in zip(*values)) for key, values in times.items()}


def shown(ns):
    for unit in ("s", "ms", "us"):
        if ns >= UNIT_NS[unit]:
            return f"{ns / UNIT_NS[unit]:.3f} {unit}"
    return f"{ns:.1f} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("benchmarks", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", help="passed on as --benchmark_filter")
    args, extra = parser.parse_known_args()
    extra = [a for a in extra if a != "--"]
    if args.filter:
        extra.append("--benchmark_filter=" + args.filter)

    samples = {"old": {}, "new": {}}
    pairs = {}
    for round_no in range(args.rounds):
        for name in args.benchmarks:
            order = ("old", "new") if round_no % 2 == 0 else ("new", "old")
            got = {}
            for side in order:
                got[side] = run_once(getattr(args, side), name, extra)
                for key, (wall, cpu) in got[side].items():
                    samples[side].setdefault(key, []).append(wall)
            for key in got["old"].keys() & got["new"].keys():
                (old_wall, old_cpu), (new_wall, new_cpu) = got["old"][key], got["new"][key]
                pairs.setdefault(key, []).append((new_wall / old_wall, new_cpu / old_cpu))
            print(f"round {round_no + 1}/{args.rounds}: {name} done", file=sys.stderr, flush=True)

    print(f"{'case':<58} {'old':>12} {'new':>12} {'new/old':>8}  {'range':>11}  {'cpu new/old':>11}"
          f"  (wall times; medians of {args.rounds} rounds)")
    for key in sorted(samples["old"].keys() | samples["new"].keys()):
        if key not in pairs:
            side = "old" if key in samples["old"] else "new"
            print(f"{key:<58} {'only in ' + side:>34}")
            continue
        wall = [ratio for ratio, _ in pairs[key]]
        cpu = [ratio for _, ratio in pairs[key]]
        print(f"{key:<58} {shown(statistics.median(samples['old'][key])):>12} "
              f"{shown(statistics.median(samples['new'][key])):>12} {statistics.median(wall):>8.3f}  "
              f"{min(wall):.2f}–{max(wall):.2f}  {statistics.median(cpu):>11.3f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Prints the time ratios of a benchmark run from hyperfine's JSON exports.

    summarize.py SMALL.json LARGE.json

For each workload: the median times of gtran, luac and cat, gtran/luac and
gtran/cat (the ratio of the fastest runs too, which is steadier on a busy
machine), and gtran's time over the outputs of the run before when it was
timed; then how gtran's time grew from the small to the large workload
against the growth in source bytes.
"""
import json
import os
import sys


def load(path):
    with open(path) as f:
        results = json.load(f)["results"]
    return {r["command"]: r for r in results}


def source_bytes(path):
    folder = os.path.dirname(path)
    return sum(os.path.getsize(os.path.join(folder, n))
               for n in os.listdir(folder) if n.endswith(".gex"))


def main():
    runs = []
    instructions = []
    for path in sys.argv[1:]:
        times = load(path)
        size = source_bytes(path)
        g, l, c = (times[n]["median"] for n in ("gtran", "luac", "cat"))
        gmin, lmin = times["gtran"]["min"], times["luac"]["min"]
        print("%5.2f MB: gtran %6.1f ms  luac %6.1f ms  cat %4.1f ms  gtran/luac %.2f "
              "(fastest runs %.2f)  gtran/cat %.0f  gtran %.1f MB/s"
              % (size / 1e6, g * 1e3, l * 1e3, c * 1e3, g / l, gmin / lmin, g / c,
                 size / g / 1e6))
        counts = os.path.join(os.path.dirname(path), "instructions.txt")
        if os.path.exists(counts):
            with open(counts) as f:
                n = dict(line.split() for line in f if len(line.split()) == 2)
            if n.get("gtran", "").isdigit() and n.get("luac", "").isdigit():
                print("         instructions: gtran %.0fM  luac %.0fM  gtran/luac %.2f"
                      % (int(n["gtran"]) / 1e6, int(n["luac"]) / 1e6,
                         int(n["gtran"]) / int(n["luac"])))
                instructions.append(int(n["gtran"]))
        if "gtran-again" in times:
            a = times["gtran-again"]["median"]
            print("         over the outputs of the run before: gtran %6.1f ms  gtran/luac %.2f "
                  "(fastest runs %.2f)" % (a * 1e3, a / l, times["gtran-again"]["min"] / lmin))
        runs.append((size, g, l))
    if len(runs) == 2:
        (s1, g1, l1), (s2, g2, l2) = runs
        print("growth: source x%.2f, gtran time x%.2f, luac time x%.2f"
              % (s2 / s1, g2 / g1, l2 / l1))
        if len(instructions) == 2:
            print("growth: gtran instructions x%.2f" % (instructions[1] / instructions[0]))


if __name__ == "__main__":
    main()

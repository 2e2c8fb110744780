#!/usr/bin/env python3
"""Prints the table of bench/lisp_run.sh: median times per workload and
program, orvel's ratio to the fastest peer, the geometric mean of the
ratios, the instruction counts when they were taken, and the same ratio
and mean in user-space cycles (median of five runs each, taken for orvel,
picolisp and newLISP only)."""
import json
import math
import os
import sys

PROGRAMS = ["orvel", "picolisp", "newlisp", "tinyscheme", "emacs"]


def read_counts(path):
    """(workload, program) -> count, from lines "workload program count"."""
    counts = {}
    if os.path.exists(path):
        for line in open(path):
            parts = line.split()
            if len(parts) == 3 and parts[2].isdigit():
                counts[(parts[0], parts[1])] = int(parts[2])
    return counts


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def main(out):
    names = [line.split()[0] for line in open(
        os.path.join(os.path.dirname(__file__), "lisp", "expected.txt"))]
    counts = read_counts(os.path.join(out, "instructions.txt"))
    cycles = read_counts(os.path.join(out, "cycles.txt"))
    print("| workload | " + " | ".join(PROGRAMS) +
          " | orvel / fastest peer | orvel instructions | fastest peer's instructions |"
          " orvel / fewest-cycles peer (user cycles) |")
    print("|---" * (len(PROGRAMS) + 5) + "|")
    ratios = []
    cycle_ratios = []
    for name in names:
        data = json.load(open(os.path.join(out, name + ".json")))
        med = {r["command"]: r["median"] for r in data["results"]}
        cells = []
        for p in PROGRAMS:
            cells.append("%.1f ms" % (med[p] * 1000) if p in med else "—")
        peers = [p for p in PROGRAMS[1:] if p in med]
        fastest = min(peers, key=lambda p: med[p])
        ratio = med["orvel"] / med[fastest]
        ratios.append(ratio)
        ins_o = counts.get((name, "orvel"))
        ins_p = counts.get((name, fastest))
        fmt = lambda n: "%.1fM" % (n / 1e6) if n else "—"
        cyc = {p: cycles[(name, p)] for p in med if (name, p) in cycles}
        cyc_peers = [p for p in peers if p in cyc]
        cycle_cell = "—"
        if "orvel" in cyc and cyc_peers:
            fewest = min(cyc_peers, key=lambda p: cyc[p])
            cycle_ratio = cyc["orvel"] / cyc[fewest]
            cycle_ratios.append(cycle_ratio)
            cycle_cell = "%.2f (%.1fM / %.1fM, %s)" % (
                cycle_ratio, cyc["orvel"] / 1e6, cyc[fewest] / 1e6, fewest)
        print("| %s | %s | %.2f (%s) | %s | %s | %s |" % (
            name, " | ".join(cells), ratio, fastest, fmt(ins_o), fmt(ins_p), cycle_cell))
    print("\nGeometric mean of orvel / fastest peer: %.2f" % geometric_mean(ratios))
    if len(cycle_ratios) == len(ratios):
        print("Geometric mean in user-space cycles: %.2f" % geometric_mean(cycle_ratios))


if __name__ == "__main__":
    main(sys.argv[1])

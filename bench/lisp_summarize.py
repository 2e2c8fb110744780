#!/usr/bin/env python3
"""Prints the table of bench/lisp_run.sh: median times per workload and
program, orvel's ratio to the fastest peer, the geometric mean of the
ratios, and the instruction counts when they were taken."""
import json
import math
import os
import sys

PROGRAMS = ["orvel", "picolisp", "newlisp", "tinyscheme", "emacs"]


def main(out):
    names = [line.split()[0] for line in open(
        os.path.join(os.path.dirname(__file__), "lisp", "expected.txt"))]
    counts = {}
    path = os.path.join(out, "instructions.txt")
    if os.path.exists(path):
        for line in open(path):
            parts = line.split()
            if len(parts) == 3 and parts[2].isdigit():
                counts[(parts[0], parts[1])] = int(parts[2])
    print("| workload | " + " | ".join(PROGRAMS) +
          " | orvel / fastest peer | orvel instructions | fastest peer's instructions |")
    print("|---" * (len(PROGRAMS) + 4) + "|")
    ratios = []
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
        print("| %s | %s | %.2f (%s) | %s | %s |" % (
            name, " | ".join(cells), ratio, fastest, fmt(ins_o), fmt(ins_p)))
    geo = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
    print("\nGeometric mean of orvel / fastest peer: %.2f" % geo)


if __name__ == "__main__":
    main(sys.argv[1])

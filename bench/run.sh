#!/usr/bin/env bash
# Times the translator on about 1 MB and 4 MB of generated source with
# hyperfine, against `luac5.4 -p` on the same procedures written in Lua and
# `cat` of the same bytes as the floor, then prints the time ratios.  gtran
# is timed twice: creating its output files, as a first translation does,
# and writing over those of the run before, as a rebuild does.
#
#   bash bench/run.sh            (results in out/bench/)
#   GTRAN=path/to/gtran bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/install-deps.sh --no-tests hyperfine:hyperfine luac5.4:lua5.4 python3:python3

gtran=${GTRAN:-}
if [ -z "$gtran" ]; then
  cmake -S . -B out/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF > /dev/null
  cmake --build out/build-release -j "$(nproc 2>/dev/null || echo 2)" --target gtran
  gtran=$root/out/build-release/translator/gtran
fi
gtran=$(realpath "$gtran")

# Large sources need more than the default table sizes: up to about 1200
# procedures (globals) and 3500 distinct texts in one source's string space,
# and hashes sized to match, as a user sizing the tables would do.
sizes="-Ss32767 -Sg2000 -Si4000 -Sih4096 -Sgh2048"

for bytes in 1000000 4000000; do
  dir=out/bench/$bytes
  rm -rf "$dir"
  python3 bench/gen_sources.py "$dir" "$bytes"
  (
    cd "$dir"
    parts=(part*.gex)
    # every source must translate cleanly, or the timing means nothing
    "$gtran" -s $sizes "${parts[@]}" > plain.messages 2>&1
    if [ -s plain.messages ]; then
      echo "gtran reported diagnostics on the benchmark sources:" >&2
      cat plain.messages >&2
      exit 1
    fi
    luac5.4 -p all.lua
    # each timed translation creates its output files, as a first one does
    outputs="${parts[*]//.gex/.u1} ${parts[*]//.gex/.u2}"
    # the plain run's files, to compare with those the timed runs leave
    rm -rf plain && mkdir plain && cp $outputs plain/
    # one preparation per command: gtran's outputs are removed before each
    # run of the first command; gtran-again translates with the outputs of
    # the run before it in place, as a rebuild does, and is timed last, so
    # its files are the ones checked below
    hyperfine -N --warmup 3 --runs 50 --export-json times.json \
      --prepare "rm -f $outputs" --prepare true --prepare true --prepare true \
      -n gtran "$gtran -s $sizes ${parts[*]}" \
      -n luac "luac5.4 -p all.lua" \
      -n cat "cat ${parts[*]}" \
      -n gtran-again "$gtran -s $sizes ${parts[*]}"
    # the last timed run must have written exactly what the plain run wrote
    for f in $outputs; do
      if ! cmp -s "$f" "plain/$f"; then
        echo "the timed run's $dir/$f differs from the plain run's" >&2
        exit 1
      fi
    done
    echo "$dir: the timed runs' outputs equal the plain run's"
    # Instruction counts do not depend on what else the machine is doing.
    if command -v perf > /dev/null && perf stat -e instructions true > /dev/null 2>&1; then
      count() { perf stat -x, -e instructions "$@" 2>&1 > /dev/null | awk -F, '/instructions/ {print $1}'; }
      rm -f $outputs
      echo "gtran $(count "$gtran" -s $sizes "${parts[@]}")" > instructions.txt
      echo "luac $(count luac5.4 -p all.lua)" >> instructions.txt
    fi
  )
done
python3 bench/summarize.py out/bench/1000000/times.json out/bench/4000000/times.json

#!/usr/bin/env bash
# Times orvel on the interpreter workloads of bench/lisp/ against picolisp,
# newLISP, tinyscheme and Emacs Lisp (source files run by emacs in batch
# mode, never byte-compiled), all in one hyperfine run per workload, after
# checking that every program prints the expected number (the last line of
# its output; orvel prints its banner first).  Writes the table of medians,
# orvel's ratio to the fastest peer and the geometric mean of the ratios to
# out/bench-lisp/table.md, with instruction and cycle counts when perf works.
#
#   bash bench/lisp_run.sh                 (Release build in out/build-release)
#   ORVEL=path/to/orvel RUNS=5 bash bench/lisp_run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/install-deps.sh --no-tests hyperfine:hyperfine python3:python3 \
  picolisp:picolisp newlisp:newlisp tinyscheme:tinyscheme emacs:emacs-nox

orvel=${ORVEL:-}
if [ -z "$orvel" ]; then
  cmake -S . -B out/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF > /dev/null
  cmake --build out/build-release -j "$(nproc 2>/dev/null || echo 2)" --target orvel
  orvel=$root/out/build-release/lisp/orvel
fi
orvel=$(realpath "$orvel")
runs=${RUNS:-5}
out=$root/out/bench-lisp
rm -rf "$out" && mkdir -p "$out"
cd bench/lisp

perf_ok=0
if command -v perf > /dev/null && perf stat -e instructions true > /dev/null 2>&1; then
  perf_ok=1
fi

# peer_cmd PEER NAME: the command that runs workload NAME on PEER, empty when
# that peer has no program for it.  biglive_x is orvel's biglive after
# (expand 500); the peers run their biglive program for it.
peer_cmd() {
  local base=$2
  [ "$base" = biglive_x ] && base=biglive
  case $1 in
    orvel) echo "$orvel $2" ;;
    picolisp)
      [ -f "$base.l" ] || return 0
      # the class library is loaded only where the workload needs it
      if [ "$base" = objects ]; then echo "picolisp /usr/lib/picolisp/lib.l $base.l"
      else echo "picolisp $base.l"; fi ;;
    newlisp) [ -f "newlisp/$base.lsp" ] && echo "newlisp newlisp/$base.lsp" ;;
    tinyscheme) [ -f "$base.scm" ] && echo "tinyscheme $base.scm" ;;
    # -l loads the source as read; no .elc is made or used
    emacs) [ -f "emacs/$base.el" ] && echo "emacs --batch -Q -l emacs/$base.el" ;;
  esac
  return 0
}

peers="orvel picolisp newlisp tinyscheme emacs"
while read -r name expected; do
  names=() cmds=() timed=()
  for p in $peers; do
    cmd=$(peer_cmd "$p" "$name")
    [ -n "$cmd" ] || continue
    got=$($cmd < /dev/null 2> /dev/null | sed '/^$/d' | tail -n 1 || true)
    if [ "$got" != "$expected" ]; then
      echo "$name: $p printed '$got', expected $expected; left out" >&2
      continue
    fi
    names+=(-n "$p") cmds+=("$cmd < /dev/null") timed+=("$p")
    if [ "$perf_ok" = 1 ]; then
      # Instructions (user and kernel) of one run, and for orvel and the two
      # fast peers user-space cycles as the median of five: on a quiet
      # machine cycles follow the work done whatever clock the virtual
      # machine runs at, so they move less than times between runs, and
      # unlike instructions they count the waits for memory.  (The slow
      # peers are left out: five more runs of theirs take minutes.)
      n=$(perf stat -x, -e instructions sh -c "$cmd < /dev/null > /dev/null 2>&1" 2>&1 \
        | awk -F, '/instructions/ {print $1}')
      echo "$name $p $n" >> "$out/instructions.txt"
      case $p in orvel | picolisp | newlisp) ;; *) continue ;; esac
      c=$(for _ in 1 2 3 4 5; do
            # shellcheck disable=SC2086  # the command's words, as above
            perf stat -x, -o /dev/stdout -e cycles:u $cmd < /dev/null 2> /dev/null \
              | awk -F, '/cycles/ {print $1}'
          done | sort -n | sed -n 3p)
      echo "$name $p $c" >> "$out/cycles.txt"
    fi
  done
  echo "$name: ${timed[*]} printed $expected"
  hyperfine --warmup 1 --runs "$runs" --export-json "$out/$name.json" \
    "${names[@]}" "${cmds[@]}" > /dev/null
done < expected.txt
cd "$root"
python3 bench/lisp_summarize.py "$out" | tee "$out/table.md"

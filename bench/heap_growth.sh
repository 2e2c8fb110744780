#!/usr/bin/env bash
# Times orvel building lists of 2^20 and 2^21 conses by repeated doubling,
# (setq x `(,@x ,@x)), where every step needs a heap about twice as large as
# the last: the cost of heap growth, collections included.
#
#   bash bench/heap_growth.sh [ORVEL]    (default out/build/lisp/orvel)
set -euo pipefail
orvel=$(realpath "${1:-out/build/lisp/orvel}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for doublings in 20 21; do
  {
    echo "(setq x (list 'a))"
    for _ in $(seq "$doublings"); do echo '(setq x `(,@x ,@x))'; done
  } > "grow$doublings.lsp"
  start=$(date +%s.%N)
  "$orvel" "grow$doublings" < /dev/null > /dev/null
  end=$(date +%s.%N)
  awk -v n="$doublings" -v s="$start" -v e="$end" \
    'BEGIN { t = e - s; printf "2^%d conses: %.3f s, %.1f M conses/s\n", n, t, 2 ^ n / t / 1e6 }'
done

#!/usr/bin/env bash
# The fuzz test of one target, as CI runs it: every seed of the target's
# corpus once, then a fixed number of new inputs from a fixed seed.
#
#   smoke.sh TARGET_BINARY NAME CORPUS_ROOT RUNS
#
# The corpus is collected into CORPUS_ROOT by make_corpus.sh; new inputs and
# any crashing input go to a scratch folder (the crashing one is kept in
# CORPUS_ROOT/NAME-artifacts and named in the failure).
set -euo pipefail
bin=$1 name=$2 corpus_root=$3 runs=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$corpus_root"
bash "$here/make_corpus.sh" "$corpus_root" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$corpus_root/$name-artifacts"
mkdir -p "$work/new" "$work/run" "$artifacts"
# The working folder is the scratch one: files a program opens land there.
cd "$work/run"
seeds=$(ls "$corpus_root/$name" | wc -l)
"$bin" -runs=$((seeds + runs)) -seed=1 -timeout=10 -max_len=4096 \
  -dict="$corpus_root/$name.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
  "$work/new" "$corpus_root/$name" > "$work/log" 2>&1 || {
  tail -60 "$work/log"
  echo "fuzz.$name: failed; the input is in $artifacts"
  exit 1
}
grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units)' "$work/log" || true
echo "fuzz.$name: ok"

#!/usr/bin/env bash
# Rewrites the expectations of every golden case (or of the cases named) from
# what the built programs do, for review as a diff before committing:
#
#   tests/golden/update_all.sh [BUILD_DIR] [CASE_DIR...]
#
# BUILD_DIR defaults to out/build; the programs are BUILD_DIR/translator/gtran,
# BUILD_DIR/lisp/orvel and the inspection tool BUILD_DIR/tools/gtran_dump.  Each case is run by run_case.sh with
# GOLDEN_UPDATE=1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/out/build}
[ $# -gt 0 ] && shift
declare -A program=([gtran]="$build/translator/gtran" [orvel]="$build/lisp/orvel"
                    [gtran_dump]="$build/tools/gtran_dump")
for p in "${program[@]}"; do
  [ -x "$p" ] || { echo "no program $p: build first" >&2; exit 1; }
done
if [ $# -gt 0 ]; then
  cases=("$@")
else
  cases=("$root"/tests/golden/gtran/*/ "$root"/tests/golden/orvel/*/
         "$root"/tests/golden/gtran_dump/*/)
fi
for case_dir in "${cases[@]}"; do
  case_dir=$(realpath "$case_dir")
  name=$(basename "$(dirname "$case_dir")")
  [ -n "${program[$name]:-}" ] || { echo "not a golden case: $case_dir" >&2; exit 1; }
  GOLDEN_UPDATE=1 bash "$root/tests/golden/run_case.sh" "${program[$name]}" "$case_dir"
done

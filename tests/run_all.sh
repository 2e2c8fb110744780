#!/usr/bin/env bash
# Builds the project three ways and runs the whole test suite in each:
# a normal build, a build under AddressSanitizer and UndefinedBehaviorSanitizer,
# and (for orvel) a build that collects garbage on every allocation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
run_build() {
  local dir=$1 label=$2; shift 2
  echo "=== build $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$jobs"
  echo "=== test $dir"
  if [ -n "$label" ]; then
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L "$label"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  fi
}

mkdir -p out
run_build out/build ""
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build out/build-sanitize "" -DSANITIZE=ON
run_build out/build-gcstress orvel -DGC_STRESS=ON
echo "=== all test builds passed"

#!/usr/bin/env bash
# Builds the project three ways and runs the whole test suite in each:
# a normal build, a build under AddressSanitizer and UndefinedBehaviorSanitizer,
# a build that collects garbage on every allocation (orvel), and the fuzz
# configuration (clang's libFuzzer), whose tests run every fuzz target over
# its corpus and a fixed number of new inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang is wanted for the fuzz build only: installed when we can (as root, in
# CI); without it that build is skipped.
if [ "$(id -u)" = 0 ]; then
  bash tools/install-deps.sh clang++:clang
else
  bash tools/install-deps.sh
fi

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
# A probe link shows whether clang++ has libFuzzer.
if command -v clang++ > /dev/null &&
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
  clang++ -fsanitize=fuzzer -x c++ - -o out/fuzz-probe > /dev/null 2>&1; then
  rm -f out/fuzz-probe
  ASAN_OPTIONS=detect_leaks=1 run_build out/build-fuzz fuzz -DFUZZ=ON -DCMAKE_CXX_COMPILER=clang++
else
  echo "=== fuzz build skipped: clang++ with libFuzzer is not installed"
fi
echo "=== all test builds passed"

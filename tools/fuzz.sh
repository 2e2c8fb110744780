#!/usr/bin/env bash
# Runs a fuzzing campaign against one target of tests/fuzz:
#
#   tools/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
#
# TARGET is gtran or orvel.  Builds the fuzz configuration in out/fuzz/build
# (clang++ with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer),
# seeds out/fuzz/TARGET/corpus from the golden cases and examples, and fuzzes
# for SECONDS, keeping the grown corpus for the next campaign.  Crashing
# inputs go to out/fuzz/TARGET/artifacts; the log to out/fuzz/TARGET/log.
# FUZZ_WORKERS=N fuzzes in N processes sharing the corpus (each logs to
# out/fuzz/TARGET/work/fuzz-K.log); a process stops at its first finding.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: tools/fuzz.sh gtran|orvel SECONDS [LIBFUZZER_OPTION...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
case "$target" in gtran | orvel) ;; *) echo "unknown target: $target" >&2; exit 2 ;; esac
command -v clang++ > /dev/null || { echo "fuzz.sh: clang++ is not installed" >&2; exit 1; }

root=$(pwd)
build=$root/out/fuzz/build
cmake -S . -B "$build" -DFUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  > /dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target "${target}_fuzz" > /dev/null

base=$root/out/fuzz/$target
mkdir -p "$base/corpus" "$base/artifacts" "$base/work"
bash tests/fuzz/make_corpus.sh "$base/seeds"
parallel=()
if [ -n "${FUZZ_WORKERS:-}" ]; then
  parallel=(-jobs="$FUZZ_WORKERS" -workers="$FUZZ_WORKERS")
fi
# The working folder is a scratch one: files a program opens land there.
cd "$base/work"
"$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
  -dict="$base/seeds/$target.dict" -artifact_prefix="$base/artifacts/" -print_final_stats=1 \
  "${parallel[@]}" "$@" "$base/corpus" "$base/seeds/$target" 2>&1 | tee "$base/log"

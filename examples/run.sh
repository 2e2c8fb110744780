#!/usr/bin/env bash
# Builds both programs, then translates every gtran example program into
# out/examples/ (its .u1 and .u2 files); a translation with errors stops the
# script with gtran's status.  Then orvel loads each examples/orvel/NAME.lsp
# and reads NAME-session.txt as its console input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# the tools that the build needs; the tests and their dependencies are not built
bash tools/install-deps.sh --no-tests
# a build of its own, so it never changes the build type of the test builds
cmake -S . -B out/build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF > /dev/null
cmake --build out/build-release -j "$(nproc 2>/dev/null || echo 2)"
mkdir -p out/examples
shopt -s nullglob
cd out/examples
for src in "$root"/examples/gtran/*.gex; do
  "$root/out/build-release/translator/gtran" "$src"
done
echo "translated into out/examples: $(ls *.u1 | tr '\n' ' ')"

# orvel loads the tour and answers the console lines of its session.
cd "$root/examples/orvel"
for session in *-session.txt; do
  "$root/out/build-release/lisp/orvel" "${session%-session.txt}" < "$session"
  echo
done

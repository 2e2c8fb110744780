#!/usr/bin/env bash
# Builds both programs and runs them on the bundled example programs: every
# gtran example is translated into out/examples/ (its .u1 and .u2 files); a
# translation with errors stops the script with gtran's status.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/install-deps.sh
cmake -S . -B out/build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build out/build -j "$(nproc 2>/dev/null || echo 2)"
mkdir -p out/examples
shopt -s nullglob
cd out/examples
for src in "$root"/examples/gtran/*.gex; do
  "$root/out/build/translator/gtran" "$src"
done
echo "translated into out/examples: $(ls *.u1 | tr '\n' ' ')"

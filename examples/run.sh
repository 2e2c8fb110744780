#!/usr/bin/env bash
# Builds both programs and runs them on the bundled example programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B out/build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build out/build -j "$(nproc 2>/dev/null || echo 2)"
mkdir -p out/examples
shopt -s nullglob
for src in examples/gtran/*.gex; do
  out/build/translator/gtran -s "$src" -o /dev/null 2>/dev/null || true
done

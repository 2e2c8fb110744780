#!/usr/bin/env bash
# Makes sure that the tools the build needs are there, by looking for the
# tools themselves: a C++20 compiler, CMake 3.25 or later and make; for the
# tests also the GoogleTest headers, python3 (the documentation checks) and
# man with groff (the manual-page check).  Whatever is missing is installed
# with apt-get when this script runs as root on a system that has it;
# otherwise the script names exactly what to install and fails.
#
#   install-deps.sh [--no-tests] [COMMAND:PACKAGE | COMMAND ...]
#
# --no-tests leaves out what only the tests need.  Each further argument is a
# command that must be on the PATH, installed from PACKAGE (or from the
# package of the same name).
set -euo pipefail

tests=1
extra=()
for arg in "$@"; do
  case "$arg" in
    --no-tests) tests=0 ;;
    *) extra+=("$arg") ;;
  esac
done

missing=()  # "what is missing|Debian package"
need() { missing+=("$1|$2"); }

compiler=${CXX:-}
if [ -z "$compiler" ]; then
  for c in g++ c++ clang++; do
    if command -v "$c" > /dev/null; then compiler=$c; break; fi
  done
fi
compiles() { # compiles stdin as C++20 with $compiler
  "$compiler" -std=c++20 -fsyntax-only -x c++ - > /dev/null 2>&1
}
if [ -z "$compiler" ] || ! echo 'int main() {}' | compiles; then
  need "a C++20 compiler" g++
  compiler=
fi

cmake_ok=0
if command -v cmake > /dev/null; then
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  read -r major minor <<< "${version:-0 0}"
  if [ "$major" -gt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -ge 25 ]; }; then
    cmake_ok=1
  fi
fi
[ "$cmake_ok" = 1 ] || need "CMake 3.25 or later" cmake
command -v make > /dev/null || need "make" make

if [ "$tests" = 1 ]; then
  # Headers only can be looked for without the compiler; with it, the test
  # is whether the header compiles.
  if [ -n "$compiler" ]; then
    echo '#include <gtest/gtest.h>' | compiles || need "the GoogleTest headers" libgtest-dev
  elif [ ! -f /usr/include/gtest/gtest.h ]; then
    need "the GoogleTest headers" libgtest-dev
  fi
  command -v python3 > /dev/null || need "python3" python3
  command -v man > /dev/null || need "man" man-db
  command -v groff > /dev/null || need "groff" groff-base
fi

for wanted in "${extra[@]}"; do
  command -v "${wanted%%:*}" > /dev/null || need "${wanted%%:*}" "${wanted#*:}"
done

[ ${#missing[@]} -eq 0 ] && exit 0

what=() packages=()
for entry in "${missing[@]}"; do
  what+=("${entry%%|*}")
  packages+=("${entry#*|}")
done
if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
  echo "installing: ${packages[*]}" >&2
  apt-get update -q && apt-get install -y -q "${packages[@]}"
  exit 0
fi
{
  echo "missing: $(printf '%s, ' "${what[@]}" | sed 's/, $//')"
  echo "install them, for example as root on Debian or Ubuntu:"
  echo "  apt-get install ${packages[*]}"
  [ "$tests" = 1 ] && echo "(to build and run the examples only: bash examples/run.sh)"
} >&2
exit 1

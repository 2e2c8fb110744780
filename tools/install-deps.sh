#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and any further packages named on the command line (as PACKAGE, or as
# COMMAND:PACKAGE when the package is present once COMMAND is on the PATH).
set -euo pipefail
need=()
for pkg in g++ cmake make libgtest-dev; do
  dpkg -s "$pkg" > /dev/null 2>&1 || need+=("$pkg")
done
for wanted in "$@"; do
  case "$wanted" in
    *:*) command -v "${wanted%%:*}" > /dev/null || need+=("${wanted#*:}") ;;
    *) dpkg -s "$wanted" > /dev/null 2>&1 || need+=("$wanted") ;;
  esac
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -q && apt-get install -y -q "${need[@]}"
  else
    echo "missing packages: ${need[*]} (install them as root)" >&2
    exit 1
  fi
fi

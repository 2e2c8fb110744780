#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a user gets there:
# both programs, runnable (each answers --version), and both manual pages,
# which man renders without a single warning.
#
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 \
  || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

fail=0
for program in gtran orvel; do
  exe=$prefix/bin/$program
  page=$prefix/share/man/man1/$program.1
  if [ ! -x "$exe" ]; then
    echo "not installed: bin/$program"; fail=1
  else
    # The installed copy runs on its own: one version line, status 0.
    version=$("$exe" --version) || { echo "bin/$program --version failed"; fail=1; }
    [[ "$version" =~ ^$program\ [0-9.]+$ ]] || { echo "bin/$program --version: $version"; fail=1; }
  fi
  if [ ! -f "$page" ]; then
    echo "not installed: share/man/man1/$program.1"; fail=1
    continue
  fi
  # --warnings=w turns on every warning of the formatter; any line on the
  # error stream fails the check.
  rendered=$(MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8 \
             man --warnings=w -l "$page" 2> "$prefix/warnings") || {
    echo "man failed on $program.1"; cat "$prefix/warnings"; fail=1; continue; }
  if [ -s "$prefix/warnings" ]; then
    echo "man warns about $program.1:"; cat "$prefix/warnings"; fail=1
  fi
  # The page renders to its own title and mentions --help.
  grep -q "^${program^^}(1)" <<< "$rendered" || { echo "$program.1 has no ${program^^}(1) title"; fail=1; }
  grep -q -- "--help" <<< "$rendered" || { echo "$program.1 does not mention --help"; fail=1; }
done
[ "$fail" = 0 ] && echo "ok"
exit "$fail"

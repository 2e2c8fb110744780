#!/usr/bin/env bash
# The native stack guard holds whatever stack limit and environment orvel
# starts with: input nested 100,000 deep (lists or quotes) and a runaway
# recursion each end in the abort "stack overflow", and the session reads on.
#
#   stack_guard.sh ORVEL [plain|sanitized]
set -u
orvel=$(realpath "$1")
build=${2:-plain}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
open("lists.txt", "w").write("(" * 100000 + "\n'after\n")
open("quotes.txt", "w").write("'" * 100000 + "a\n'after\n")
open("recursion.txt", "w").write("(setq r '(lambda () (r)))\n(r)\n'after\n")
PY
banner='ORVEL version 1.4 - 30-DEC-1984'
printf '%s\n> error: stack overflow\n> after\n> ' "$banner" > lists.expected
cp lists.expected quotes.expected
printf '%s\n> (lambda nil (r))\n> error: stack overflow\n> after\n> ' "$banner" > recursion.expected

# Exports about the given number of KiB of environment, in variables of at
# most 120 KiB (the system's limit for one is 128 KiB).
export_environment() {
  local kib=$1 i=0 part
  while [ "$kib" -gt 0 ]; do
    part=$((kib > 120 ? 120 : kib))
    export "GUARD_FILL_$i=$(head -c $((part * 1024)) /dev/zero | tr '\0' x)"
    kib=$((kib - part))
    i=$((i + 1))
  done
}

fail=0
# stack limit (KiB) and environment size (KiB); the system lets arguments and
# environment take only part of the stack limit.
for setting in "16 0" "48 0" "48 24" "8192 0" "8192 2040" "unlimited 0"; do
  read -r limit env_kib <<< "$setting"
  # A limit so small that no program starts under it (the loader needs a
  # few KiB) says nothing about orvel: skipped.
  if ! (export_environment "$env_kib" && ulimit -s "$limit" && exec true); then
    echo "skipped: no program starts with stack limit $limit KiB, environment $env_kib KiB"
    continue
  fi
  # The sanitizer runtime needs more stack of its own than the smallest
  # limits leave before the interpreter's thread exists; there the guard is
  # checked from 64 KiB up (the plain build checks every limit).
  if [ "$build" = sanitized ] && [ "$limit" != unlimited ] && [ "$limit" -lt 64 ]; then
    echo "skipped in the sanitizer build: stack limit $limit KiB"
    continue
  fi
  for input in lists quotes recursion; do
    (export_environment "$env_kib" && ulimit -s "$limit" &&
      exec "$orvel" < "$input.txt" > out.txt 2> err.txt)
    status=$?
    if [ "$status" != 0 ] || ! cmp -s out.txt "$input.expected" || [ -s err.txt ]; then
      echo "FAIL: stack limit $limit KiB, environment $env_kib KiB, $input: status $status"
      head -c 300 out.txt; head -c 300 err.txt; echo
      fail=1
    fi
  done
done
[ "$fail" = 0 ] && echo ok
exit "$fail"

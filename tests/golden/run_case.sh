#!/usr/bin/env bash
# Runs one golden case: a program, a command line and input files in; the
# exit status, standard error, standard output and output files compared
# byte for byte with the expected ones.
#
#   run_case.sh PROGRAM CASE_DIR
#
# A case directory holds
#   args              the command line after the program name (optional)
#   stdin             the standard input (optional; /dev/null otherwise)
#   expected.status   the exit status (required: a case without it fails)
#   expected.stderr   the standard error (optional; without it standard
#                     error must be empty)
#   expected.stdout   the standard output (optional: without it standard
#                     output is not compared); hexadecimal node
#                     addresses printed as "#<digits>" are compared as "#ADDR"
#   expect/FILE       files the program must write, byte exact
#   expect.exist      names of files that must exist afterwards (any content)
#   expect.absent     names of files that must not exist afterwards
#   setup             a bash script run in the scratch copy first (to make
#                     large or unusual inputs that are not worth storing)
#   notes             free text, ignored
# and any other files, which are copied as the program's inputs.
# The program runs inside a scratch copy of the case as ./NAME, where NAME is
# the program's own base name.  With GOLDEN_UPDATE=1 the expectations are
# rewritten from what the program did, for review as a diff
# (tests/golden/update_all.sh does it for every case).
#
# GOLDEN_MEMORY_KB, when set and not 0, caps the program's virtual memory so
# a runaway fails quickly instead of exhausting the machine; the build leaves
# it unset under AddressSanitizer, which reserves far more address space.
set -u
prog=$(realpath "$1")
case_dir=$(realpath "$2")
name=$(basename "$prog")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in "$case_dir"/* "$case_dir"/.[!.]*; do
  [ -e "$f" ] || continue
  b=$(basename "$f")
  case "$b" in
    expected.*|expect|expect.*|notes|args|stdin|setup) ;;
    *) cp -R "$f" "$work/" ;;
  esac
done
ln -s "$prog" "$work/$name"

if [ -f "$case_dir/setup" ]; then
  (cd "$work" && bash "$case_dir/setup") || { echo "setup failed"; exit 1; }
fi

args=()
if [ -f "$case_dir/args" ]; then
  set -f
  read -r -a args < "$case_dir/args" || true
  set +f
fi
input=/dev/null
[ -f "$case_dir/stdin" ] && input="$case_dir/stdin"

(cd "$work" &&
  if [ "${GOLDEN_MEMORY_KB:-0}" != 0 ]; then ulimit -v "$GOLDEN_MEMORY_KB"; fi &&
  exec "./$name" "${args[@]}" < "$input" > "$work/.stdout" 2> "$work/.stderr")
status=$?

mask() { sed -E 's/#[0-9a-fA-F]+>/#ADDR>/g' "$1"; }

if [ "${GOLDEN_UPDATE:-0}" = 1 ]; then
  # A case that has an expected.status but no expected.stdout leaves its
  # standard output unchecked on purpose; only a new case gains one.
  new_case=1
  [ -f "$case_dir/expected.status" ] && new_case=0
  echo "$status" > "$case_dir/expected.status"
  # An absent expected.stderr already says "empty": keep it absent then.
  if [ -s "$work/.stderr" ] || [ -f "$case_dir/expected.stderr" ]; then
    cp "$work/.stderr" "$case_dir/expected.stderr"
  fi
  if [ -f "$case_dir/expected.stdout" ] || { [ "$new_case" = 1 ] && [ -s "$work/.stdout" ]; }; then
    mask "$work/.stdout" > "$case_dir/expected.stdout"
  fi
  if [ -d "$case_dir/expect" ]; then
    for f in "$case_dir"/expect/*; do
      [ -e "$work/$(basename "$f")" ] && cp "$work/$(basename "$f")" "$f"
    done
  fi
  echo "updated $case_dir"
  exit 0
fi

fail=0
if [ ! -f "$case_dir/expected.status" ]; then
  echo "case has no expected.status"
  fail=1
else
  expected_status=$(cat "$case_dir/expected.status")
  if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    fail=1
  fi
fi
expected_stderr=/dev/null
[ -f "$case_dir/expected.stderr" ] && expected_stderr="$case_dir/expected.stderr"
if ! cmp -s "$work/.stderr" "$expected_stderr"; then
  echo "standard error differs:"
  diff "$expected_stderr" "$work/.stderr" | head -40
  fail=1
fi
if [ -f "$case_dir/expected.stdout" ]; then
  if ! mask "$work/.stdout" | cmp -s - "$case_dir/expected.stdout"; then
    echo "standard output differs:"
    mask "$work/.stdout" | diff "$case_dir/expected.stdout" - | head -40
    fail=1
  fi
fi
if [ -d "$case_dir/expect" ]; then
  for f in "$case_dir"/expect/*; do
    [ -e "$f" ] || continue
    b=$(basename "$f")
    if [ ! -f "$work/$b" ]; then
      echo "missing output file $b"
      fail=1
    elif ! cmp -s "$work/$b" "$f"; then
      echo "output file $b differs:"
      diff "$f" "$work/$b" | head -40
      fail=1
    fi
  done
fi
if [ -f "$case_dir/expect.exist" ]; then
  while read -r b; do
    [ -z "$b" ] && continue
    [ -e "$work/$b" ] || { echo "missing output file $b"; fail=1; }
  done < "$case_dir/expect.exist"
fi
if [ -f "$case_dir/expect.absent" ]; then
  while read -r b; do
    [ -z "$b" ] && continue
    [ -e "$work/$b" ] && { echo "unexpected file $b"; fail=1; }
  done < "$case_dir/expect.absent"
fi
[ "$fail" = 0 ] && echo "ok"
exit "$fail"

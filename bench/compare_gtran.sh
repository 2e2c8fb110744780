#!/usr/bin/env bash
# Runs two gtran binaries on the same inputs and reports every difference in
# standard output, standard error, exit status and the .u1/.u2 files: the
# check that a change for speed leaves every output byte as it was.
#
#   bash bench/compare_gtran.sh REFERENCE_GTRAN NEW_GTRAN
#
# Inputs: every golden case of tests/golden/gtran with its own command line,
# then every .gex source of those cases and every file of the fuzz corpus
# with the default sizes, with -s, and with small table sizes (tables and
# string space that fill up early), and the benchmark's generated sources
# (out/bench/*/part*.gex, when bench/run.sh has made them).
set -u
cd "$(dirname "$0")/.."
root=$PWD
ref=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both run under the same name, which their messages print.
mkdir "$work/ref" "$work/new"
ln -s "$ref" "$work/ref/gtran"
ln -s "$new" "$work/new/gtran"
failures=0
runs=0

# Runs one binary in directory $1 with the arguments after it; leaves
# .stdout, .stderr, .status and its output files there.
run_in() {
  local dir=$1 bin=$2
  shift 2
  (cd "$dir" && ulimit -v 4000000 && PATH=$bin:$PATH timeout 20 gtran "$@" < /dev/null > .stdout 2> .stderr
   echo $? > .status)
}

# Copies the directory $1 twice, runs each binary in its copy with the
# arguments after the label $2, and compares everything they leave.
compare_in() {
  local src=$1 label=$2
  shift 2
  rm -rf "$work/a" "$work/b"
  cp -R "$src" "$work/a"
  cp -R "$src" "$work/b"
  run_in "$work/a" "$work/ref" "$@"
  run_in "$work/b" "$work/new" "$@"
  runs=$((runs + 1))
  if ! diff -r "$work/a" "$work/b" > "$work/diff" 2>&1; then
    failures=$((failures + 1))
    echo "DIFFERS: $label: $*"
    head -20 "$work/diff"
  fi
}

# The golden cases, each with its own command line and setup.
for case_dir in tests/golden/gtran/*/; do
  rm -rf "$work/case" && mkdir "$work/case"
  for f in "$case_dir"* "$case_dir".[!.]*; do
    [ -e "$f" ] || continue
    case $(basename "$f") in
      expected.* | expect | expect.* | notes | args | stdin | setup) ;;
      *) cp -R "$f" "$work/case/" ;;
    esac
  done
  if [ -f "$case_dir/setup" ]; then
    (cd "$work/case" && bash "$root/$case_dir/setup") > /dev/null 2>&1
  fi
  args=()
  if [ -f "$case_dir/args" ]; then
    set -f
    read -r -a args < "$case_dir/args" || true
    set +f
  fi
  compare_in "$work/case" "$case_dir" "${args[@]}"
done

# Single sources under several table sizes.
small="-St120 -Sl8 -Sg6 -Sc8 -Si24 -Ss200 -Slh1 -Sgh2 -Sch3 -Sih5"
smaller="-St40 -Sl2 -Sg2 -Sc2 -Si6 -Ss40"
one_source() {
  local file=$1
  rm -rf "$work/src" && mkdir "$work/src"
  cp "$file" "$work/src/t.gex"
  compare_in "$work/src" "$file" t
  compare_in "$work/src" "$file" -s t
  # shellcheck disable=SC2086
  compare_in "$work/src" "$file" -s $small t
  # shellcheck disable=SC2086
  compare_in "$work/src" "$file" $smaller t
}
for file in tests/golden/gtran/*/*.gex; do
  one_source "$file"
done
for file in tests/fuzz/corpus/gtran/*; do
  one_source "$file"
done

# The benchmark's sources, all of one size at once as the benchmark runs them.
for dir in out/bench/*/; do
  [ -d "$dir" ] || continue
  ls "$dir"part*.gex > /dev/null 2>&1 || continue
  rm -rf "$work/bench" && mkdir "$work/bench"
  cp "$dir"part*.gex "$work/bench/"
  parts=$(cd "$work/bench" && echo part*.gex)
  # shellcheck disable=SC2086
  compare_in "$work/bench" "$dir" -s -Ss32767 -Sg2000 -Si4000 -Sih4096 -Sgh2048 $parts
  # shellcheck disable=SC2086
  compare_in "$work/bench" "$dir" $parts
done

echo "$runs runs compared, $failures differ"
[ "$failures" = 0 ]

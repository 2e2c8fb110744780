#!/usr/bin/env bash
# Collects the seed corpora and dictionaries of the fuzz targets from the
# golden cases, the examples and the committed inputs of tests/fuzz/corpus:
#
#   make_corpus.sh OUT_DIR
#
# writes OUT_DIR/gtran/ and OUT_DIR/orvel/ (one file per seed) and
# OUT_DIR/gtran.dict and OUT_DIR/orvel.dict.  A gtran seed is a source behind
# the target's 11-byte settings header: once with the default tables, once
# with every table tiny.  Inputs longer than the targets' 4096-byte limit
# (the deep-nesting cases) are left out: they would be cut anyway.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
rm -rf "$out/gtran" "$out/orvel"
mkdir -p "$out/gtran" "$out/orvel"

small() { [ "$(wc -c < "$1")" -le 4096 ]; }
n=0
add_gtran() { # SOURCE
  small "$1" || return 0
  n=$((n + 1))
  { printf '\0\0\0\0\0\0\0\0\0\0\0'; cat "$1"; } > "$out/gtran/seed-$n"
  { printf '\0\x30\x08\x08\x08\x10\x40\x02\x02\x02\x02'; cat "$1"; } > "$out/gtran/seed-$n-tiny"
}
shopt -s nullglob
for f in "$root"/tests/golden/gtran/*/*.gex "$root"/examples/gtran/*.gex; do
  add_gtran "$f"
done
for f in "$root"/tests/fuzz/corpus/gtran/*; do
  cp "$f" "$out/gtran/committed-$(basename "$f")"
done

n=0
for f in "$root"/tests/golden/orvel/*/stdin "$root"/tests/golden/orvel/*/*.lsp \
         "$root"/examples/orvel/*.lsp "$root"/examples/orvel/*-session.txt \
         "$root"/tests/fuzz/corpus/orvel/*; do
  small "$f" || continue
  n=$((n + 1))
  cp "$f" "$out/orvel/seed-$n"
done

# Dictionaries: the reserved words and operators of the translator's token
# rows, the built-in names and start-up symbols of the interpreter.  Each
# word is written in the dictionary's quoted form.
quote_words() { sed 's/\\/\\\\/g; s/"/\\"/g; s/.*/"&"/' | sort -u; }
{
  sed -n 's/^TOKEN_\(RESERVED\|OPERATOR\)([A-Z_]*, *"\([^"]*\)".*/\2/p' \
    "$root"/translator/lexer/tokens.def | sed 's/\\\\/\\/g'
  printf '%s\n' '&subject' '&pos' '&null' '&fail' '"abc"' "'xyz'" '16r1F' '1.5e3' '\n' '\x41' \
    '\^c' '\177'
} | quote_words > "$out/gtran.dict"
{
  sed -n 's/^BUILTIN("\([^"]*\)".*/\1/p' "$root"/lisp/builtins/builtins.def
  printf '%s\n' '*standard-input*' '*standard-output*' '*evalhook*' '*applyhook*' \
    '*tracenable*' '*tracelimit*' '*breakenable*' '&optional' '&rest' '&aux' ':test' \
    ':test-not' 'lambda' 'macro' 'continue' 'quit' 'Class' 'Object' ':new' ':isnew' \
    ':answer' ':show' 'self' '#\' ',@' '`' '"\e\n\t\\"'
} | quote_words > "$out/orvel.dict"
echo "corpus: $(ls "$out/gtran" | wc -l) gtran seeds, $(ls "$out/orvel" | wc -l) orvel seeds"

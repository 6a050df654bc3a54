#!/usr/bin/env bash
# Checks that a change leaves every printer stream as it was: prints the
# examples, the golden documents of tests/format/fixtures/output and a long
# benchmark document on each family (ESC/P, NEC PR, NEC NM) with 0 and 4
# print threads, as whole velmora runs writing raw streams, then either
# keeps them as the reference or compares them with it.
#
#   bench/stream_identity.sh record DIR    print everything into DIR
#   bench/stream_identity.sh compare DIR   print again and compare with DIR
#
# The build tree: $VELMORA_BUILD_DIR, else build/.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$top/build}
velmora=$build/velmora
home=$build/data
mode=${1:-}
ref=${2:-}
if [ "$mode" != record ] && [ "$mode" != compare ] || [ -z "$ref" ]; then
  echo "usage: $0 record|compare DIR" >&2
  exit 2
fi
if [ ! -x "$velmora" ]; then
  echo "stream_identity: $velmora is not built" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs=$work/docs
mkdir -p "$docs"

# Each document in a folder of its own with its settings (the FM8 beside
# it) and the name "doc.src"; BASE.fm holds the settings without Prn=.
for src in "$top"/examples/*.src; do
  name=$(basename "$src" .src)
  mkdir -p "$docs/ex-$name"
  cp "$src" "$docs/ex-$name/doc.src"
  fm=$(dirname "$src")/$name.FM8
  [ -f "$fm" ] || fm=$home/VQOPT.VM8
  grep -v '^Prn=' "$fm" > "$docs/ex-$name/base.fm" || true
  # Figures and included files the example names are found beside it.
  for f in "$top"/examples/*; do
    case "$f" in *.src | *.FM8 | */run-*) ;; *) cp -r "$f" "$docs/ex-$name/" ;; esac
  done
done
for g in "$top"/tests/format/fixtures/output/*.golden; do
  name=$(basename "$g" .golden)
  d=$docs/golden-$name
  mkdir -p "$d"
  awk '/^---$/ { exit } /^doc: / { sub(/^doc: /, ""); printf "%s\r\n", $0 }' "$g" | iconv -f UTF-8 -t SHIFT_JIS > "$d/doc.src"
  paper=$(awk '/^---$/ { exit } /^paper: / { print $2 }' "$g")
  {
    printf 'Paper=%s\r\nSyntax=8\r\n' "${paper:-B5}"
    awk '/^---$/ { exit } /^settings: / { sub(/^settings: /, ""); n = split($0, s, ";"); for (i = 1; i <= n; i++) if (s[i] != "") printf "%s\r\n", s[i] }' "$g"
  } > "$d/base.fm"
done
# A long document: 20 pages of the benchmark's shape.
mkdir -p "$docs/long"
awk 'BEGIN {
  printf "!TL=Bench\r\n!Math\r\n"
  for (p = 0; p < 20; p++) {
    printf "Section %d\r\n", p + 1
    for (i = 0; i < 18; i++) {
      printf "text line %d of page %d with x^2+y^2 and a*b\r\n", i, p
      if (i % 3 == 2) printf "center(x=(-b+sqrt(b^2-4*a*c))/(2*a) , sum(k=1,n,k^2))\r\n"
    }
    printf "!English\r\nRunning text {@sqrt(x^2+y^2)} in English.\r\n!Math\r\n!PageNew\r\n"
  }
}' > "$docs/long/doc.src"
grep -v '^Prn=' "$home/VQOPT.VM8" > "$docs/long/base.fm" || true

out=$work/out
[ "$mode" = record ] && out=$ref
mkdir -p "$out"
for d in "$docs"/*/; do
  name=$(basename "$d")
  for fam in VP PR NM; do
    { printf 'Prn=%s\r\n' "$fam"; cat "$d/base.fm"; } > "$d/doc.FM8"
    for threads in 0 4; do
      for key in P A; do
        f=$out/$name.$fam.$key.t$threads.prn
        (cd "$d" && VELMORA_PRINT_THREADS=$threads "$velmora" --home="$home" --display=headless \
          --dump-screen=/dev/null -q --printer=raw:"$f" "doc.src/A$key" >/dev/null 2>"$f.err") || true
      done
    done
  done
done

if [ "$mode" = record ]; then
  echo "stream_identity: $(ls "$out"/*.prn | wc -l) streams recorded in $out"
  exit 0
fi
bad=0
for f in "$ref"/*.prn; do
  n=$(basename "$f")
  if ! cmp -s "$f" "$out/$n"; then
    echo "differs: $n"
    bad=$((bad + 1))
  fi
done
total=$(ls "$ref"/*.prn | wc -l)
if [ "$bad" = 0 ]; then
  echo "stream_identity: all $total streams identical"
else
  echo "stream_identity: $bad of $total streams differ" >&2
  exit 1
fi

#!/usr/bin/env bash
# Pages per second of velmora against groff on equivalent documents.
#
# velmora: the benchmark format_print_bench prints its 200-page document
# (Japanese running text, displayed formulas, English lines, 30 lines a
# page) to the ESC/P byte stream. groff: an English document of the same
# shape (a heading, 18 lines of text with six displayed eqn formulas of the
# same kinds, four more lines, a page break; 200 pages) through
# "groff -e -ms -Tps". The best of five runs of each counts.
#
#   bench/groff_compare.sh            (the build tree: $VELMORA_BUILD_DIR, else build/)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$top/build}
bench=$build/format_print_bench

if [ ! -x "$bench" ]; then
  echo "groff_compare: $bench is not built (cmake --build $build --target format_print_bench)" >&2
  exit 1
fi

# Each repetition of the benchmark is one run; its best counts, as groff's
# best run does below.
json=$("$bench" --benchmark_filter='BM_PrintVP' --benchmark_repetitions=5 --benchmark_format=json 2>/dev/null)
best_of() {
  awk -v key="$1" '/"run_type": "iteration"/ { want = 1 } /"run_type": "aggregate"/ { want = 0 }
    want && $0 ~ "\"" key "\"" { gsub(/[^0-9.e+]/, "", $2); if ($2 + 0 > best) best = $2 + 0 }
    END { if (best) print best }' <<<"$json"
}
velmora_rate=$(best_of 'pages/s')
threads=$(best_of print_threads)
if [ -z "$velmora_rate" ]; then
  echo "groff_compare: the benchmark gave no figure" >&2
  exit 1
fi
echo "velmora: $(printf '%.0f' "$velmora_rate") pages/s to the ESC/P byte stream ($(printf '%.0f' "${threads:-0}") print threads; VELMORA_PRINT_THREADS chooses)"

if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed (Debian package groff): no comparison."
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v pages=200 'BEGIN {
  eq[0] = "x = {-b +- sqrt {b sup 2 - 4ac}} over {2a}"
  eq[1] = "sum from {k=1} to n k sup 2 = {n(n+1)(2n+1)} over 6"
  eq[2] = "int from 0 to inf e sup {-x sup 2} dx = {sqrt pi} over 2"
  eq[3] = "left ( matrix { ccol { a above c } ccol { b above d } } right ) left ( matrix { ccol { x above y above z } } right ) = left ( matrix { ccol { p above q } } right )"
  eq[4] = "a sub {n+1} = a sub n + d ,~ root 3 of x ,~ alpha sup 2 + beta sup 2 = gamma sup 2"
  eq[5] = "lim from {n -> inf} ( 1 + 1 over n ) sup n = e ,~ {df} over {dx} = f prime"
  tx[0] = "This document is a long example written in the language for technical documents."
  tx[1] = "The lines of running text are read as formulas and print in the printer font."
  tx[2] = "We use the formula for the roots of a quadratic equation to find the value of x."
  tx[3] = "Here alpha and beta are constants, n is natural and the sum runs from k=1 to n."
  tx[4] = "Symbols and fractions go to the printer as bit images, band by band for each line."
  tx[5] = "The identity for the square of a sum is basic to expansion and is used very often."
  en[0] = "Running text in English mode is set in the printer'"'"'s own font."
  en[1] = "A formula can sit in the text: the root of x squared plus y squared."
  en[2] = "The quick brown fox jumps over the lazy dog, again and again."
  en[3] = "Numbers such as 3.14159 and 2.71828 print as they are written."
  for (p = 0; p < pages; p++) {
    print ".NH"
    print "Section " (p + 1) ": formulas and text"
    print ".PP"
    for (i = 0; i < 18; i++) {
      print tx[(p + i) % 6]
      if (i % 3 == 2) { print ".EQ"; print eq[(p + int(i / 3)) % 6]; print ".EN" }
    }
    for (i = 0; i < 4; i++) print en[(p + i) % 4]
    print ".bp"
  }
}' > "$work/doc.ms"

macros=(-ms)
if ! printf '.PP\nx\n' | groff -ms -Tps >/dev/null 2>&1; then
  # groff-base alone has no ms macros: a stand-in for the four that the
  # document uses, so that eqn, troff and the PostScript driver still do
  # the whole work.
  printf '.de NH\n.sp\n.ft B\n..\n.de PP\n.ft R\n.sp\n.ti 2m\n..\n.de EQ\n.sp\n.ce\n..\n.de EN\n.sp\n..\n' > "$work/ms.tmac"
  cat "$work/ms.tmac" "$work/doc.ms" > "$work/doc2.ms"
  mv "$work/doc2.ms" "$work/doc.ms"
  macros=()
  echo "(the groff ms macros are not installed, Debian package groff: a minimal stand-in is used)"
fi

best=""
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  groff -e "${macros[@]}" -Tps "$work/doc.ms" > "$work/doc.ps" 2>/dev/null
  end=$(date +%s%N)
  ns=$((end - start))
  if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done
pages=$(grep -c '^%%Page:' "$work/doc.ps" || true)
groff_rate=$(awk -v p="$pages" -v ns="$best" 'BEGIN { printf "%.1f", p / (ns / 1e9) }')
echo "groff:   $(printf '%.0f' "$groff_rate") pages/s (groff -e${macros[*]:+ ${macros[*]}} -Tps, $pages pages in $((best / 1000000)) ms)"
awk -v v="$velmora_rate" -v g="$groff_rate" 'BEGIN { printf "ratio:   %.2f (velmora / groff; the goal is 10)\n", v / g }'

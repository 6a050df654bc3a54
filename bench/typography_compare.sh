#!/usr/bin/env bash
# Velmora's formulas beside the same formulas from groff's eqn, at the same
# size, in one PNG: each row is one formula, velmora's on the left (as
# `velmora --render` draws it, one printer dot a pixel: the normal size's
# 24-dot glyphs at 180 dots per inch, an em of 9.6 points), eqn's on the
# right (groff -e at 9.6 points, rasterised by Ghostscript at 180 dots per
# inch without smoothing, so both are dots of the same printer).
#
#   bench/typography_compare.sh [OUT.png]     default docs/typography/velmora-eqn.png
#
# Needs the build tree's velmora ($VELMORA_BUILD_DIR, else build/), groff
# (scripts/setup --bench installs it), Ghostscript and ImageMagick.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${VELMORA_BUILD_DIR:-$top/build}
out=${1:-$top/docs/typography/velmora-eqn.png}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

for tool in groff gs convert identify; do
  command -v "$tool" > /dev/null || { echo "typography_compare: $tool is missing (scripts/setup --bench)" >&2; exit 1; }
done
[ -x "$build/velmora" ] || { echo "typography_compare: $build/velmora is not built" >&2; exit 1; }

# One formula a line: velmora's text, a tab, eqn's text.
formulas=$(cat <<'EOF'
n(n+1)(2n+1)	n(n+1)(2n+1)
f(x)=ax+b	f(x)=ax+b
f'(x)=2x-1	f prime (x)=2x-1
y=10x+11	y=10x+11
a[n+1]=a[n]+d	a sub {n+1} = a sub n + d
x^(2n+1)+y^2<z	x sup {2n+1} + y sup 2 < z
x=(-b±sqrt(b^2-4*a*c))/(2*a)	x = {-b +- sqrt {b sup 2 -4ac}} over {2a}
sum(k=1,n,k^2)=(n*(n+1)*(2*n+1))/6	sum from {k=1} to n k sup 2 = {n(n+1)(2n+1)} over 6
int(0,1,x^2 dx)=1/3	int from 0 to 1 x sup 2 dx = 1 over 3
α+β>=γ	alpha + beta >= gamma
EOF
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rows=()
i=0
while IFS=$'\t' read -r v e; do
  i=$((i + 1))
  "$build/velmora" --render="$v" --out="$tmp/v$i.png" --scale=1
  printf '.ps 9.6\n.EQ\n%s\n.EN\n' "$e" | groff -e -Tps > "$tmp/e$i.ps"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r180 -dTextAlphaBits=1 -dGraphicsAlphaBits=1 \
    -sOutputFile="$tmp/e$i.png" "$tmp/e$i.ps"
  for side in v e; do
    convert "$tmp/$side$i.png" -colorspace Gray -threshold 50% -trim +repage "$tmp/$side$i-ink.png"
    h=$(identify -format %h "$tmp/$side$i-ink.png")
    convert "$tmp/$side$i-ink.png" -gravity west -background white -extent "460x$((h + 16))" "$tmp/$side$i-cell.png"
  done
  convert -background white -gravity center "$tmp/v$i-cell.png" "$tmp/e$i-cell.png" +append "$tmp/row$i.png"
  rows+=("$tmp/row$i.png")
done <<< "$formulas"

convert -background white -font "$font" -pointsize 14 -fill black \
  label:"velmora --render, size 4 (24-dot glyphs, 180 dpi)" -gravity west -extent 460x24 "$tmp/hv.png"
convert -background white -font "$font" -pointsize 14 -fill black \
  label:"groff -e, 9.6 pt, 180 dpi" -gravity west -extent 460x24 "$tmp/he.png"
convert "$tmp/hv.png" "$tmp/he.png" +append "$tmp/head.png"
mkdir -p "$(dirname "$out")"
convert "$tmp/head.png" "${rows[@]}" -append -bordercolor white -border 12 -colorspace Gray -threshold 50% \
  -type bilevel "$tmp/all.png"
mv "$tmp/all.png" "$out"
echo "typography_compare: $out"

#!/usr/bin/env bash
# Print speed of velmora against groff, measured as a user meets it: whole
# processes on both sides, each writing its output to a file, in
# interleaved pairs (velmora, groff, groff, velmora, ...), the median of
# the runs, on the cores that taskset gives.
#
# The documents: velmora's 140 pages of Japanese running text, displayed
# formulas and English lines (30 lines a page, the shape of the in-process
# benchmark format_print_bench), and an English document of the same shape
# for "groff -e -ms" (a heading, 18 lines of text with six displayed eqn
# formulas of the same kinds, four more lines, a page break). Both sides'
# page counts are read back from their outputs and must agree.
#
# Pairs (the goals: ESC/P 8x groff on one core, 10x on two; PDF 5x on two):
#   velmora DOC/AP --printer=FILE        (ESC/P stream)  groff -e -ms -Tps  > FILE
#   velmora DOC/AP --printer=pdf:FILE    (vector PDF)    groff -e -ms -Tpdf > FILE
#   velmora DOC/AP --printer=pdf-exact:FILE (the printer's dots) groff -e -ms -Tpdf > FILE
# and the sizes of the two PDFs; then velmora alone: the virtual printer
# turning the ESC/P stream into PNG pages (prnrender, pages per second on
# one core), the wall time of a 1-page print (many runs), the peak memory
# of the long document and of one --long-pages long; and the in-process
# Google Benchmark figures beside them for profiling (format_print_bench,
# prnrender_pages_bench).
#
# Each run is timed by a shell already on the given cores, around the
# program's own process (started and waited for), so that neither side
# pays for taskset or the timing.
#
#   bench/groff_compare.sh [--cpus=LIST ...] [--runs=N] [--pages=N] [--long-pages=N] [--no-inprocess]
#
# --cpus=LIST   a taskset CPU list to measure on; may be given more than
#               once (default: one core and two cores, the first CPUs this
#               shell may use)
# --runs=N      pairs per measurement (default 7, at least 5)
# --pages=N     pages of the long document (default 140)
# --long-pages=N  pages of the document whose peak memory is measured
#               besides (default 400)
# The build tree: $VELMORA_BUILD_DIR, else build/.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$top/build}
velmora=$build/velmora
home=$build/data

runs=7
pages=140
long_pages=400
inprocess=1
cpu_sets=()
for arg in "$@"; do
  case "$arg" in
    --cpus=*) cpu_sets+=("${arg#--cpus=}") ;;
    --runs=*) runs=${arg#--runs=} ;;
    --pages=*) pages=${arg#--pages=} ;;
    --long-pages=*) long_pages=${arg#--long-pages=} ;;
    --no-inprocess) inprocess=0 ;;
    *) echo "groff_compare: unknown option $arg" >&2; exit 2 ;;
  esac
done
if [ "$runs" -lt 5 ]; then
  echo "groff_compare: --runs must be at least 5" >&2
  exit 2
fi

if [ ! -x "$build/prnrender" ]; then
  echo "groff_compare: $build/prnrender is not built (it counts the pages of the ESC/P stream)" >&2
  exit 1
fi
for tool in taskset pdfinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "groff_compare: $tool is missing (Debian packages util-linux, poppler-utils)" >&2
    exit 1
  fi
done
if [ ! -x "$velmora" ]; then
  echo "groff_compare: $velmora is not built (cmake --build $build --target velmora velmora_data)" >&2
  exit 1
fi
have_groff=1
if ! command -v groff >/dev/null 2>&1 || ! printf '.PP\nx\n' | groff -ms -Tpdf >/dev/null 2>&1; then
  have_groff=0
  echo "groff with the ms macros and gropdf is not installed (Debian package groff): velmora's figures only."
fi

if [ ${#cpu_sets[@]} -eq 0 ]; then
  # The first one and two CPUs of this shell's affinity.
  allowed=$(taskset -cp $$ | sed 's/.*: *//')
  first=$(awk -v list="$allowed" 'BEGIN {
      n = split(list, parts, ",")
      for (i = 1; i <= n && got < 2; i++) {
        m = split(parts[i], r, "-"); lo = r[1]; hi = (m > 1 ? r[2] : r[1])
        for (c = lo; c <= hi && got < 2; c++) { out = out (got ? "," : "") c; got++ }
      }
      print out }')
  cpu_sets=("${first%%,*}")
  if [ "$first" != "${first%%,*}" ]; then cpu_sets+=("$first"); fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the documents -----------------------------------------------------

# velmora's document (UTF-8 here, Shift-JIS with CRLF for the program), the
# same text as format_print_bench's.
make_velmora_doc() {  # PAGES OUT
  awk -v pages="$1" 'BEGIN {
    tx[0] = "この文書は、技術文書を書くための言語を使った長い例文である。"
    tx[1] = "本文の行は数式として読まれ、漢字とかなはプリンタの文字で印刷される。"
    tx[2] = "二次方程式 a*x^2+b*x+c=0 の解の公式を使って x の値を求める。"
    tx[3] = "ここで α と β は定数、n は自然数であり、和は k=1 から n までとる。"
    tx[4] = "記号や分数はビットイメージとして、行の帯ごとにプリンタへ送られる。"
    tx[5] = "式 (a+b)^2=a^2+2*a*b+b^2 は展開の基本であり、よく使われる。"
    eq[0] = "center(x=(-b±sqrt(b^2-4*a*c))/(2*a))"
    eq[1] = "center(sum(k=1,n,k^2)=(n*(n+1)*(2*n+1))/6)"
    eq[2] = "center(int(0,∞,e^(-x^2) dx)=sqrt($pi)/2)"
    eq[3] = "center(pmat(a,b,c,d) cvec(x,y,z)=bra(22,mat(2,1,p,q)))"
    eq[4] = "center(a[n+1]=a[n]+d ,  root(x,3) ,  α^2+β^2=γ^2)"
    eq[5] = "center(lim(n,∞,(1+1/n)^n)=e ,  deriv(f,x)=f^($prime))"
    en[0] = "Running text in English mode is set in the printer'"'"'s own font."
    en[1] = "A formula can sit in the text: {@sqrt(x^2+y^2)} or {@(a+b)/2}."
    en[2] = "The quick brown fox jumps over the lazy dog, again and again."
    en[3] = "Numbers such as 3.14159 and 2.71828 print as they are written."
    printf "!TL=ベンチマーク\r\n!Math\r\n"
    for (p = 0; p < pages; p++) {
      printf "第%d節　数式と本文\r\n", p + 1
      for (i = 0; i < 18; i++) {
        printf "%s\r\n", tx[(p + i) % 6]
        if (i % 3 == 2) printf "%s\r\n", eq[(p + int(i / 3)) % 6]
      }
      printf "!English\r\n"
      for (i = 0; i < 4; i++) printf "%s\r\n", en[(p + i) % 4]
      printf "!Math\r\n!PageNew\r\n"
    }
  }' | iconv -f UTF-8 -t SHIFT_JIS > "$2"
}

make_groff_doc() {  # PAGES OUT
  awk -v pages="$1" 'BEGIN {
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
      if (p + 1 < pages) print ".bp"
    }
  }' > "$2"
}

# The documents print with the data directory's settings on the ESC/P
# family; the format file beside the document says so.
mkdir -p "$work/v"
make_velmora_doc "$pages" "$work/v/long.src"
make_velmora_doc 1 "$work/v/one.src"
settings=$(sed 's/^Prn=.*/Prn=VP\r/' "$home/VQOPT.VM8")
printf '%s\n' "$settings" > "$work/v/long.FM8"
cp "$work/v/long.FM8" "$work/v/one.FM8"
make_groff_doc "$pages" "$work/long.ms"

# --- page counts ---------------------------------------------------------

# Pages of an ESC/P stream: the sheets the virtual printer makes of it
# (form-feed bytes also occur inside bit images, so they cannot be counted).
escp_pages() {
  "$build/prnrender" --family=VP --paper=A4 "$1" "$work/check.pdf" >/dev/null 2>&1 && pdf_pages "$work/check.pdf"
}
pdf_pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }
ps_pages() { grep -c '^%%Page:' "$1" || true; }

# --- the runs ------------------------------------------------------------


# Runs one command on CPUS in DIR with its standard output to OUT; prints
# the wall time in ns, taken by a shell on those CPUs around the command's
# process.
timed() {  # CPUS DIR OUT CMD...
  local cpus=$1 dir=$2 out=$3; shift 3
  taskset -c "$cpus" bash -c '
    cd "$1" || exit 1; out=$2; errors=$3; shift 3
    start=${EPOCHREALTIME/[.,]/}
    "$@" > "$out" 2>>"$errors"
    end=${EPOCHREALTIME/[.,]/}
    echo $(((end - start) * 1000))' timed "$dir" "$out" "$work/errors" "$@"
}

# velmora runs in the document's folder, as a user would (the format file
# is read from there).
run_velmora() {  # CPUS DEST DOC
  timed "$1" "$work/v" /dev/null "$velmora" --home="$home" --display=headless --dump-screen=/dev/null \
    --printer="$2" "$3/AP"
}
run_groff() {  # CPUS DEVICE OUT
  timed "$1" "$work" "$3" groff -e -ms "-T$2" "$work/long.ms"
}

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print int((a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }

# One comparison: interleaved pairs, the order swapped every pair.
#   compare CPUS LABEL VELMORA-DEST VELMORA-FILE VELMORA-COUNTER GROFF-DEVICE GROFF-FILE GROFF-COUNTER [GOAL]
compare() {
  local cpus=$1 label=$2 vdest=$3 vfile=$4 vcount=$5 gdev=$6 gfile=$7 gcount=$8 goal=${9:+ (the goal: $9x)}
  local vt=() gt=() i t
  for ((i = 0; i < runs; i++)); do
    rm -f "$vfile" "$gfile"
    if ((i % 2 == 0)); then
      vt+=("$(run_velmora "$cpus" "$vdest" long.src)")
      if [ "$have_groff" = 1 ]; then gt+=("$(run_groff "$cpus" "$gdev" "$gfile")"); fi
    else
      if [ "$have_groff" = 1 ]; then gt+=("$(run_groff "$cpus" "$gdev" "$gfile")"); fi
      vt+=("$(run_velmora "$cpus" "$vdest" long.src)")
    fi
  done
  local vp gp vm gm
  vp=$($vcount "$vfile")
  vm=$(printf '%s\n' "${vt[@]}" | median)
  if [ "$vp" != "$pages" ]; then
    echo "groff_compare: velmora printed $vp pages, not $pages ($label)" >&2
    cat "$work/errors" >&2
    exit 1
  fi
  if [ "$have_groff" = 0 ]; then
    printf '  %-26s velmora %4d pages %8s ms  %6.0f pages/s\n' "$label" "$vp" "$(ms "$vm")" \
      "$(awk -v p="$vp" -v ns="$vm" 'BEGIN { print p / (ns / 1e9) }')"
    return
  fi
  gp=$($gcount "$gfile")
  gm=$(printf '%s\n' "${gt[@]}" | median)
  if [ "$gp" != "$vp" ]; then
    echo "groff_compare: groff made $gp pages, velmora $vp ($label): not comparable" >&2
    exit 1
  fi
  printf '  %-22s velmora %7s ms, groff %7s ms (%d pages each): velmora %5.2fx groff'"'"'s pages/s%s\n' "$label" \
    "$(ms "$vm")" "$(ms "$gm")" "$vp" "$(awk -v v="$vm" -v g="$gm" 'BEGIN { print g / v }')" "$goal"
}

echo "whole processes, outputs written to files, $runs interleaved pairs, medians"
for cpus in "${cpu_sets[@]}"; do
  n=$(awk -v l="$cpus" 'BEGIN { n = split(l, p, ","); c = 0
      for (i = 1; i <= n; i++) { m = split(p[i], r, "-"); c += (m > 1 ? r[2] - r[1] + 1 : 1) } print c }')
  echo "taskset -c $cpus ($n core$([ "$n" = 1 ] || echo s)):"
  goal=""
  if [ "$n" = 1 ]; then goal=8; elif [ "$n" = 2 ]; then goal=10; fi
  compare "$cpus" "ESC/P stream vs -Tps" "$work/v.prn" "$work/v.prn" escp_pages ps "$work/g.ps" ps_pages "$goal"
  goal=""
  if [ "$n" = 2 ]; then goal=5; fi
  compare "$cpus" "vector PDF vs -Tpdf" "pdf:$work/v.pdf" "$work/v.pdf" pdf_pages pdf "$work/g.pdf" pdf_pages "$goal"
  compare "$cpus" "exact PDF vs -Tpdf" "pdf-exact:$work/x.pdf" "$work/x.pdf" pdf_pages pdf "$work/g.pdf" pdf_pages "$goal"
done

# The sizes (the goals: the vector PDF no larger than groff's, the exact
# one at most 1.5x).
for kind in "vector v 1" "exact x 1.5"; do
  set -- $kind
  vsize=$(stat -c %s "$work/$2.pdf")
  if [ "$have_groff" = 1 ]; then
    gsize=$(stat -c %s "$work/g.pdf")
    printf '%s PDF size (%d pages): velmora %d KB, groff -Tpdf %d KB: %.2fx groff (the goal: at most %sx)\n' "$1" \
      "$pages" $((vsize / 1024)) $((gsize / 1024)) "$(awk -v v="$vsize" -v g="$gsize" 'BEGIN { print v / g }')" "$3"
  else
    printf '%s PDF size (%d pages): velmora %d KB\n' "$1" "$pages" $((vsize / 1024))
  fi
done

# The virtual printer alone: the long document's ESC/P stream to PNG pages
# on one core (the goal: 300 pages/s a core).
cpu1=${cpu_sets[0]%%,*}
png=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/png" && mkdir -p "$work/png"
  png+=("$(timed "$cpu1" "$work" /dev/null "$build/prnrender" --family=VP --paper=A4 "$work/v.prn" "$work/png/p.png")")
done
pngs=$(ls "$work/png" | wc -l)
if [ "$pngs" != "$pages" ]; then
  echo "groff_compare: prnrender made $pngs PNG pages, not $pages" >&2
  exit 1
fi
pm=$(printf '%s\n' "${png[@]}" | median)
printf 'PNG pages (prnrender, ESC/P stream of %d pages, taskset -c %s): %s ms, %.0f pages/s (the goal: 300 a core)\n' \
  "$pages" "$cpu1" "$(ms "$pm")" "$(awk -v p="$pages" -v ns="$pm" 'BEGIN { print p / (ns / 1e9) }')"

# Peak memory (the goal: under 32 MB for any length), the long document and
# a longer one (whose buffer needs more than the default memory).
peak_kb() {  # CPUS DOC
  (cd "$work/v" && VELMORA_MEMORY_KB=16384 /usr/bin/time -f '%M' -o "$work/rss" taskset -c "$1" "$velmora" --home="$home" \
    --display=headless --dump-screen=/dev/null -q --printer="$work/rss.prn" "$2/AP" 2>>"$work/errors") && cat "$work/rss"
}
if [ -x /usr/bin/time ]; then
  make_velmora_doc "$long_pages" "$work/v/longer.src"
  cp "$work/v/long.FM8" "$work/v/longer.FM8"
  for cpus in "${cpu_sets[@]}"; do
    printf 'peak RSS (ESC/P, taskset -c %s): %d pages %s KB, %d pages %s KB (the goal: under 32 MB)\n' "$cpus" \
      "$pages" "$(peak_kb "$cpus" long.src)" "$long_pages" "$(peak_kb "$cpus" longer.src)"
  done
fi

# A 1-page print, many runs (the goal: under 5 ms wall): to a new file, and
# over the file of the run before (a file that replaces one is flushed to
# the disk before it takes the name, so that the earlier one is never lost).
one=()
again=()
for ((i = 0; i < 4 * runs; i++)); do
  rm -f "$work/one.prn"
  one+=("$(run_velmora "${cpu_sets[0]}" "$work/one.prn" one.src)")
  again+=("$(run_velmora "${cpu_sets[0]}" "$work/one.prn" one.src)")
done
one_line() {  # LABEL TIMES...
  local label=$1; shift
  printf '1-page print (ESC/P, taskset -c %s, %d runs, %s): median %s ms, best %s ms (the goal: under 5 ms)\n' \
    "${cpu_sets[0]}" "$#" "$label" "$(ms "$(printf '%s\n' "$@" | median)")" "$(ms "$(printf '%s\n' "$@" | sort -n | head -1)")"
}
one_line "a new file" "${one[@]}"
one_line "replacing a file" "${again[@]}"

# --- in-process figures, for profiling ---------------------------------------

if [ "$inprocess" = 1 ]; then
  last=${cpu_sets[${#cpu_sets[@]}-1]}
  echo "in process (Google Benchmark on taskset -c $last; set-up not timed, output counted or written):"
  if [ -x "$build/format_print_bench" ]; then
    taskset -c "$last" "$build/format_print_bench" --benchmark_filter='BM_PrintVP|BM_PrintPdf' --benchmark_format=json 2>/dev/null |
      awk '/"name":/ { gsub(/[",]/, "", $2); name = $2 }
           /"pages\/s":/ { gsub(/[^0-9.e+]/, "", $2); rate[name] = $2 }
           /"print_threads":/ { gsub(/[^0-9.e+]/, "", $2); thr[name] = $2 }
           END { for (n in rate) printf "  %-26s %6.0f pages/s%s\n", n, rate[n], (n in thr ? sprintf(" (%d print threads)", thr[n]) : "") }'
  fi
  if [ -x "$build/prnrender_pages_bench" ]; then
    taskset -c "${cpu_sets[0]}" "$build/prnrender_pages_bench" --benchmark_format=json 2>/dev/null |
      awk '/"name":/ { gsub(/[",]/, "", $2); name = $2 }
           /"pages_per_second":/ { gsub(/[^0-9.e+]/, "", $2); printf "  %-26s %6.0f pages/s\n", name, $2 }'
  fi
fi

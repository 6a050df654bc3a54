#!/usr/bin/env bash
# The installed tree: cmake --install puts the programs, their data, the
# manual pages and the documentation in place; moved to another directory,
# the tree still prints with its own data, and never with the build tree's.
#   install_tree.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install_tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/moved"
p=$tmp/moved

for d in bin share/velmora share/velmora/FONTS share/man/man1 share/doc/velmora share/doc/velmora/examples; do
  [ -d "$p/$d" ] || fail "no $d"
done
for f in share/velmora/VQOPT.VM8 share/velmora/EWIDTH.DAT share/velmora/CHARPAT.DAT share/doc/velmora/README.md \
         share/doc/velmora/document-language.md share/doc/velmora/examples/paper.src; do
  [ -f "$p/$f" ] || fail "no $f"
done

# Each program is there, and its manual page renders without a warning.
for prog in velmora prnrender idxsort fontedit; do
  [ -x "$p/bin/$prog" ] || fail "no bin/$prog"
  page=$p/share/man/man1/$prog.1
  [ -f "$page" ] || fail "no manual page for $prog"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/man.err")
  [ ! -s "$tmp/man.err" ] || fail "man -l $prog.1: $(cat "$tmp/man.err")"
  grep -q "^NAME" <<<"$out" || fail "man -l $prog.1 shows no NAME section"
  grep -q "$prog" <<<"$out" || fail "man -l $prog.1 does not name $prog"
done

# The moved tree prints the example with its own settings: ESC/P as
# installed, NEC PR once its VQOPT.VM8 says so.
mkdir "$tmp/work"
cd "$tmp/work"
cp "$p/share/doc/velmora/examples/paper.src" .
unset VELMORA_HOME VELMORA_PRINTER VELMORA_ENCODING
"$p/bin/velmora" -q paper.src/AP --printer=raw:vp.prn </dev/null >/dev/null 2>"$tmp/err" \
  || fail "printing with the installed data failed: $(cat "$tmp/err")"
[ "$(head -c 2 vp.prn | od -An -tx1 | tr -d ' ')" = 1c53 ] || fail "the installed settings did not print ESC/P"
printf 'Font=FONTS\\\r\nPrn=PR\r\nPaper=A4\r\n' >"$p/share/velmora/VQOPT.VM8"
"$p/bin/velmora" -q paper.src/AP --printer=raw:pr.prn </dev/null >/dev/null 2>"$tmp/err" \
  || fail "printing after changing VQOPT.VM8 failed: $(cat "$tmp/err")"
[ "$(head -c 6 pr.prn)" = "$(printf '\r\033L000')" ] || fail "the changed VQOPT.VM8 did not choose NEC PR"

# Without its settings the tree says so; it does not take the build tree's.
rm "$p/share/velmora/VQOPT.VM8"
if "$p/bin/velmora" paper.src/AP --printer=raw:none.prn </dev/null >/dev/null 2>"$tmp/err"; then
  fail "printed without a settings file"
fi
grep -q "settings file was not found" "$tmp/err" || fail "no word of the missing settings: $(cat "$tmp/err")"
echo "install_tree: ok"

#!/usr/bin/env bash
# Prints every example of docs/document-language.md with the build tree's
# velmora and fails when one ends with an error or a warning, so that the
# reference stays true. An example is an indented block; the report sample
# ("try.src:...") and the format file ("Font=...") are no documents.
#   doc_examples.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# Blocks of indented lines; blank lines inside a block belong to it.
awk -v dir="$tmp" '
  function flush() { if (n > 0) { f = sprintf("%s/ex%02d.txt", dir, ++k); for (i = 1; i <= n; i++) print lines[i] > f; close(f) } n = 0; blanks = 0 }
  /^    / { while (blanks > 0) { lines[++n] = ""; blanks-- } lines[++n] = substr($0, 5); next }
  /^$/ { if (n > 0) blanks++; next }
  { flush() }
  END { flush() }
' "$src/docs/document-language.md"

count=0
failed=0
for ex in ex*.txt; do
  case "$(head -n 1 "$ex")" in
    try.src:* | Font=*) continue ;;
  esac
  count=$((count + 1))
  doc=${ex%.txt}.src
  # The reference is UTF-8 with LF line ends, as an editor writes it.
  cp "$ex" "$doc"
  if ! "$build/velmora" --home="$build/data" -q "$doc/AP" --printer=raw:out.prn </dev/null >/dev/null 2>err.txt ||
     [ -s err.txt ]; then
    echo "doc_examples: this example fails:" >&2
    sed 's/^/  | /' "$ex" >&2
    sed 's/^/  > /' err.txt >&2
    failed=$((failed + 1))
  fi
done
[ "$count" -gt 0 ] || { echo "doc_examples: no examples found" >&2; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "doc_examples: all $count examples print"

#!/usr/bin/env bash
# Runs every command the README shows, in order, as a reader would type them
# at the top of the source tree, and fails when one of them fails.
#   readme_commands.sh SOURCE-DIR BUILD-DIR
#
# The commands run in a scratch copy of the tree's examples with build/
# standing for the build tree, and with $HOME in the scratch directory (the
# install lands there). A command is a line of an indented block whose first
# word is a program of the tree (build/..., examples/..., "$HOME/...") or
# cmake or man; document text, output samples, option lists and synopses
# ("[OPTION]...") are not.
# Some commands are not run as written:
#   scripts/setup --example  installs and builds, which is what made this
#                            tree; its last step, examples/run-example, runs
#   scripts/setup --test     is this test suite
#   ... --display=window     needs a display and someone at it (the window's
#                            own tests run it under Xvfb)
# A preview ("/AV") waits for a key at each screen, and velmora without "/A"
# (and without a tool) runs the menu and the editing screen; without a
# terminal the keys come from a script: one at each screen of the preview;
# for the menu "Q"; for a document, ESC back to the menu and "Q", after a
# first ESC for the message of a new document or of a find that finds
# nothing.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/tree" "$tmp/home"
cp -r "$src/examples" "$tmp/tree/"
ln -s "$build" "$tmp/tree/build"
export HOME=$tmp/home
unset VELMORA_HOME VELMORA_PRINTER VELMORA_ENCODING VELMORA_DISPLAY
export MANPAGER=cat PAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8

# The indented lines of README.md, continuation lines joined.
commands=()
pending=""
while IFS= read -r line; do
  if [[ "$line" == "    "* ]]; then
    text=${line#    }
    if [ -n "$pending" ]; then
      text="$pending ${text#"${text%%[! ]*}"}"
      pending=""
    fi
    if [[ "$text" == *'\' ]]; then
      pending=${text%\\}
      continue
    fi
    commands+=("$text")
  fi
done <"$src/README.md"

cd "$tmp/tree"
ran=0
failed=0
for cmd in "${commands[@]}"; do
  # The comment after the command (a "#" after blanks, outside quotes is
  # all the README uses).
  cmd=$(sed -E "s/[[:space:]]+#[[:space:]].*$//" <<<"$cmd")
  first=${cmd%% *}
  [[ "$cmd" == *"[OPTION]"* || "$cmd" == *"--display=window"* ]] && continue
  case "$first" in
    scripts/setup)
      case "$cmd" in
        *--example*) cmd="examples/run-example" ;;
        *) continue ;;
      esac
      ;;
    cmake | man) ;;
    build/* | examples/* | '"$HOME/'*) ;;
    *) continue ;;
  esac
  if [[ "$cmd" != *"--keys"* ]]; then
    if [[ "$cmd" == *"/AV"* ]]; then
      cmd="$cmd --keys-text='<DUMP><CR><DUMP><CR><DUMP><CR><DUMP><CR><DUMP><CR><DUMP><CR>'"
    elif [[ "$first" == build/velmora && "$cmd" != *"/A"* && "$cmd" != *" --"* ]]; then
      read -r -a words <<<"$cmd"
      if [ "${#words[@]}" -eq 1 ]; then
        keys='<DUMP>Q'
      elif [ "${#words[@]}" -gt 2 ] || [ ! -f "${words[1]}" ]; then
        keys='<DUMP><ESC><DUMP><ESC><DUMP>Q'
      else
        keys='<DUMP><ESC><DUMP>Q'
      fi
      cmd="$cmd --keys-text='$keys'"
    fi
  fi
  ran=$((ran + 1))
  if ! (eval "$cmd") </dev/null >"$tmp/out" 2>&1; then
    echo "readme_commands: failed: $cmd" >&2
    sed 's/^/  | /' "$tmp/out" | head -20 >&2
    failed=$((failed + 1))
  fi
done

[ "$ran" -ge 15 ] || { echo "readme_commands: only $ran commands found in README.md" >&2; exit 1; }
[ "$failed" -eq 0 ] || { echo "readme_commands: $failed of $ran commands failed" >&2; exit 1; }
# What the first printing command promises: the PDF beside the document.
[ -f examples/paper.pdf ] || { echo "readme_commands: no examples/paper.pdf" >&2; exit 1; }
echo "readme_commands: all $ran commands ran"

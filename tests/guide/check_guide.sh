#!/usr/bin/env bash
# The user guide cannot go stale unnoticed: its picture script still runs and makes every picture the pages
# name (and no other), its links lead to pages that exist, its key reference is what the program lists
# now, and its command-line page holds every usage line quillborn-cli prints.
# check_guide.sh BIN-DIR GUIDE-DIR
set -euo pipefail
bin=$1
guide=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; status=1; }
status=0

"$guide/make-pictures.sh" "$bin" "$work" > /dev/null || { echo "FAILED: make-pictures.sh does not run" >&2; exit 1; }

named=$(grep -oh '](pictures/[^)]*\.png)' "$guide"/*.md | sed 's/](pictures\///; s/)$//' | sort -u)
[ -n "$named" ] || fail "the guide names no pictures"
for p in $named; do
  [ -f "$work/pictures/$p" ] || fail "pictures/$p is named by the guide but make-pictures.sh does not make it"
  [ -f "$guide/pictures/$p" ] || fail "pictures/$p is named by the guide but missing: run docs/guide/make-pictures.sh build/bin"
done
made=$(cd "$work/pictures" && ls *.png | sort)
for p in $made; do
  grep -qx "$p" <<< "$named" || fail "make-pictures.sh makes pictures/$p, which no page shows"
done
for p in $(cd "$guide/pictures" && ls *.png); do
  [ -f "$work/pictures/$p" ] || fail "pictures/$p is in the guide's folder but no longer made by make-pictures.sh"
  # Small enough for a laptop screen: the width from the PNG header.
  width=$(od -An -tu1 -j16 -N4 "$guide/pictures/$p" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  [ "$width" -le 1280 ] || fail "pictures/$p is $width pixels wide"
done

for page in "$guide"/*.md; do
  for link in $(grep -oh '](\([a-z0-9-]*\.md\)\(#[^)]*\)\?)' "$page" | sed 's/^](//; s/[#)].*$//' | sort -u); do
    [ -f "$guide/$link" ] || fail "$(basename "$page") links to $link, which does not exist"
  done
done
[ -f "$guide/index.md" ] || fail "no index.md"

diff -u "$guide/keys.md" "$work/keys.md" > "$work/keys.diff" ||
  fail "keys.md is not what the program lists now: run docs/guide/make-pictures.sh build/bin
$(cat "$work/keys.diff")"

while IFS= read -r line; do
  line=${line#  }
  case "$line" in quillborn-cli*) grep -qF -- "$line" "$guide/command-line.md" || fail "command-line.md lacks: $line" ;; esac
done < <("$bin/quillborn-cli" --help)

[ $status -eq 0 ] && echo "the guide's $(wc -w <<< "$named") pictures come from make-pictures.sh; links, keys and usage are current"
exit $status

#!/usr/bin/env bash
# Makes every picture of the user guide, and its page of keys, with the program itself on the demo ROM,
# so that the guide shows the windows as they are. Run it after changing a window:
#   docs/guide/make-pictures.sh build/bin            # into docs/guide/pictures and docs/guide/keys.md
#   docs/guide/make-pictures.sh build/bin OUT-DIR    # into OUT-DIR/pictures and OUT-DIR/keys.md
set -euo pipefail
bin=$(cd "$1" && pwd)
guide=$(cd "$(dirname "$0")" && pwd)
out=${2:-$guide}
mkdir -p "$out/pictures"
out=$(cd "$out" && pwd)

# A portable copy with fresh settings: the pictures show what a new user sees, not the builder's choices.
work=$(mktemp -d /var/tmp/quillborn-guide.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$bin/quillborn" "$bin/demo.nes" "$work/"
cp -r "$bin/Data" "$work/Data"
cp -r "$guide" "$work/guide"
export QT_QPA_PLATFORM=offscreen
demo=$work/demo.nes

shot() {
  local name=$1
  shift
  if ! "$work/quillborn" "$@" --screenshot "$out/pictures/$name.png" 2> "$work/err"; then
    cat "$work/err" >&2
    echo "make-pictures: $name failed" >&2
    exit 1
  fi
}

shot start
shot main-window "$demo"
shot main-window-1x "$demo" --zoom 1
shot world-map "$demo" --world
shot whole-stage "$demo" --layout whole --size 1100x520 --mode select --select 9,2,6,3
shot object-mode "$demo" --mode object --enemies on --level 1 --stage 1 --screen 3
shot enemy-properties "$demo" --enemies on --dialog enemy
shot tsa-editor "$demo" --dialog actTSAEditor
shot tile-editor "$demo" --dialog tile
shot palette-editor "$demo" --dialog actPaletteEditor
shot solidity-editor "$demo" --dialog actSolidityEditor
shot level-settings "$demo" --dialog actLevelSettings
shot go-to-stage "$demo" --dialog actGoToLevel
shot replace-block "$demo" --dialog actReplace
shot open-dialog "$demo" --dialog actOpenROM
shot distribution "$demo" --dialog actDistribute
shot preferences "$demo" --dialog actPreferences
shot problems "$demo" --dialog problems
shot keyboard-layout "$demo" --dialog actKeyboardLayout
shot user-guide "$demo" --dialog guide:getting-started.md
shot dark-theme "$demo" --theme Dark
# Backups with the edits their saves wrote: two sessions of edits on a copy, each saved.
hack=$work/hack.nes
cp "$demo" "$hack"
for seed in 3 4; do
  "$work/quillborn" "$hack" --test-edits $seed 9 --test-save 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
  sleep 1  # a backup a second
done
shot backup-manager "$hack" --dialog actBackupManager

"$work/quillborn" --key-reference "$out/keys.md" 2> "$work/err" || { cat "$work/err" >&2; exit 1; }
echo "make-pictures: $(ls "$out/pictures" | wc -l) pictures and keys.md in $out"

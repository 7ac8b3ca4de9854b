#!/usr/bin/env bash
# The editor killed with kill -9 right after random edits, started again, its journal restored and the
# ROM saved: the file is what a save before the kill would have written, and the undo history has the
# same steps, where it stood. Then once more with every restored step undone before the save: the file
# is the ROM as it was. The editor runs offscreen, in a program folder of its own (portable layout).
# crash_test.sh BIN-DIR SEED...
set -euo pipefail
bin=$1
shift
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/run/*; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}

prog=$work/prog
mkdir -p "$prog" "$work/run"
# A link would name the build's folder as the program's; a copy (or a hard link) is a program folder of its own.
ln "$bin/quillborn" "$prog/quillborn" 2>/dev/null || cp "$bin/quillborn" "$prog/quillborn"
cp -r "$bin/Data" "$prog/Data"
printf '[General]\nBackup=0\nAutoCheck=1\n' > "$prog/options.ini"
export QT_QPA_PLATFORM=offscreen
line() { grep "^$1: " "$2" | sed "s/^$1: //"; }
journals() { find "$prog/Recovery" -name '*.journal' 2>/dev/null | wc -l; }

# Starts the editor on ROM with random edits and kills it once they are made.
edit_and_kill() {
  local seed=$1 count=$2 rom=$3 out=$4
  # Started directly, so that the pid is the editor's own.
  "$prog/quillborn" --test-edits "$seed" "$count" "$rom" > "$out" 2> "$out.err" &
  pid=$!
  for _ in $(seq 600); do
    grep -q '^edited: ' "$out" && break
    kill -0 "$pid" 2>/dev/null || fail "the editor ended before its edits were made (seed $seed)"
    sleep 0.1
  done
  grep -q '^edited: ' "$out" || fail "the edits took too long (seed $seed)"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

for seed in "$@"; do
  count=$((20 + 7 * seed))
  r=$work/run
  mkdir -p "$work/a" "$work/b"
  cp "$bin/demo.nes" "$work/a/demo.nes"
  cp "$bin/demo.nes" "$work/b/demo.nes"

  edit_and_kill "$seed" "$count" "$work/a/demo.nes" "$r/killed"
  [ "$(journals)" = 1 ] || fail "no journal after the kill (seed $seed)"
  # Started again: the question is answered Restore, and the ROM saved.
  "$prog/quillborn" --test-answers yes --test-save "$work/a/demo.nes" > "$r/restored" 2> "$r/restored.err" || fail "restore and save (seed $seed)"
  grep -q '^question: Quillborn closed without saving ' "$r/restored.err" || fail "no restore question (seed $seed)"
  # What saving without the kill writes: the same edits on a fresh copy, then a save.
  "$prog/quillborn" --test-edits "$seed" "$count" --test-save "$work/b/demo.nes" > "$r/saved" 2> "$r/saved.err" || fail "edit and save (seed $seed)"

  cmp -s "$work/a/demo.nes" "$work/b/demo.nes" || fail "the restored and saved ROM differs from a save before the kill (seed $seed)"
  [ "$(line opened "$r/restored")" = "$(line edited "$r/killed")" ] || fail "the restored undo history differs (seed $seed)"
  [ "$(line saved "$r/restored")" = "$(line saved "$r/saved")" ] || fail "the undo history after the save differs (seed $seed)"
  case "$(line edited "$r/killed")" in "steps 0 "*) fail "the edits made no steps (seed $seed)" ;; esac
  [ "$(journals)" = 0 ] || fail "a journal is left after the save (seed $seed)"
  echo "seed $seed: $count edits, $(line edited "$r/killed"): restored and saved as a save before the kill"
  rm -rf "$work/a" "$work/b"
done

# Restored, every step undone, saved: the ROM as it was.
seed=$1
mkdir -p "$work/a"
cp "$bin/demo.nes" "$work/a/demo.nes"
edit_and_kill "$seed" 40 "$work/a/demo.nes" "$work/run/killed"
"$prog/quillborn" --test-answers yes --test-undo-all --test-save "$work/a/demo.nes" > "$work/run/undone" 2> "$work/run/undone.err" || fail "restore, undo and save"
cmp -s "$work/a/demo.nes" "$bin/demo.nes" || fail "undoing every restored step did not give the ROM as it was"
echo "restored, all undone and saved: the ROM as it was"

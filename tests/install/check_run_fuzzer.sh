#!/usr/bin/env bash
# fuzz/run-fuzzer takes its seeds from the build folder QB_BUILD names, and keeps its corpora beside the
# fuzz binary: a stand-in binary records what it is given.
# check_run_fuzzer.sh SOURCE-DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
mkdir -p "$work/elsewhere/bin/Data" "$work/fuzzing/bin"
printf '[General]\nName=Given\n' > "$work/elsewhere/bin/Data/Quillborn Demo.ini"
printf 'NES\x1a' > "$work/elsewhere/bin/demo.nes"
for name in quillborn-fuzz quillborn-fuzz-datafile; do
  cat > "$work/fuzzing/bin/$name" <<'STUB'
#!/usr/bin/env bash
# Records its arguments and the seeds made for it.
out=$(dirname "$0")/$(basename "$0").seen
printf '%s\n' "$@" > "$out"
for a in "$@"; do case $a in */generated-seeds) ls "$a" >> "$out" ;; esac; done
STUB
  chmod +x "$work/fuzzing/bin/$name"
done
(cd "$work" && QB_BUILD=elsewhere FUZZ_FRESH=1 "$src/fuzz/run-fuzzer" "$work/fuzzing/bin/quillborn-fuzz-datafile" 5 > /dev/null)
seen=$work/fuzzing/bin/quillborn-fuzz-datafile.seen
grep -qx -- "-max_total_time=5" "$seen" || fail "no time limit: $(cat "$seen")"
grep -qx "Quillborn Demo.ini" "$seen" || fail "the Data folder of QB_BUILD gave no seed: $(cat "$seen")"
grep -qx "$work/fuzzing/corpus-work/datafile/fresh-corpus" "$seen" || fail "the corpus is not beside the fuzz build: $(cat "$seen")"
# The model target's seed is the demo ROM after its data file.
(cd "$work" && QB_BUILD=$work/elsewhere FUZZ_FRESH=1 "$src/fuzz/run-fuzzer" "$work/fuzzing/bin/quillborn-fuzz" 5 > /dev/null)
demo=$work/fuzzing/corpus-work/model/generated-seeds/demo
[ -f "$demo" ] || fail "no seed from the demo ROM of QB_BUILD"
[ "$(head -c 21 "$demo")" = "$(printf '[General]\nName=Given\n')" ] || fail "the seed does not begin with the given data file"
echo "run-fuzzer reads the build folder it is given"

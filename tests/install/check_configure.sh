#!/usr/bin/env bash
# Configures the source tree as a machine without Qt would see it (find_package(Qt6) finds nothing):
# with the UI on, the default, the configure fails and says why; with -DQUILLBORN_UI=OFF it succeeds and
# builds no editor.
# check_configure.sh SOURCE-DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
configure() { cmake -S "$src" -B "$work/$1" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=TRUE -DQUILLBORN_BENCH=OFF "${@:2}" > "$work/$1.log" 2>&1; }
if configure ui-on; then
  fail "the configure went on without Qt: $(tail -3 "$work/ui-on.log")"
fi
grep -q "Qt 6.4 or later (Gui, Widgets, Test) was not found" "$work/ui-on.log" || fail "no reason given: $(tail -5 "$work/ui-on.log")"
configure ui-off -DQUILLBORN_UI=OFF || fail "the core alone did not configure: $(tail -5 "$work/ui-off.log")"
# Listed whole first: grep -q stops reading at its first match, and with pipefail the writer's broken pipe
# would fail the check now and then.
targets=$(ninja -C "$work/ui-off" -t targets all)
grep -q "^quillborn-cli:" <<< "$targets" || fail "no quillborn-cli target"
if grep -qE "^(quillborn|tst_[a-z_]+):" <<< "$targets"; then fail "an editor target without Qt"; fi
echo "without Qt: the UI configure fails, the core configures alone"

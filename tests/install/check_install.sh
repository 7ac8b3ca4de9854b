#!/usr/bin/env bash
# Installs the build into a fresh prefix, freezes it, and runs the installed programs with a fresh HOME:
# both work from the read-only prefix, and what they write lands under HOME only.
# check_install.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
home=$work/home
mkdir -p "$home"
cmake --install "$build" --prefix "$prefix" > /dev/null
chmod -R a-w "$prefix"
snapshot() { (cd "$prefix" && find . -printf '%p %s %T@ %m\n' | sort); }
before=$(snapshot)

run() { env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
# Whether a command's whole output holds a line matching PATTERN; read whole first, so that grep -q
# stopping early cannot break the writer's pipe and fail the command under pipefail.
says() { local pattern=$1 out; shift; out=$(run "$@") && grep -q -- "$pattern" <<< "$out"; }

says "^Mapper: 1 " "$prefix/bin/quillborn-cli" info "$prefix/share/quillborn/demo.nes" || fail "quillborn-cli info"
says "installed layout, settings in $home/.config/quillborn/options.ini" "$prefix/bin/quillborn-cli" --version \
  || fail "quillborn-cli --version names the installed layout"
says "^quillborn [0-9]" "$prefix/bin/quillborn" --version || fail "quillborn --version"
says "^usage: quillborn" "$prefix/bin/quillborn" --help || fail "quillborn --help"
run "$prefix/bin/quillborn" "$prefix/share/quillborn/demo.nes" --screenshot "$home/shot.png" 2> /dev/null || fail "quillborn --screenshot"
[ -s "$home/shot.png" ] || fail "no screenshot"
[ -f "$prefix/share/doc/quillborn/guide/index.md" ] && [ -f "$prefix/share/doc/quillborn/guide/pictures/start.png" ] || fail "the guide is not installed"
run "$prefix/bin/quillborn" "$prefix/share/quillborn/demo.nes" --screenshot "$home/guide.png" --dialog guide 2> /dev/null \
  || fail "the installed program does not find its guide"
run "$prefix/bin/quillborn" --screenshot "$home/start.png" 2> /dev/null || fail "the start page"
[ -f "$home/.config/quillborn/options.ini" ] || fail "no settings under HOME"
[ -f "$home/.local/share/quillborn/Data/data.dat" ] || fail "no user Data folder under HOME"
[ "$(snapshot)" = "$before" ] || fail "the installed prefix changed"

desktop-file-validate "$prefix/share/applications/io.github.quillborn.Quillborn.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.quillborn.Quillborn.metainfo.xml" > /dev/null || fail "metadata"
echo "installed programs work from a read-only prefix; settings and data under HOME only"

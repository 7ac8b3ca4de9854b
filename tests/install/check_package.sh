#!/usr/bin/env bash
# Packs the build as make package does (a .deb for /usr, stripped) and holds it to lintian's pedantic
# checks: no error and no warning.
# check_package.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAILED: cpack (a package needs a maintainer: DEBEMAIL and DEBFULLNAME, or a git checkout)" >&2
  exit 1
fi
deb=$(echo "$work"/*.deb)
[ -f "$deb" ] || { echo "FAILED: no package in $work" >&2; exit 1; }
# Root is warned against but works; the warning is lintian's own, not about the package.
lintian --pedantic --fail-on error,warning "$deb" 2> >(grep -v "running with root privileges" >&2)
echo "$(basename "$deb") passes lintian"

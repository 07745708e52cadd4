#!/bin/sh
# Installs the built program into a scratch prefix and checks that the desktop integration
# files land where the freedesktop conventions expect them and that the desktop's own tools
# accept them.
# Usage: install_test.sh <cmake> <build-dir>
set -eu
cmake=$1
build=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

share=$prefix/share
desktop=$share/applications/quarnel-plenwick.desktop
metainfo=$share/metainfo/com.quarnel.Plenwick.metainfo.xml
[ -x "$prefix/bin/plenwick" ] || fail "bin/plenwick was not installed"
[ -f "$desktop" ] || fail "the desktop entry was not installed"
[ -f "$share/mime/packages/quarnel-plenwick.xml" ] || fail "the MIME definition was not installed"
[ -f "$metainfo" ] || fail "the metainfo was not installed"

grep -qx 'Exec=plenwick %f' "$desktop" || fail "the installed desktop entry does not run plenwick"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
    appstreamcli validate --no-net "$metainfo"
    fail "appstreamcli rejects $metainfo"
}
# The tree as a whole: the metainfo's launchable desktop entry and its icon.
appstreamcli validate-tree --no-net "$prefix" >/dev/null || {
    appstreamcli validate-tree --no-net "$prefix"
    fail "appstreamcli rejects the installed tree"
}
! grep -q '@' "$metainfo" || fail "the metainfo has an unreplaced @VARIABLE@"

if command -v update-mime-database >/dev/null; then
    update-mime-database "$share/mime"
    for type in qxv puz ipuz jpz; do
        grep -q "^[0-9]*:application/x-$type:\\*\\.$type\$" "$share/mime/globs2" ||
            fail "update-mime-database did not take the *.$type glob"
    done
fi

# Every shipped puzzle and icon, whichever exist in the source tree.
for puzzle in "$source_dir"/Data/*.qxv "$source_dir"/Data/*.QXV "$source_dir"/Data/*.puz \
    "$source_dir"/Data/*.ipuz "$source_dir"/Data/*.jpz; do
    [ -e "$puzzle" ] || continue
    [ -f "$share/plenwick/Data/$(basename "$puzzle")" ] || fail "$(basename "$puzzle") was not installed"
done
for icon in "$source_dir"/resources/icons/hicolor/*/apps/quarnel-plenwick.*; do
    [ -e "$icon" ] || continue
    relative=${icon#"$source_dir/resources/icons/"}
    cmp -s "$icon" "$share/icons/$relative" || fail "icon $relative was not installed"
done
echo "install tree OK"

#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and runs the installed
# program from a clean home: its version, an enhancement of one WAV file, and
# the status before and after the media host is installed.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Under the prefix the build was configured with: the machine settings are
# then in PREFIX/etc/iZEL, or in /etc/iZEL for the /usr prefix.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$stage/root cmake --install "$build" >/dev/null
prefix=$stage/root$configured
etc=$prefix/etc
[ "$configured" != /usr ] || etc=$stage/root/etc
fail() { echo "install test: $*" >&2; exit 1; }

[ -f "$etc/iZEL/system.reg" ] || fail "the machine settings are not in $etc/iZEL"
for f in bin/izel share/applications/example.izel.iZEL.desktop \
         share/metainfo/example.izel.iZEL.metainfo.xml share/man/man1/izel.1.gz \
         share/doc/izel/copyright share/doc/izel/changelog.Debian.gz \
         share/icons/hicolor/scalable/apps/izel.svg share/icons/hicolor/16x16/apps/izel.png \
         share/icons/hicolor/256x256/apps/izel.png share/bash-completion/completions/izel \
         share/iZEL/Icons/izel.svg "share/iZEL/Help/iZEL Manual.html"; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
if [ -d "$build/share/iZEL/Skins" ]; then
  [ -f "$prefix/share/iZEL/Skins/default_iZEL/main/skin_definition.txt" ] ||
    fail "the default skin was not installed"
fi

mkdir -p "$stage/home"
izel() {
  env -i PATH=/usr/bin:/bin HOME="$stage/home" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" IZEL_SOUND=off \
    "$prefix/bin/izel" "$@"
}
# One version: the program's, the manual page's and the metadata's.
version=$(izel --version | sed -n 's/^iZEL //p')
[ -n "$version" ] || fail "no version line"
zcat "$prefix/share/man/man1/izel.1.gz" | head -1 | grep -qF "\"iZEL $version\"" ||
  fail "the manual page does not state version $version"
grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/example.izel.iZEL.metainfo.xml" ||
  fail "the metadata does not state version $version"

ffmpeg -nostdin -v error -f lavfi -i 'sine=f=220:d=2' -ac 2 -ar 44100 -c:a pcm_s16le \
  "$stage/in.wav"
izel enhance-wav "$stage/in.wav" "$stage/out.wav" || fail "enhance-wav failed"
[ -s "$stage/out.wav" ] || fail "enhance-wav wrote nothing"

set +e
out=$(izel status 2>&1); code=$?
set -e
[ "$code" -eq 3 ] || fail "status without a media host: exit $code, not 3"
grep -q 'izel library init' <<<"$out" || fail "status does not say how to install the host: $out"
izel library init >/dev/null || fail "library init failed"
out=$(izel status) || fail "status failed after library init: $out"
grep -q 'Play or select a song' <<<"$out" || fail "unexpected status: $out"
# Only the clean home and the staging folder were written.
[ -d "$stage/home/.local/share/iZEL Media Host" ] || fail "the host library is not in the home"
echo "installed and ran from $prefix"

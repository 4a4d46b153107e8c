#!/usr/bin/env bash
# Takes the screenshot of the media host's window for the documentation
# (docs/screenshots/hostwindow.png) under Xvfb, in a private home.
#
# Usage: scripts/screenshots/hostwindow.sh [build folder]   (default: build)
# Needs: xvfb-run, ffmpeg, g++, pkg-config; the build's izel target.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d /tmp/izel-hostwindow-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT

libs=("$build/src/ui/hostwindow/libizel_ui_hostwindow.a" "$build/src/ui/text/libizel_ui_text.a"
      "$build/src/mediahost/libizel_mediahost.a" "$build/src/platform/libizel_platform.a")
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC -Wall -Wextra -Werror -DIZEL_MEDIAHOST_API -I"$root/src" \
    $(pkg-config --cflags Qt6Widgets) "$here/hostwindow_shot.cpp" \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group \
    $(pkg-config --libs Qt6Widgets libavformat libavcodec libswresample libavutil taglib sqlite3 \
        libcdio libcdio_cdda libcdio_paranoia portaudio-2.0) -lpthread -o "$work/shot"

ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "sine=f=440:d=200" -ac 2 \
    -c:a libmp3lame -b:a 256k "$work/song.mp3"
mkdir -p "$work/config" "$work/data" "$work/tmp" "$work/run"
chmod 700 "$work/run"
XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data TMPDIR=$work/tmp \
XDG_RUNTIME_DIR=$work/run IZEL_SOUND=off \
    xvfb-run -a -s "-screen 0 1400x900x24" "$work/shot" "$root/docs/screenshots/hostwindow.png" \
    "$work/song.mp3"
echo "wrote $root/docs/screenshots/hostwindow.png"

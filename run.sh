#!/usr/bin/env bash
# Builds (when needed) and runs iZEL.
#   ./run.sh               the demo: makes a demo home under build/demo once and
#                          runs the main job on it (the windows with a display,
#                          at the terminal without one)
#   ./run.sh --headless    the demo at the terminal, display or not
#   ./run.sh ARGS...       izel ARGS... on your own settings and library
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DIZEL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target izel
izel=build/src/app/izel

if [ $# -gt 0 ] && [ "$1" != "--headless" ]; then
  exec "$izel" "$@"
fi

demo=build/demo
"$izel" demo "$demo"
# Everything from here on works in the demo home only.
# shellcheck source=/dev/null
. "$demo/demo.env"

if [ $# -eq 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$izel" help gui >/dev/null 2>&1; then
  exec "$izel" gui
fi

songs=("Morning Drive" "Coastline" "Neon Rain" "Paper Boats" "Already Bright" "Old Radio"
       "Locked Groove" "Afterglow")
echo
echo "== Selecting ${#songs[@]} demo songs in the media host"
"$izel" library select "${songs[@]}"
echo
echo "== What iZEL would do (izel status)"
"$izel" status
echo
echo "== Enhancing them (izel enhance selected)"
status=0
"$izel" enhance selected || status=$?
mapfile -t made < <(find "$demo/data" -name '* iZEL.*' | sort)
if [ ${#made[@]} -gt 0 ]; then
  echo
  echo "== The enhanced files carry the signature (izel tag check)"
  "$izel" tag check "${made[@]}"
fi
echo
echo "The demo home is $demo: its library is under $demo/data, its settings under"
echo "$demo/config. Run it again with: . $demo/demo.env; $izel enhance selected"
echo "To enhance your own songs: ./run.sh library init; ./run.sh library import ~/Music;"
echo "./run.sh library select \"A Song\"; ./run.sh enhance selected"
exit "$status"

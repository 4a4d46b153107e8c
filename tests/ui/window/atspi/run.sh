#!/usr/bin/env bash
# The iZEL window as a screen reader meets it, through AT-SPI.
#
#     tests/ui/window/atspi/run.sh IZEL_BINARY
#
# Sets up a private desktop: a session bus (dbus-run-session), an X display
# (Xvfb) with a window manager (openbox), and the accessibility bus with its
# registry (at-spi-bus-launcher, which starts at-spi2-registryd). Makes a demo
# home with two songs selected, starts `izel gui` with Qt's accessibility
# bridge switched on, runs atspi_check.py as the AT-SPI client, and tears it
# all down again. Exits 77 (skipped) when a tool is missing; install them with
# `scripts/setup --atspi`. A manual check, not part of ctest.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
SKIPPED=77
PYTHON=/usr/bin/python3 # the system Python, which has pyatspi
LAUNCHER=/usr/libexec/at-spi-bus-launcher

if [ "${2:-}" != "--inner" ]; then
    [ $# -ge 1 ] || { sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 2; }
    for tool in Xvfb openbox dbus-run-session "$LAUNCHER" "$PYTHON"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit $SKIPPED; }
    done
    "$PYTHON" -c 'import pyatspi' 2>/dev/null ||
        { echo "skipped: pyatspi is not installed (python3-pyatspi)"; exit $SKIPPED; }
    if [ ! -f "$1" ] || [ ! -x "$1" ]; then
        echo "not an executable: $1" >&2
        exit 2
    fi
    izel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    exec dbus-run-session -- bash "$0" "$izel" --inner
fi

# ---- inside the private session bus ----
izel=$1
work=$(mktemp -d /tmp/izel-atspi.XXXXXX)
pids=()
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" TERM
trap "exit 130" INT
trap "exit 129" HUP

# X display: Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# The accessibility bus; the registry daemon is started on it on demand.
"$LAUNCHER" --launch-immediately >"$work/a11y.log" 2>&1 &
pids+=($!)
a11y_bus_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 50); do a11y_bus_owned && break; sleep 0.1; done
a11y_bus_owned || { echo "the accessibility bus did not start" >&2; cat "$work/a11y.log" >&2; exit 1; }

home="$work/home"
"$izel" demo "$home" >/dev/null
# shellcheck disable=SC1091
. "$home/demo.env"
"$izel" library select "Morning Drive" "Coastline" >/dev/null

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 IZEL_SOUND=off
"$izel" gui >"$work/gui.log" 2>&1 &
pids+=($!)

status=0
"$PYTHON" "$here/atspi_check.py" "$home" 2 || status=$?
if [ $status -ne 0 ]; then
    echo "--- izel gui output ---" >&2
    tail -n 20 "$work/gui.log" >&2
fi
exit $status

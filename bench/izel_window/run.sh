#!/usr/bin/env bash
# Benchmark of the iZEL window over a generated host library of 50,000 songs
# (by default): a timer tick with nothing changed, the details list refilled
# for 1,000 selected songs, and the time from the process's start to the
# window shown and painted with the build's default skin. Offscreen Qt,
# pinned to one core when taskset is there.
#
# Usage: bench/izel_window/run.sh [build folder]   (default: build)
# The build folder must hold the window's library and those it uses, and
# share/iZEL (cmake --build BUILD --target izel). Environment: RUNS
# (processes for each measurement, default 3), CPU (core, default 0), WORK
# (scratch folder; the library is reused and grown when present), SIZE
# (library size, default 50000).
# Needs: g++, pkg-config; taskset when there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
cpu=${CPU:-0}
size=${SIZE:-50000}
work=${WORK:-$(mktemp -d /tmp/izel-window-bench.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
share=$build/share/iZEL

for tool in g++ pkg-config; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -d "$share/Skins/default_iZEL" ] || { echo "no default skin in $share (build the izel target)" >&2; exit 1; }
libs=("$build/src/ui/window/libizel_window.a" "$build/src/ui/dialogs/libizel_ui_dialogs.a"
      "$build/src/ui/skin/libizel_skin.a"
      "$build/src/ui/hostwindow/libizel_ui_hostwindow.a" "$build/src/ui/text/libizel_ui_text.a"
      "$build/src/engine/libizel_engine.a" "$build/src/host/libizel_host.a"
      "$build/src/tags/libizel_tags.a" "$build/src/audio/libizel_audio.a"
      "$build/src/mediahost/libizel_mediahost.a" "$build/src/platform/libizel_platform.a")
for lib in "${libs[@]}"; do
    [ -f "$lib" ] || { echo "no $lib (build the izel target)" >&2; exit 1; }
done

# The driver, built like the project (warnings are errors).
driver=$work/izel_window_bench
rebuild=0
[ -x "$driver" ] && [ ! "$here/izel_window_bench.cpp" -nt "$driver" ] || rebuild=1
for lib in "${libs[@]}"; do [ "$lib" -nt "$driver" ] && rebuild=1; done
if [ "$rebuild" -eq 1 ]; then
    # shellcheck disable=SC2046
    g++ -std=c++20 -O2 -fPIC -Wall -Wextra -Werror -DIZEL_MEDIAHOST_API -I"$root/src" \
        $(pkg-config --cflags Qt6Widgets) "$here/izel_window_bench.cpp" \
        -Wl,--start-group "${libs[@]}" -Wl,--end-group \
        $(pkg-config --libs Qt6Widgets libavformat libavcodec libswresample libavutil taglib \
            sqlite3 zlib libcdio libcdio_cdda libcdio_paranoia portaudio-2.0) -lpthread -o "$driver"
fi

# A private home for the settings, the host's library and the locks.
home=$work/home
mkdir -p "$home/config" "$home/data" "$home/tmp" "$home/run"
chmod 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data TMPDIR=$home/tmp
export XDG_RUNTIME_DIR=$home/run IZEL_SOUND=off QT_QPA_PLATFORM=offscreen

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

"$driver" make "$size" "$work/music" 2000 "$share" >"$work/make.txt"
for n in $(seq "$runs"); do
    for mode in program alone; do
        out=$work/${mode:0:1}.$n
        launched=$(date +%s%N)
        "${pin[@]}" "$driver" start "$mode" >"$out" 2>"$work/${mode:0:1}e.$n"
        launch=$(awk -v t="$launched" \
            '$1 == "painted_at_ns" { printf "launch_to_painted_ms %.0f", ($2 - t) / 1e6 }' "$out")
        echo "$launch" >>"$out"
    done
    "${pin[@]}" "$driver" host >"$work/h.$n" 2>"$work/he.$n"
    "${pin[@]}" "$driver" measure >"$work/m.$n" 2>"$work/me.$n"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
value() { for n in $(seq "$runs"); do awk -v k="$2" '$1 == k { print $2 }' "$work/$1.$n"; done | median; }

echo "${pin[*]:-not pinned}, $runs processes each, $(awk '{ print $2 }' "$work/make.txt") songs," \
     "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| figure | median |"
echo "|---|---|"
for key in tick_none_selected_median_ms tick_none_selected_p99_ms tick_none_selected_cpu_median_ms \
           tick_1000_selected_median_ms tick_1000_selected_p99_ms tick_1000_selected_cpu_median_ms \
           refill_1000_ms refill_1000_max_ms refill_1000_cpu_ms refill_1000_thread_cpu_ms list_paint_ms; do
    echo "| $key | $(value m "$key") |"
done
for mode in p a; do
    name=$([ "$mode" = p ] && echo "with host window" || echo "window alone")
    for key in launch_to_painted_ms before_main_ms app_made_ms shown_ms painted_ms \
               painted_from_process_start_ms painted_cpu_ms painted_cpu_with_before_main_ms; do
        echo "| start ($name) $key | $(value "$mode" "$key") |"
    done
done
for key in host_up_ms host_up_cpu_ms; do
    echo "| host alone $key | $(value h "$key") |"
done
echo
echo "raw figures in $work/{m,p,a,h}.*"

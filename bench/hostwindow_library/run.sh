#!/usr/bin/env bash
# Benchmark of the media host's window over a generated library of 50,000
# songs (by default): the Library playlist shown after the host is up, all
# rows read, searching while typing, sorting by every column, scrolling, and
# the process's memory. Offscreen Qt, pinned to one core.
#
# Usage: bench/hostwindow_library/run.sh [build folder]   (default: build)
# The build folder must hold izel_ui_hostwindow and the libraries it uses
# (cmake --build BUILD --target izel). Environment: RUNS (measuring processes,
# default 3), CPU (core, default 0), WORK (scratch folder; the library is
# reused and grown when present), SIZE (library size, default 50000).
# Needs: g++, pkg-config, taskset.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
cpu=${CPU:-0}
size=${SIZE:-50000}
work=${WORK:-$(mktemp -d /tmp/izel-hostwindow-bench.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

for tool in g++ pkg-config taskset; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
libs=("$build/src/ui/hostwindow/libizel_ui_hostwindow.a" "$build/src/ui/text/libizel_ui_text.a"
      "$build/src/mediahost/libizel_mediahost.a" "$build/src/platform/libizel_platform.a")
for lib in "${libs[@]}"; do
    [ -f "$lib" ] || { echo "no $lib (build the izel target)" >&2; exit 1; }
done

# The driver, built like the project (warnings are errors).
driver=$work/hostwindow_bench
rebuild=0
[ -x "$driver" ] && [ ! "$here/hostwindow_bench.cpp" -nt "$driver" ] || rebuild=1
for lib in "${libs[@]}"; do [ "$lib" -nt "$driver" ] && rebuild=1; done
if [ "$rebuild" -eq 1 ]; then
    # shellcheck disable=SC2046
    g++ -std=c++20 -O2 -fPIC -Wall -Wextra -Werror -DIZEL_MEDIAHOST_API -I"$root/src" \
        $(pkg-config --cflags Qt6Widgets) "$here/hostwindow_bench.cpp" \
        -Wl,--start-group "${libs[@]}" -Wl,--end-group \
        $(pkg-config --libs Qt6Widgets libavformat libavcodec libswresample libavutil taglib \
            sqlite3 libcdio libcdio_cdda libcdio_paranoia portaudio-2.0) -lpthread -o "$driver"
fi

# A private home for the host's library, settings and lock.
home=$work/home
mkdir -p "$home/config" "$home/data" "$home/tmp" "$home/run"
chmod 700 "$home/run"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data TMPDIR=$home/tmp
export XDG_RUNTIME_DIR=$home/run IZEL_SOUND=off QT_QPA_PLATFORM=offscreen

"$driver" make "$size" >"$work/make.txt"
for n in $(seq "$runs"); do
    taskset -c "$cpu" "$driver" measure >"$work/m.$n" 2>"$work/e.$n"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
value() { for n in $(seq "$runs"); do awk -v k="$1" '$1 == k { print $2 }' "$work/m.$n"; done | median; }

echo "core $cpu, $runs processes, $(value rows) songs, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| figure | median |"
echo "|---|---|"
for key in host_up_ms library_shown_ms all_rows_read_ms scroll_page_ms; do
    echo "| $key | $(value "$key") |"
done
for key in rss_host_kb rss_all_read_kb rss_end_kb peak_rss_kb; do
    echo "| ${key%_kb} MiB | $(value "$key" | awk '{ printf "%.1f", $1 / 1024 }') |"
done
echo
echo "search while typing, ms per keystroke (search, reset, paint), median:"
echo "| typed | rows | Library unsorted | sorted by name |"
echo "|---|---|---|---|"
grep '^search none' "$work/m.1" | sed 's/^search none "\(.*\)" .* rows \(.*\)$/\1\t\2/' |
while IFS=$'\t' read -r typed rows; do
    pick() { for n in $(seq "$runs"); do grep "^search $1 \"$typed\" " "$work/m.$n" | awk '{ print $(NF-2) }'; done | median; }
    echo "| $typed | $rows | $(pick none) | $(pick name) |"
done
echo
echo "sorting every row by a column and painting, ms (median; the first sort reads nothing more):"
echo "| column | ascending | descending |"
echo "|---|---|---|"
names=(Name Artist Album Time Kind "Bit Rate" "Sample Rate" Genre Year)
for column in 0 1 2 3 4 5 6 7 8; do
    pick() { for n in $(seq "$runs"); do awk -v c="$column" -v o="$1" '$1 == "sort" && $2 == c && $3 == o { print $4 }' "$work/m.$n"; done | median; }
    echo "| ${names[$column]} | $(pick 0) | $(pick 1) |"
done
echo
echo "raw figures in $work/m.*"

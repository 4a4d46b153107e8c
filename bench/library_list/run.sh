#!/usr/bin/env bash
# Benchmark of the engine's list building for an entire-library run over a
# generated library of 10,000, 25,000 and 50,000 songs (small MP3 files), with
# the process's memory before and after, and of the selection pass on an
# unchanged selection. Pinned to one core.
#
# Usage: bench/library_list/run.sh [build folder]   (default: build)
# The build folder must hold the izel_engine library and those it uses
# (cmake --build BUILD --target izel). Environment: RUNS (measurements per
# library size, default 3), CPU (core, default 0), WORK (scratch folder; the
# library is reused when present), SIZES (library sizes, default
# "10000 25000 50000"), SELECTIONS (selection sizes, default "1 100 1000 10000").
# Needs: ffmpeg, g++, pkg-config, taskset, /usr/bin/time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
cpu=${CPU:-0}
sizes=${SIZES:-10000 25000 50000}
selections=${SELECTIONS:-1 100 1000 10000}
work=${WORK:-$(mktemp -d /tmp/izel-list-bench.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

for tool in ffmpeg g++ pkg-config taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
libs=()
for lib in engine host audio tags mediahost platform; do
    libs+=("$build/src/$lib/libizel_$lib.a")
    [ -f "${libs[-1]}" ] || { echo "no ${libs[-1]} (build the izel target)" >&2; exit 1; }
done

# The driver, built like the project (warnings are errors).
driver=$work/library_list
rebuild=0
[ -x "$driver" ] && [ ! "$here/library_list.cpp" -nt "$driver" ] || rebuild=1
for lib in "${libs[@]}"; do [ "$lib" -nt "$driver" ] && rebuild=1; done
if [ "$rebuild" -eq 1 ]; then
    # It drives the host through its interface, as the host bridge does.
    g++ -std=c++20 -O2 -Wall -Wextra -Werror -DIZEL_MEDIAHOST_API -I"$root/src" \
        "$here/library_list.cpp" \
        -Wl,--start-group "${libs[@]}" -Wl,--end-group \
        $(pkg-config --libs libavformat libavcodec libswresample libavutil taglib sqlite3 \
            libcdio libcdio_paranoia portaudio-2.0) -lpthread -o "$driver"
fi

# A private home for the host's library, settings and lock.
home=$work/home
mkdir -p "$home/config" "$home/data" "$home/tmp" "$home/run"
chmod 700 "$home/run"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data TMPDIR=$home/tmp
export XDG_RUNTIME_DIR=$home/run IZEL_SOUND=off

# The seed: half a second of a tone, LAME 128 kbps, an ID3v2.3 tag (9 KB).
# Every library entry is a hard link to it under its own name.
seed=$work/seed.mp3
[ -f "$seed" ] || ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "sine=f=440:d=0.5:r=44100" -ac 2 -c:a libmp3lame -b:a 128k \
    -id3v2_version 3 -metadata title=Seed "$seed"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
value() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

echo "core $cpu, $runs measurements per size, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "\n| songs | list s (wall) | list s (CPU) | ms per song (CPU) | RSS before MiB | peak after MiB | list grows by | process peak MiB |\n"
printf "|---|---|---|---|---|---|---|---|\n"
last=""
for size in $sizes; do
    "$driver" make "$size" "$work/music" "$seed" >"$work/make.$size"
    rm -f "$work"/m.*
    for n in $(seq "$runs"); do
        # shellcheck disable=SC2086
        /usr/bin/time -f "%M" -o "$work/t.$n" taskset -c "$cpu" "$driver" measure $selections \
            >"$work/m.$n"
        grep -q '^list_status OKAY' "$work/m.$n" || { cat "$work/m.$n" >&2; exit 1; }
    done
    songs=$(value list_songs "$work/m.1")
    [ "$songs" -eq "$size" ] || echo "note: $songs of $size songs listed" >&2
    wall=$(for n in $(seq "$runs"); do value list_wall_s "$work/m.$n"; done | median)
    cpus=$(for n in $(seq "$runs"); do value list_cpu_s "$work/m.$n"; done | median)
    before=$(for n in $(seq "$runs"); do value rss_before_kb "$work/m.$n"; done | median)
    after=$(for n in $(seq "$runs"); do value peak_after_kb "$work/m.$n"; done | median)
    growth=$(for n in $(seq "$runs"); do
        awk '$1 == "peak_after_kb" { a = $2 } $1 == "peak_before_kb" { b = $2 } END { print a - b }' "$work/m.$n"
    done | median)
    proc=$(cat "$work"/t.* | median)
    awk -v s="$size" -v w="$wall" -v c="$cpus" -v b="$before" -v a="$after" -v g="$growth" -v p="$proc" \
        'BEGIN { printf "| %d | %.2f | %.2f | %.3f | %.1f | %.1f | %d KiB | %.1f |\n", s, w, c, 1000 * c / s, b / 1024, a / 1024, g, p / 1024 }'
    last=$size
done

echo
echo "selection pass on the $last-song library (one rebuild, then 201 passes on the same selection; medians over $runs processes):"
printf "| songs selected | rebuild ms | unchanged pass, median ms | slowest ms | CPU ms per pass |\n|---|---|---|---|---|\n"
for sel in $selections; do
    awk -v s="$sel" '$1 == "selection" && $2 == s { print $6, $8, $10, $12 }' "$work"/m.* >"$work/sel"
    awk -v s="$sel" -v r="$(cut -d' ' -f1 "$work/sel" | median)" -v m="$(cut -d' ' -f2 "$work/sel" | median)" \
        -v x="$(cut -d' ' -f3 "$work/sel" | median)" -v c="$(cut -d' ' -f4 "$work/sel" | median)" \
        'BEGIN { printf "| %d | %.1f | %.4f | %.3f | %.4f |\n", s, r, m, x, c }'
done
echo
echo "raw figures in $work/m.*"

#!/usr/bin/env bash
# Benchmark of the tag signature: `izel tag check` on a 1 MB and a 100 MB
# file (its cost must not grow with the audio), and `izel tag insert` into a
# 100 MB MP3 and M4A side by side with `cp` of the same file (at most 1.5x),
# with peak memory. Medians of RUNS runs after one warm-up, pinned to one core.
#
# Usage: bench/tags/run.sh [path/to/izel]
# Environment: RUNS (default 7), CPU (default 0), WORK (scratch folder).
# Needs: ffmpeg, taskset, /usr/bin/time (scripts/setup --bench).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
izel=${1:-$root/build/src/app/izel}
runs=${RUNS:-7}
cpu=${CPU:-0}
work=${WORK:-$(mktemp -d /tmp/izel-tags-bench.XXXXXX)}
mkdir -p "$work"
[ -x "$izel" ] || { echo "no izel binary at $izel (build the izel target)" >&2; exit 1; }

# A tagged MP3 of the wanted size: a real ID3v2.3 tag and MP3 frames, the
# frames repeated until the file is large enough.
make_mp3() {
    local out=$1 megabytes=$2
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=f=440:d=30:r=44100" \
        -c:a libmp3lame -b:a 320k -id3v2_version 3 -metadata title="Bench" "$work/seed.mp3"
    cp "$work/seed.mp3" "$out"
    while [ "$(stat -c %s "$out")" -lt $((megabytes * 1024 * 1024)) ]; do
        tail -c +2048 "$work/seed.mp3" >> "$out"
    done
}

make_mp3 "$work/small.mp3" 1
make_mp3 "$work/large.mp3" 100

# One timed run: prints "wall maxrss_kb".
timed() {
    /usr/bin/time -f "%e %M" -o "$work/t" taskset -c "$cpu" "$@" >/dev/null 2>&1
    cat "$work/t"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure() {
    local label=$1
    shift
    "$@" >/dev/null 2>&1 || true  # warm-up (and the page cache)
    : > "$work/walls"
    : > "$work/rss"
    for _ in $(seq "$runs"); do
        rm -f "$work/dst"*
        read -r wall rss < <(timed "$@")
        echo "$wall" >> "$work/walls"
        echo "$rss" >> "$work/rss"
    done
    printf '%-28s median %8.3f s   peak %7d kB\n' "$label" \
        "$(median < "$work/walls")" "$(median < "$work/rss")"
    median < "$work/walls" > "$work/last_median"
}

echo "izel: $izel   runs: $runs   core: $cpu"
measure "check 1 MB" "$izel" tag check "$work/small.mp3"
measure "check 100 MB" "$izel" tag check "$work/large.mp3"
measure "insert 100 MB mp3" "$izel" tag insert "$work/large.mp3" "$work/dst.mp3"
insert=$(cat "$work/last_median")
measure "cp 100 MB" cp "$work/large.mp3" "$work/dst.mp3"
copy=$(cat "$work/last_median")
awk -v a="$insert" -v b="$copy" 'BEGIN { printf "insert / cp = %.2f (limit 1.5)\n", a / b }'
if [ -n "${M4A:-}" ]; then
    measure "insert m4a" "$izel" tag insert "$M4A" "$work/dst.m4a"
fi

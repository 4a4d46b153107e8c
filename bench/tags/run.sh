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

# One timed run: prints "wall_seconds maxrss_kb" (wall to the microsecond;
# /usr/bin/time only gives hundredths).
timed() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/t" taskset -c "$cpu" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" -v m="$(cat "$work/t")" 'BEGIN { printf "%.6f %d\n", (b - a) / 1e9, m }'
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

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
    printf '%-28s median %9.4f s   peak %7d kB\n' "$label" \
        "$(median < "$work/walls")" "$(median < "$work/rss")"
}

# Insert and cp in turn, pair by pair, so both meet the same page cache and
# writeback state; the ratio is taken per pair.
compare_with_cp() {
    local src=$1 ext=$2
    "$izel" tag insert "$src" "$work/dst.$ext" >/dev/null 2>&1 || true
    : > "$work/pairs"
    for _ in $(seq "$runs"); do
        rm -f "$work/dst"*
        read -r a rss_a < <(timed "$izel" tag insert "$src" "$work/dst.$ext")
        rm -f "$work/dst"*
        read -r b rss_b < <(timed cp "$src" "$work/dst.$ext")
        echo "$a $b $rss_a $rss_b" >> "$work/pairs"
    done
    awk '{print $1}' "$work/pairs" | median > "$work/m_insert"
    awk '{print $2}' "$work/pairs" | median > "$work/m_cp"
    awk '{print $1 / $2}' "$work/pairs" | median > "$work/m_ratio"
    awk '{print $3}' "$work/pairs" | median > "$work/m_rss"
    printf '%-28s median %9.4f s   peak %7d kB\n' "insert $(du -m "$src" | cut -f1) MB $ext" \
        "$(cat "$work/m_insert")" "$(cat "$work/m_rss")"
    printf '%-28s median %9.4f s\n' "cp of the same file" "$(cat "$work/m_cp")"
    printf 'insert / cp, median of the pairs = %.2f (limit 1.5)\n' "$(cat "$work/m_ratio")"
}

echo "izel: $izel   runs: $runs   core: $cpu"
measure "check 1 MB" "$izel" tag check "$work/small.mp3"
measure "check 100 MB" "$izel" tag check "$work/large.mp3"
compare_with_cp "$work/large.mp3" mp3
if [ -n "${M4A:-}" ]; then
    compare_with_cp "$M4A" m4a
fi

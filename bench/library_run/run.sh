#!/usr/bin/env bash
# A library run timed as a person starts it: `izel enhance library --yes` over
# a library of SONGS songs of LENGTH seconds (MP3 256 kbps, each its own chord
# over soft pink noise), enhanced to AAC 256 or MP3 320 as copies beside them.
#
# Two ways to pair runs, alternated A, B, A, B … after one warm-up pair:
#   cores (default): the same build on one core (CPU_A, default 0) against
#                    two (CPU_B, default 0,1);
#   builds:          OTHER=<build folder> times that build's izel against this
#                    one on the same cores (CPU_A), e.g. before and after a change.
#
# Usage: bench/library_run/run.sh [build folder]   (default: build)
# Environment: SONGS (10), LENGTH (240), FORMAT (aac | mp3), RUNS (3 counted
# pairs), CPU_A, CPU_B, OTHER, WORK (scratch folder; songs are reused).
# Needs: ffmpeg, taskset, /usr/bin/time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
songs=${SONGS:-10}
length=${LENGTH:-240}
format=${FORMAT:-aac}
runs=${RUNS:-3}
cpu_a=${CPU_A:-0}
cpu_b=${CPU_B:-0,1}
work=${WORK:-$(mktemp -d /tmp/izel-library-bench.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

izel_a=$build/src/app/izel
izel_b=$izel_a
label_a="one core ($cpu_a)"
label_b="two cores ($cpu_b)"
if [ -n "${OTHER:-}" ]; then
    izel_b=$izel_a
    izel_a=$(cd "$OTHER" && pwd)/src/app/izel
    cpu_b=$cpu_a
    label_a="other build ($OTHER)"
    label_b="this build ($build)"
fi
for tool in ffmpeg taskset /usr/bin/time "$izel_a" "$izel_b"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
case $format in
    aac) format_number=2 rate=256 extension=m4a ;;
    mp3) format_number=1 rate=320 extension=mp3 ;;
    *) echo "FORMAT must be aac or mp3" >&2; exit 2 ;;
esac

# The songs: the same bytes on every run of the script.
mkdir -p "$work/songs"
for i in $(seq 1 "$songs"); do
    song=$work/songs/song$i-$length.mp3
    [ -f "$song" ] && continue
    root_hz=$(awk -v i="$i" 'BEGIN { printf "%.2f", 110 * 2 ^ ((i % 12) / 12) }')
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "anoisesrc=d=$length:c=pink:r=44100:a=0.08:seed=$i" \
        -f lavfi -i "sine=f=$root_hz:d=$length:r=44100" \
        -f lavfi -i "sine=f=$(awk -v f="$root_hz" 'BEGIN { print f * 1.2 }'):d=$length:r=44100" \
        -f lavfi -i "sine=f=$(awk -v f="$root_hz" 'BEGIN { print f * 1.5 }'):d=$length:r=44100" \
        -filter_complex "[0][1][2][3]amix=inputs=4:normalize=0,aformat=channel_layouts=mono,asplit[a][b];[b]adelay=5[bd];[a][bd]join=inputs=2:channel_layout=stereo,volume=0.5" \
        -c:a libmp3lame -b:a 256k -metadata title="Bench Song $i" -metadata artist="Bench Artist" \
        -metadata album="Bench Album" "$song"
done

# A private home with the library imported and the format set, made once
# and copied back before every run, so each run enhances every song.
home=$work/home
template=$work/home.template.$format.$songs.$length
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data TMPDIR=$home/tmp
export XDG_RUNTIME_DIR=$home/run IZEL_SOUND=off
if [ ! -d "$template" ]; then
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/tmp" "$home/run" "$home/music"
    chmod 700 "$home/run"
    for i in $(seq 1 "$songs"); do
        cp "$work/songs/song$i-$length.mp3" "$home/music/song$i.mp3"
    done
    "$izel_b" library init >/dev/null
    "$izel_b" library import "$home/music" >/dev/null
    "$izel_b" config set conversionFormat "$format_number"
    "$izel_b" config set conversionBitWidth "$rate"
    cp -a "$home" "$template"
fi

# One timed run: appends "wall cpu maxrss_kb" to $work/times.<name>; every
# song must have its signed copy afterwards.
timed_run() {
    local name=$1 cpus=$2 izel=$3
    rm -rf "$home"
    cp -a "$template" "$home"
    /usr/bin/time -f "%e %U %S %M" -o "$work/t.last" taskset -c "$cpus" \
        "$izel" enhance library --yes >"$work/out.last" 2>&1 || {
        echo "$name failed:" >&2
        cat "$work/out.last" >&2
        exit 1
    }
    for i in $(seq 1 "$songs"); do
        copy="$home/music/song$i iZEL.$extension"
        [ -s "$copy" ] && "$izel" tag check "$copy" | grep -q $'\tenhanced\t' || {
            echo "$name did not enhance song $i:" >&2
            cat "$work/out.last" >&2
            exit 1
        }
    done
    awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/t.last" >>"$work/times.$name"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { awk -v c="$2" '{ print $c }' "$work/times.$1"; }

echo "library run: $songs songs of $length s, to $format $rate kbps; $runs pairs after a warm-up pair"
echo "A: $label_a   B: $label_b"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$work"/times.*
for round in $(seq 0 "$runs"); do
    suffix=""
    [ "$round" -eq 0 ] && suffix=".warmup"
    timed_run "a$suffix" "$cpu_a" "$izel_a"
    timed_run "b$suffix" "$cpu_b" "$izel_b"
done
paste -d' ' "$work/times.a" "$work/times.b" >"$work/times.pairs"

echo
printf "| run | median wall s | median CPU s | peak RSS MiB |\n|---|---|---|---|\n"
for name in a b; do
    label=$label_a
    [ "$name" = b ] && label=$label_b
    printf "| %s | %.2f | %.2f | %.1f |\n" "$label" "$(field "$name" 1 | median)" \
        "$(field "$name" 2 | median)" "$(awk -v r="$(field "$name" 3 | median)" 'BEGIN { print r / 1024 }')"
done
wall=$(awk '{ print $4 / $1 }' "$work/times.pairs" | median)
cpu=$(awk '{ print $5 / $2 }' "$work/times.pairs" | median)
printf "\nB / A, median of the pairs: wall %.3f, CPU %.3f\n" "$wall" "$cpu"
echo "pair wall ratios: $(awk '{ printf "%.3f ", $4 / $1 }' "$work/times.pairs")"

#!/usr/bin/env bash
# End-to-end benchmark: one 4-minute MP3 song enhanced by `izel enhance
# selected` (AAC 256 kbps) against one ffmpeg command doing a chain of the
# same kind of effects and the same encoder, both pinned to one core. Then
# where izel's time goes: each stage timed on its own (decode, pass, encode,
# tags, the session around them) and, when perf is there, the run's samples
# by library.
#
# Usage: bench/enhance_song/run.sh [build folder]   (default: build)
# The build folder must hold src/app/izel and the izel_mediahost and
# izel_platform libraries (cmake --build BUILD --target izel izel_mediahost).
# Environment: RUNS (counted pairs, default 5, after one warm-up pair), CPU
# (core, default 0), WORK (scratch folder; the song is reused when present),
# NO_PERF=1 (skip the perf profile).
# Needs: ffmpeg (with the LADSPA filter), the caps LADSPA plugins, taskset,
# g++, pkg-config and /usr/bin/time (scripts/setup --bench).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
izel=$build/src/app/izel
runs=${RUNS:-5}
cpu=${CPU:-0}
work=${WORK:-$(mktemp -d /tmp/izel-song-bench.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

for tool in ffmpeg g++ pkg-config taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$izel" ] || { echo "no izel binary at $izel (build the izel target)" >&2; exit 1; }
libs=("$build/src/mediahost/libizel_mediahost.a" "$build/src/platform/libizel_platform.a")
for lib in "${libs[@]}"; do
    [ -f "$lib" ] || { echo "no $lib (build the izel_mediahost target)" >&2; exit 1; }
done

# The host's codec behind a command line (bench/mediahost_codecs), for the
# decode and encode stages on their own.
driver=$work/codec_convert
if [ ! -x "$driver" ] || [ "$root/bench/mediahost_codecs/codec_convert.cpp" -nt "$driver" ] ||
    [ "${libs[0]}" -nt "$driver" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -Werror -DIZEL_MEDIAHOST_INTERNALS -DIZEL_MEDIAHOST_API \
        -I"$root/src" \
        "$root/bench/mediahost_codecs/codec_convert.cpp" "${libs[@]}" \
        $(pkg-config --libs libavformat libavcodec libswresample libavutil taglib sqlite3) \
        -lpthread -o "$driver"
fi

# The song: 4 minutes of a chord (A minor, three sines) over soft pink noise,
# the right channel 5 samples behind the left, LAME 256 kbps, with a title,
# artist and album. The same bytes on every run.
song=$work/song.mp3
if [ ! -f "$song" ]; then
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "anoisesrc=d=240:c=pink:r=44100:a=0.08:seed=7" \
        -f lavfi -i "sine=f=220:d=240:r=44100" \
        -f lavfi -i "sine=f=261.63:d=240:r=44100" \
        -f lavfi -i "sine=f=329.63:d=240:r=44100" \
        -filter_complex "[0][1][2][3]amix=inputs=4:normalize=0,aformat=channel_layouts=mono,asplit[a][b];[b]adelay=5[bd];[a][bd]join=inputs=2:channel_layout=stereo,volume=0.5" \
        -c:a libmp3lame -b:a 256k -metadata title="Bench Song" -metadata artist="Bench Artist" \
        -metadata album="Bench Album" "$song"
fi

# A private home: settings, the host's library and preferences, work files
# and the instance lock all under $work/home. The template is made once
# (library init, import, AAC 256, the song selected) and copied back before
# every izel run, so each run finds the song not yet enhanced.
home=$work/home
template=$work/home.template
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data TMPDIR=$home/tmp
export XDG_RUNTIME_DIR=$home/run IZEL_SOUND=off
fresh_home() {
    rm -rf "$home"
    cp -a "$template" "$home"
}
if [ ! -d "$template" ]; then
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/tmp" "$home/run" "$home/music"
    chmod 700 "$home/run"
    cp "$song" "$home/music/song.mp3"
    "$izel" library init >/dev/null
    "$izel" library import "$home/music/song.mp3" >/dev/null
    "$izel" config set conversionFormat 2
    "$izel" config set conversionBitWidth 256
    "$izel" library select "Bench Song" >/dev/null
    cp -a "$home" "$template"
fi
enhanced="$home/music/song iZEL.m4a"

filter="aexciter=freq=4000,ladspa=file=caps:plugin=PlateX2,equalizer=f=90:t=q:w=2.5:g=7.9,alimiter=limit=0.966"
izel_cmd=("$izel" enhance selected)
ffmpeg_cmd=(ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -y -i "$home/music/song.mp3"
    -af "$filter" -c:a aac -b:a 256k "$work/out_ffmpeg.m4a")

# One timed run: appends "wall cpu maxrss_kb" to $work/times.<name>.
timed() {
    local name=$1
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/t.last" taskset -c "$cpu" "$@" \
        >"$work/out.last" 2>&1 || {
        echo "$name failed: $*" >&2
        cat "$work/out.last" >&2
        exit 1
    }
    awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/t.last" >>"$work/times.$name"
}
# izel must really have enhanced the song: its copy exists and is signed.
izel_run() {
    fresh_home
    timed "$@" "${izel_cmd[@]}"
    [ -s "$enhanced" ] && "$izel" tag check "$enhanced" | grep -q $'\tenhanced\t' || {
        echo "izel did not enhance the song:" >&2
        cat "$work/out.last" >&2
        exit 1
    }
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { awk -v c="$2" '{ print $c }' "$work/times.$1"; }

echo "song: 240 s MP3 256 kbps, 44.1 kHz stereo; $runs pairs after a warm-up pair; core $cpu"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$work"/times.*
for round in $(seq 0 "$runs"); do
    suffix=""
    [ "$round" -eq 0 ] && suffix=".warmup"
    izel_run "izel$suffix"
    timed "ffmpeg$suffix" "${ffmpeg_cmd[@]}"
done
paste -d' ' "$work/times.izel" "$work/times.ffmpeg" >"$work/times.pairs"

echo
printf "| command | median CPU s (user+sys) | min | max | median wall s | peak RSS MiB |\n"
printf "|---|---|---|---|---|---|\n"
for name in izel ffmpeg; do
    awk -v n="$name" -v c="$(field "$name" 2 | median)" -v w="$(field "$name" 1 | median)" \
        -v r="$(field "$name" 3 | median)" -v lo="$(field "$name" 2 | sort -g | head -1)" \
        -v hi="$(field "$name" 2 | sort -g | tail -1)" \
        'BEGIN { printf "| %s | %.2f | %.2f | %.2f | %.2f | %.1f |\n", n, c, lo, hi, w, r / 1024 }'
done
cpu_ratio=$(awk '{ print $2 / $5 }' "$work/times.pairs" | median)
wall_ratio=$(awk '{ print $1 / $4 }' "$work/times.pairs" | median)
awk -v c="$cpu_ratio" -v w="$wall_ratio" \
    'BEGIN { printf "\nizel / ffmpeg, median of the pairs: CPU %.3f, wall %.3f (target: CPU at most 1.15)\n", c, w }'
echo "pair CPU ratios: $(awk '{ printf "%.3f ", $2 / $5 }' "$work/times.pairs")"

# Where the time goes: each stage of the song's way through izel timed on
# its own, with the same code (the host's codec, the pass, the signature).
# The session (host up and down, library, selection analysis, decisions,
# details and playlists, the operations store) is the whole run minus them.
stage_dir=$work/stages
mkdir -p "$stage_dir"
"$driver" "$song" "$stage_dir/decoded.wav" "WAV Encoder" >/dev/null
"$izel" enhance-wav "$stage_dir/decoded.wav" "$stage_dir/enhanced.wav" >/dev/null
"$driver" "$stage_dir/enhanced.wav" "$stage_dir/enhanced.m4a" "AAC Encoder" 256 256 >/dev/null
stages=(
    "decode MP3 to WAV (host codec)|$driver|$song|$stage_dir/decoded.wav|WAV Encoder"
    "enhancement pass (izel enhance-wav)|$izel|enhance-wav|$stage_dir/decoded.wav|$stage_dir/enhanced.wav"
    "encode AAC 256 (host codec)|$driver|$stage_dir/enhanced.wav|$stage_dir/enhanced.m4a|AAC Encoder|256|256"
    "signature (izel tag insert)|$izel|tag|insert|$stage_dir/enhanced.m4a|$stage_dir/signed.m4a"
    "start-up and shut-down (izel status)|$izel|status"
)
echo
echo "stages on their own ($runs rounds, the stages in turn; medians):"
rm -f "$work"/times.stage.*
for _ in $(seq "$runs"); do
    for i in "${!stages[@]}"; do
        IFS='|' read -r -a parts <<<"${stages[$i]}"
        [ "${parts[2]}" = status ] && fresh_home
        rm -f "$stage_dir/signed.m4a"
        timed "stage.$i" "${parts[@]:1}"
    done
done
printf "| stage | median CPU s | share of izel's run |\n|---|---|---|\n"
izel_cpu=$(field izel 2 | median)
sum=0
for i in "${!stages[@]}"; do
    label=${stages[$i]%%|*}
    c=$(field "stage.$i" 2 | median)
    sum=$(awk -v a="$sum" -v b="$c" 'BEGIN { print a + b }')
    awk -v l="$label" -v c="$c" -v t="$izel_cpu" 'BEGIN { printf "| %s | %.2f | %.1f %% |\n", l, c, 100 * c / t }'
done
awk -v s="$sum" -v t="$izel_cpu" \
    'BEGIN { printf "| sum of the stages | %.2f | %.1f %% |\n", s, 100 * s / t }'
echo "(izel's whole run minus the stages: the library work, decisions, details, copies and"
echo " waits; within the noise of the machine when it comes out near zero or below)"

# The run itself sampled: the share of each library in izel's CPU time
# (libavcodec holds both the MP3 decoder and the AAC encoder).
if [ -z "${NO_PERF:-}" ] && command -v perf >/dev/null &&
    perf record -o "$work/perf.data" -F 999 true >/dev/null 2>&1; then
    fresh_home
    perf record -q -o "$work/perf.data" -F 999 taskset -c "$cpu" "${izel_cmd[@]}" >/dev/null 2>&1
    echo
    echo "izel enhance selected, perf samples by library (top 8):"
    perf report -i "$work/perf.data" --no-children --sort dso --stdio -g none 2>/dev/null |
        awk '!/^#/ && NF && ++n <= 8'
    echo "by function (top 15):"
    perf report -i "$work/perf.data" --no-children --sort dso,sym --stdio -g none 2>/dev/null |
        awk '!/^#/ && NF && ++n <= 15'
fi
echo
echo "outputs and timings in $work"

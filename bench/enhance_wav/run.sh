#!/usr/bin/env bash
# Side-by-side benchmark of `izel enhance-wav` (WAV in, WAV out) against a
# comparable FFmpeg chain and SoX chain on a 4-minute 44.1 kHz stereo file,
# every command pinned to one core. Prints medians, speed against real time,
# ratios, peak memory and the instructions per stereo frame of izel.
#
# Usage: bench/enhance_wav/run.sh [path/to/izel]
# Environment: RUNS (counted runs per command, default 5; one warm-up run is
# added), CPU (core to pin to, default 0), WORK (scratch folder, default a new
# folder under /tmp), NO_CALLGRIND=1 to skip the instruction count,
# AUDIO_BUILD (an audio-only build folder for the instruction count, default
# build-audio: cmake -S . -B build-audio -G Ninja -DIZEL_FOLDERS="platform;audio"
# -DIZEL_BUILD_TESTS=OFF && cmake --build build-audio).
# Needs: ffmpeg (with the LADSPA filter), the caps LADSPA plugins, sox,
# valgrind, taskset (scripts/setup --bench installs them) and /usr/bin/time
# (Debian package time).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
izel=${1:-$root/build/src/app/izel}
runs=${RUNS:-5}
cpu=${CPU:-0}
work=${WORK:-$(mktemp -d /tmp/izel-bench.XXXXXX)}
mkdir -p "$work"

for tool in ffmpeg sox taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$izel" ] || { echo "no izel binary at $izel (build the izel target)" >&2; exit 1; }

seconds=240
rate=44100
frames=$((seconds * rate))

# The input: pink noise and two tones, the right channel 7 samples behind the
# left, 16-bit PCM. The same bytes on every run.
make_input() {
    local out=$1 duration=$2
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "anoisesrc=d=$duration:c=pink:r=$rate:a=0.12:seed=42" \
        -f lavfi -i "sine=f=110:d=$duration:r=$rate" \
        -f lavfi -i "sine=f=331:d=$duration:r=$rate" \
        -filter_complex "[0][1][2]amix=inputs=3:normalize=0,aformat=channel_layouts=mono[m];[m]asplit[a][b];[b]adelay=7[bd];[a][bd]join=inputs=2:channel_layout=stereo,volume=0.5" \
        -c:a pcm_s16le -ar $rate "$out"
}
[ -f "$work/in.wav" ] || make_input "$work/in.wav" $seconds
[ -f "$work/in20.wav" ] || make_input "$work/in20.wav" 20

ffmpeg_filter="aexciter=freq=4000,ladspa=file=caps:plugin=PlateX2,equalizer=f=90:t=q:w=2.5:g=7.9,alimiter=limit=0.966:attack=0.75:release=10"
izel_cmd=("$izel" enhance-wav "$work/in.wav" "$work/out_izel.wav")
ffmpeg_cmd=(ffmpeg -hide_banner -loglevel error -threads 1 -filter_threads 1 -y
    -i "$work/in.wav" -af "$ffmpeg_filter" -threads 1 "$work/out_ffmpeg.wav")
sox_cmd=(sox --single-threaded "$work/in.wav" "$work/out_sox.wav"
    equalizer 90 2.5q +7.9 reverb 30 gain -n -2
    compand 0.001,0.01 -90,-90,-6,-6,0,-3 0 -90 0.001)

# One timed run: appends "wall user sys maxrss_kb" to $work/times.<name>.
timed() {
    local name=$1
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/t.last" taskset -c "$cpu" "$@" >/dev/null 2>&1 || {
        echo "$name failed: $*" >&2
        exit 1
    }
    cat "$work/t.last" >>"$work/times.$name"
}

rm -f "$work"/times.*
# A warm-up round, then the counted rounds, the three commands in turn so
# that a drift of the machine's speed touches all of them alike.
for round in $(seq 0 "$runs"); do
    for name in izel ffmpeg sox; do
        case $name in
            izel) cmd=("${izel_cmd[@]}") ;;
            ffmpeg) cmd=("${ffmpeg_cmd[@]}") ;;
            sox) cmd=("${sox_cmd[@]}") ;;
        esac
        if [ "$round" -eq 0 ]; then
            taskset -c "$cpu" "${cmd[@]}" >/dev/null 2>&1
        else
            timed "$name" "${cmd[@]}"
        fi
    done
done

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
col() { awk -v c="$2" '{print $c}' "$work/times.$1"; }
cpu_of() { awk '{print $2 + $3}' "$work/times.$1" | median; }

echo "input: $seconds s, $rate Hz, stereo, 16-bit; $runs runs each after a warm-up; core $cpu"
echo
printf "| command | median wall s | median cpu s (user+sys) | x real time (cpu) | peak RSS MiB |\n"
printf "|---|---|---|---|---|\n"
for name in izel ffmpeg sox; do
    wall=$(col "$name" 1 | median)
    c=$(cpu_of "$name")
    rss=$(col "$name" 4 | median)
    awk -v n="$name" -v w="$wall" -v c="$c" -v s="$seconds" -v r="$rss" \
        'BEGIN {printf "| %s | %.3f | %.3f | %.0f | %.1f |\n", n, w, c, s / c, r / 1024}'
done
echo
izel_cpu=$(cpu_of izel)
for name in ffmpeg sox; do
    awk -v n="$name" -v a="$(cpu_of "$name")" -v b="$izel_cpu" -v wa="$(col "$name" 1 | median)" \
        -v wb="$(col izel 1 | median)" \
        'BEGIN {printf "%s / izel: cpu %.2f, wall %.2f\n", n, a / b, wa / wb}'
done

# Memory stays flat: the 20-second file peaks where the 4-minute one does.
/usr/bin/time -f "%M" -o "$work/t.short" taskset -c "$cpu" \
    "$izel" enhance-wav "$work/in20.wav" "$work/out20.wav"
awk -v a="$(cat "$work/t.short")" -v b="$(col izel 4 | median)" \
    'BEGIN {printf "izel peak RSS: 20 s file %.1f MiB, 240 s file %.1f MiB\n", a / 1024, b / 1024}'

# Instructions per stereo frame: the difference between the 20-second file
# and a file of no frames, so that start-up and set-up do not count.
if [ -z "${NO_CALLGRIND:-}" ] && command -v valgrind >/dev/null; then
    python3 - "$work/in20.wav" "$work/in0.wav" <<'EOF'
import struct, sys
src, dst = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()
fmt = data.find(b"fmt ")
size = struct.unpack("<I", data[fmt + 4:fmt + 8])[0]
header = data[fmt:fmt + 8 + size]
body = header + b"data" + struct.pack("<I", 0)
open(dst, "wb").write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)
EOF
    # The full program cannot run under valgrind: the pass alone, built from
    # an audio-only build (bench/enhance_wav/pass_driver.cpp).
    audio_build=${AUDIO_BUILD:-$root/build-audio}
    driver="$work/pass_driver"
    g++ -std=c++20 -O2 -I"$root/src" "$here/pass_driver.cpp" \
        "$audio_build/src/audio/libizel_audio.a" "$audio_build/src/platform/libizel_platform.a" \
        -o "$driver"
    ir() {
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$driver" "$1" \
            "$work/out_cg.wav" 2>&1 | awk '/Collected/ {print $NF}'
    }
    ir0=$(ir "$work/in0.wav")
    ir20=$(ir "$work/in20.wav")
    awk -v a="$ir20" -v b="$ir0" -v f=$((20 * rate)) \
        'BEGIN {printf "the pass: %.0f instructions per stereo frame (callgrind; set-up %.1f M)\n", (a - b) / f, b / 1e6}'
fi
echo "outputs and timings in $work"

#!/usr/bin/env bash
# Side-by-side benchmark of the media host's codec against the ffmpeg command
# line on the same 4-minute file, every command pinned to one core: decoding
# MP3 and M4A to WAV, encoding WAV to AAC and MP3. Prints median wall and CPU
# seconds, the ratio host / ffmpeg, and the host's peak memory on a
# 20-second and the 4-minute file. Then the host's AAC encode split over the
# cores CPUS against the same encode in one piece on one core.
#
# Usage: bench/mediahost_codecs/run.sh [build folder]   (default: build)
# The build folder must hold the izel_mediahost and izel_platform libraries
# (cmake --build BUILD --target izel_mediahost). Environment: RUNS (counted
# runs per command, default 5, after one warm-up round), CPU (core, default
# 0), WORK (scratch folder; inputs are reused when present), KBPS (encoders'
# bit rate, default 256), CPUS (the cores of the split encode, default 0,1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
cpu=${CPU:-0}
cpus=${CPUS:-0,1}
kbps=${KBPS:-256}
work=${WORK:-$(mktemp -d /tmp/izel-codec-bench.XXXXXX)}
mkdir -p "$work"

for tool in ffmpeg g++ pkg-config taskset /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
libs=("$build/src/mediahost/libizel_mediahost.a" "$build/src/platform/libizel_platform.a")
for lib in "${libs[@]}"; do
    [ -f "$lib" ] || { echo "no $lib (build the izel_mediahost target)" >&2; exit 1; }
done

# The driver: the host's codec behind a command line, built like the project.
driver=$work/codec_convert
if [ ! -x "$driver" ] || [ "$here/codec_convert.cpp" -nt "$driver" ] || [ "${libs[0]}" -nt "$driver" ]; then
    g++ -std=c++20 -O2 -DIZEL_MEDIAHOST_INTERNALS -DIZEL_MEDIAHOST_API -I"$root/src" \
        "$here/codec_convert.cpp" "${libs[@]}" \
        $(pkg-config --libs libavformat libavcodec libswresample libavutil taglib sqlite3) \
        -lpthread -o "$driver"
fi

seconds=240
rate=44100
# Pink noise and two tones in stereo: a fair load for the encoders.
make_input() {
    local out=$1 duration=$2
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "anoisesrc=d=$duration:c=pink:r=$rate:a=0.12:seed=42" \
        -f lavfi -i "sine=f=110:d=$duration:r=$rate" \
        -f lavfi -i "sine=f=331:d=$duration:r=$rate" \
        -filter_complex "[0][1][2]amix=inputs=3:normalize=0,aformat=channel_layouts=mono[m];[m]asplit[a][b];[b]adelay=7[bd];[a][bd]join=inputs=2:channel_layout=stereo,volume=0.5" \
        -c:a pcm_s16le -ar $rate "$out"
}
for length in 240 20; do
    [ -f "$work/in$length.wav" ] || make_input "$work/in$length.wav" $length
    [ -f "$work/in$length.mp3" ] || ffmpeg -hide_banner -loglevel error -y -i "$work/in$length.wav" -c:a libmp3lame -b:a 256k "$work/in$length.mp3"
    [ -f "$work/in$length.m4a" ] || ffmpeg -hide_banner -loglevel error -y -i "$work/in$length.wav" -c:a aac -b:a 256k "$work/in$length.m4a"
done

ff=(ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -y)
# name | host command | ffmpeg command
cases=(
    "decode-mp3|$driver $work/in240.mp3 $work/h.wav WAV_Encoder|${ff[*]} -i $work/in240.mp3 $work/f.wav"
    "decode-m4a|$driver $work/in240.m4a $work/h.wav WAV_Encoder|${ff[*]} -i $work/in240.m4a $work/f.wav"
    "encode-aac|env SEGMENTS=1 $driver $work/in240.wav $work/h.m4a AAC_Encoder $kbps $kbps|${ff[*]} -i $work/in240.wav -c:a aac -b:a ${kbps}k $work/f.m4a"
    "encode-mp3|$driver $work/in240.wav $work/h.mp3 MP3_Encoder $kbps $kbps|${ff[*]} -i $work/in240.wav -c:a libmp3lame -b:a ${kbps}k $work/f.mp3"
)

# One run on the cores $cores: "wall cpu maxrss_kb" appended to
# $work/times.<name>.
timed() {
    local name=$1
    shift
    local args=()
    for a in "$@"; do args+=("${a//_Encoder/ Encoder}"); done
    /usr/bin/time -f "%e %U %S %M" -o "$work/t.last" taskset -c "${cores:-$cpu}" "${args[@]}" >/dev/null 2>&1 || {
        echo "$name failed: ${args[*]}" >&2
        exit 1
    }
    awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/t.last" >>"$work/times.$name"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

rm -f "$work"/times.*
printf "%-11s %10s %10s %10s %10s %7s %7s %9s\n" case host_wall ffm_wall host_cpu ffm_cpu wall_x cpu_x host_rss
for c in "${cases[@]}"; do
    IFS='|' read -r name host ffmpeg <<<"$c"
    # shellcheck disable=SC2086
    for round in $(seq 0 "$runs"); do
        suffix=""
        [ "$round" -eq 0 ] && suffix=".warmup"
        timed "$name.host$suffix" $host
        timed "$name.ffmpeg$suffix" $ffmpeg
    done
    hw=$(cut -d' ' -f1 "$work/times.$name.host" | median)
    fw=$(cut -d' ' -f1 "$work/times.$name.ffmpeg" | median)
    hc=$(cut -d' ' -f2 "$work/times.$name.host" | median)
    fc=$(cut -d' ' -f2 "$work/times.$name.ffmpeg" | median)
    hr=$(cut -d' ' -f3 "$work/times.$name.host" | median)
    awk -v n="$name" -v hw="$hw" -v fw="$fw" -v hc="$hc" -v fc="$fc" -v hr="$hr" \
        'BEGIN { printf "%-11s %10s %10s %10s %10s %7.3f %7.3f %8sK\n", n, hw, fw, hc, fc, hw / fw, hc / fc, hr }'
done

# The AAC encode split into one segment per core on the cores $cpus against
# the same encode in one piece on core $cpu, runs paired.
echo
echo "AAC $kbps encode of the 4-minute file: split over cores $cpus vs one piece on core $cpu:"
for round in $(seq 0 "$runs"); do
    suffix=""
    [ "$round" -eq 0 ] && suffix=".warmup"
    cores=$cpus timed "split$suffix" "$driver" "$work/in240.wav" "$work/s.m4a" AAC_Encoder "$kbps" "$kbps"
    timed "whole$suffix" env SEGMENTS=1 "$driver" "$work/in240.wav" "$work/w.m4a" AAC_Encoder "$kbps" "$kbps"
done
sw=$(cut -d' ' -f1 "$work/times.split" | median)
ww=$(cut -d' ' -f1 "$work/times.whole" | median)
sc=$(cut -d' ' -f2 "$work/times.split" | median)
wc=$(cut -d' ' -f2 "$work/times.whole" | median)
sr=$(cut -d' ' -f3 "$work/times.split" | median)
awk -v sw="$sw" -v ww="$ww" -v sc="$sc" -v wc="$wc" -v sr="$sr" \
    'BEGIN { printf "split wall %s s, cpu %s s, rss %sK; one piece wall %s s, cpu %s s; speed-up (wall) %.2f, cpu ratio %.3f\n", sw, sc, sr, ww, wc, ww / sw, sc / wc }'

# Memory against length: the same conversions on a 20-second file.
echo
echo "peak RSS of the host codec, 20 s file vs 4 min file:"
for c in "decode-mp3|in%s.mp3|h.wav|WAV_Encoder" "decode-m4a|in%s.m4a|h.wav|WAV_Encoder" \
    "encode-aac|in%s.wav|h.m4a|AAC_Encoder" "encode-mp3|in%s.wav|h.mp3|MP3_Encoder"; do
    IFS='|' read -r name input output encoder <<<"$c"
    line="$name"
    for length in 20 240; do
        # shellcheck disable=SC2059
        in=$(printf "$input" $length)
        /usr/bin/time -f "%M" -o "$work/t.last" taskset -c "$cpu" "$driver" "$work/$in" \
            "$work/$output" "${encoder/_/ }" "$kbps" "$kbps" >/dev/null 2>&1
        line="$line  ${length}s: $(cat "$work/t.last")K"
    done
    echo "$line"
done

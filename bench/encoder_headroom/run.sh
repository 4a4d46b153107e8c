#!/usr/bin/env bash
# The decoded peaks of the enhanced copies, with and without the encoder
# headroom: makes a demo home per case (`izel demo`), enhances its library to
# AAC or MP3 at 256 or 320 kbps with encoderHeadroom 0 or 1, decodes every
# enhanced copy to 32-bit floats with FFmpeg and reports, per copy and per
# case, the samples beyond full scale, the sample peak, the true peak and the
# integrated loudness (FFmpeg's ebur128 filter, peak=true), and the loudness
# change between the two settings.
#
# Usage: bench/encoder_headroom/run.sh [path/to/izel]
# Environment: WORK (scratch folder, default a new folder under /tmp).
# Needs: ffmpeg, python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
izel=${1:-$root/build/src/app/izel}
izel=$(cd "$(dirname "$izel")" && pwd)/$(basename "$izel")
work=${WORK:-$(mktemp -d /tmp/izel-headroom.XXXXXX)}
mkdir -p "$work"
for tool in ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$izel" ] || { echo "no izel binary at $izel (build the izel target)" >&2; exit 1; }

results="$work/results.tsv"
printf 'headroom\tformat\tkbps\tsong\tovers\tsample_peak_dbfs\ttrue_peak_dbtp\tloudness_lufs\n' \
    >"$results"
for headroom in 0 1; do
    for format in aac mp3; do
        for kbps in 256 320; do
            case_dir="$work/h$headroom-$format-$kbps"
            rm -rf "$case_dir"
            "$izel" demo "$case_dir" >/dev/null
            (
                . "$case_dir/demo.env"
                "$izel" config set encoderHeadroom $headroom
                "$izel" config set conversionFormat "$([ $format = aac ] && echo 2 || echo 1)"
                "$izel" config set conversionBitWidth $kbps
                "$izel" enhance library --yes >"$case_dir/enhance.log" 2>&1 || true
            )
            ext=$([ $format = aac ] && echo m4a || echo mp3)
            find "$case_dir/data" -name "* iZEL.$ext" -print0 | sort -z |
                while IFS= read -r -d '' copy; do
                    song=$(basename "$copy" " iZEL.$ext")
                    line=$(python3 "$here/measure.py" "$copy" </dev/null)
                    printf '%s\t%s\t%s\t%s\t%s\n' $headroom $format $kbps "$song" "$line" \
                        >>"$results"
                done
        done
    done
done
python3 "$here/summary.py" "$results"
echo "per copy: $results"

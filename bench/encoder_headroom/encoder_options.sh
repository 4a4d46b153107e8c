#!/usr/bin/env bash
# The decoded peaks of the enhanced demo songs through the `ffmpeg` command
# line's encoders with other options: each song of a new demo home is decoded
# to WAV, enhanced with `izel enhance-wav --encoder-headroom`, then encoded
# once per option set below and measured as run.sh measures the host's copies
# (measure.py). Prints per option set the samples beyond full scale, the
# highest true peak and how many copies are above -0.5 dBTP.
#
# Usage: bench/encoder_headroom/encoder_options.sh [path/to/izel]
# Environment: WORK (scratch folder, default a new folder under /tmp).
# Needs: ffmpeg (with libmp3lame), python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
izel=${1:-$root/build/src/app/izel}
izel=$(cd "$(dirname "$izel")" && pwd)/$(basename "$izel")
work=${WORK:-$(mktemp -d /tmp/izel-encoder-options.XXXXXX)}
mkdir -p "$work/wav" "$work/out"
[ -x "$izel" ] || { echo "no izel binary at $izel (build the izel target)" >&2; exit 1; }

# encoder|kbps|options (one set a line)
cases=(
    "aac|256|" "aac|320|"
    "aac|256|-aac_tns 0" "aac|320|-aac_tns 0"
    "aac|256|-aac_pns 0" "aac|256|-aac_is 0" "aac|256|-aac_coder fast"
    "aac|256|-cutoff 20000" "aac|256|-cutoff 18000"
    "aac|256|-aac_tns 0 -aac_is 0" "aac|320|-aac_tns 0 -aac_is 0"
    "libmp3lame|256|" "libmp3lame|256|-cutoff 19000" "libmp3lame|256|-cutoff 18000"
)

"$izel" demo "$work/demo" >/dev/null
find "$work/demo/data" -path '*Media*' -type f \( -name '*.m4a' -o -name '*.mp3' -o -name '*.flac' \) \
    -print0 | while IFS= read -r -d '' song; do
    name=$(basename "${song%.*}" | tr ' ' '_')
    ffmpeg -nostdin -v error -y -i "$song" -c:a pcm_s16le "$work/wav/$name.src.wav"
    "$izel" enhance-wav "$work/wav/$name.src.wav" "$work/wav/$name.wav" --encoder-headroom \
        >/dev/null
    rm "$work/wav/$name.src.wav"
done

printf 'encoder\tkbps\toptions\tbeyond full scale\thighest true peak\tcopies above -0.5 dBTP\n'
for c in "${cases[@]}"; do
    IFS='|' read -r encoder kbps options <<<"$c"
    ext=$([ "$encoder" = aac ] && echo m4a || echo mp3)
    lines=()
    for wav in "$work"/wav/*.wav; do
        out="$work/out/$(basename "$wav" .wav).$ext"
        # shellcheck disable=SC2086
        ffmpeg -nostdin -v error -y -i "$wav" -c:a "$encoder" -b:a "${kbps}k" $options "$out"
        lines+=("$(python3 "$here/measure.py" "$out" </dev/null)")
    done
    printf '%s\n' "${lines[@]}" | awk -F'\t' -v e="$encoder" -v k="$kbps" -v o="${options:-(none)}" '
        { overs += $1; if (max == "" || $3 + 0 > max + 0) max = $3; if ($3 + 0 > -0.5) high++; n++ }
        END { printf "%s\t%s\t%s\t%d\t%s dBTP\t%d of %d\n", e, k, o, overs, max, high, n }'
done

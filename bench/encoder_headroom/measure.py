#!/usr/bin/env python3
"""One decoded copy: samples beyond full scale, sample peak (dBFS), true peak
(dBTP) and integrated loudness (LUFS), tab-separated."""
import array
import math
import re
import subprocess
import sys

path = sys.argv[1]
raw = subprocess.run(
    ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", path, "-f", "f32le", "-acodec",
     "pcm_f32le", "-"], check=True, capture_output=True).stdout
samples = array.array("f")
samples.frombytes(raw)
overs = sum(1 for s in samples if s > 1.0 or s < -1.0)
peak = max((abs(s) for s in samples), default=0.0)
report = subprocess.run(
    ["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128=peak=true", "-f", "null",
     "-"], check=True, capture_output=True, text=True).stderr
summary = report[report.rfind("Summary:"):]
loudness = re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1)
true_peak = re.search(r"True peak:\s+Peak:\s+(-?[\d.inf]+) dBFS", summary).group(1)
peak_db = 20 * math.log10(peak) if peak > 0 else float("-inf")
print(f"{overs}\t{peak_db:.2f}\t{true_peak}\t{loudness}")

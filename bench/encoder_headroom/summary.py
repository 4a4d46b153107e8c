#!/usr/bin/env python3
"""Per case (setting, format, bit rate): copies, samples beyond full scale,
the highest sample and true peak, and the loudness change per song between
the setting off and on."""
import collections
import csv
import sys

rows = list(csv.DictReader(open(sys.argv[1]), delimiter="\t"))
cases = collections.defaultdict(list)
for r in rows:
    cases[(r["headroom"], r["format"], r["kbps"])].append(r)
loudness = {(r["headroom"], r["format"], r["kbps"], r["song"]): float(r["loudness_lufs"])
            for r in rows}
print("| encoderHeadroom | copy | songs | samples beyond full scale | highest sample peak |"
      " highest true peak | loudness change from off (LU, min to max) |")
print("|---|---|---|---|---|---|---|")
for (headroom, fmt, kbps), group in sorted(cases.items()):
    overs = sum(int(r["overs"]) for r in group)
    peak = max(float(r["sample_peak_dbfs"]) for r in group)
    true_peak = max(float(r["true_peak_dbtp"]) for r in group)
    changes = [loudness[(headroom, fmt, kbps, r["song"])] - loudness[("0", fmt, kbps, r["song"])]
               for r in group if ("0", fmt, kbps, r["song"]) in loudness]
    change = f"{min(changes):+.1f} to {max(changes):+.1f}" if headroom == "1" and changes else ""
    print(f"| {headroom} | {fmt.upper()} {kbps} | {len(group)} | {overs} | {peak:+.2f} dBFS |"
          f" {true_peak:+.1f} dBTP | {change} |")

#!/usr/bin/env bash
# Renders the brand mark into the PNG sizes of the hicolor theme and packs six
# 32-bit images (256 to 16 pixels) into the Windows icon. The outputs are
# committed; run this again after changing icons/olvanta.svg.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" icons/olvanta.svg -o "icons/olvanta-$size.png"
done
python3 - <<'PY'
import struct
sizes = [256, 128, 64, 48, 32, 16]
images = [open(f"icons/olvanta-{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for s, data in zip(sizes, images):
    out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open("windows/olvanta.ico", "wb") as f:
    f.write(out + b"".join(images))
PY

#!/usr/bin/env bash
# Writes pairs of files (NAME.clean, NAME.edited) to patch between, for timing whole patch-creating
# processes side by side with another patcher. Usage: patch-pairs.sh OUT_DIR [DEMO_ROM]
#
#   unrelated-SIZE   two unrelated random files
#   shifted-SIZE     a random file and a copy with 1000 new bytes at the front (its end cut to keep the
#                    size) and an edit every 4 KiB
#   repetitive-SIZE  a 64-byte block repeated, 0.1% of it changed, and a copy with 1% more changed
#   rewritten-SIZE   a random file and a copy with two areas of 80 and 96 KiB rewritten (runs drawn into
#                    one) and a few hundred edits elsewhere (256 KiB and 1 MiB only)
#   demo-edits       the demo ROM with 300 edits and a moved 4 KiB block
#   demo-heavy       the demo ROM with 100 KiB redrawn and 20 KiB cleared with bytes drawn in
#   demo-tiles       the demo ROM with 6 in 10 tiles of its pattern pages redrawn
#   demo-moved       the demo ROM with its 8 KiB banks shuffled and a byte in 64 changed
#
# SIZE is 256k, 1m, 4m and 16m. The files are the same on every run (fixed seeds): the demo pairs need
# the demo ROM (make build writes build/bin/demo.nes).
set -euo pipefail
out=${1:?usage: patch-pairs.sh OUT_DIR [DEMO_ROM]}
demo=${2:-$(dirname "$0")/../build/bin/demo.nes}
mkdir -p "$out"
exec python3 - "$out" "$demo" <<'EOF'
import os, random, sys

out, demo = sys.argv[1], sys.argv[2]
sizes = {"256k": 256 << 10, "1m": 1 << 20, "4m": 4 << 20, "16m": 16 << 20}

def write(name, clean, edited):
    for ext, data in (("clean", clean), ("edited", edited)):
        with open(os.path.join(out, f"{name}.{ext}"), "wb") as f:
            f.write(data)

def edit(data, rng, count):
    for _ in range(count):
        data[rng.randrange(len(data))] = rng.randrange(256)

for label, size in sizes.items():
    rng = random.Random(size)
    clean = rng.randbytes(size)
    write(f"unrelated-{label}", clean, rng.randbytes(size))

    shifted = bytearray(rng.randbytes(1000) + clean[:-1000])
    edit(shifted, rng, size // 4096)
    write(f"shifted-{label}", clean, bytes(shifted))

    block = rng.randbytes(64)
    base = bytearray(block * (size // 64))
    edit(base, rng, size // 1000)
    copy = bytearray(base)
    edit(copy, rng, size // 100)
    write(f"repetitive-{label}", bytes(base), bytes(copy))

    if size <= 1 << 20:
        copy = bytearray(clean)
        copy[4096:4096 + (80 << 10)] = rng.randbytes(80 << 10)
        at = size // 2
        area = bytearray(rng.randbytes(96 << 10))
        for _ in range(200):  # runs of one value, as a cleared or filled table leaves them
            start, n = rng.randrange(len(area) - 64), rng.randrange(4, 64)
            area[start:start + n] = bytes([rng.randrange(256)]) * n
        copy[at:at + len(area)] = area
        edit(copy, rng, 300)
        write(f"rewritten-{label}", clean, bytes(copy))

if not os.path.exists(demo):
    sys.exit(f"no demo ROM at {demo}: the demo pairs are left out")
rom = open(demo, "rb").read()
size = len(rom)

rng = random.Random(2024)
copy = bytearray(rom)
for k in range(300):
    at = 16 + rng.randrange(size - 32)
    n = 1 + rng.randrange(8) if k % 3 == 0 else 1
    copy[at:at + n] = bytes([rng.randrange(256)]) * n
src, dst = size // 8, size // 2 + 0x123
copy[dst:dst + 0x1000] = rom[src:src + 0x1000]
copy[src:src + 0x1000] = b"\xff" * 0x1000
write("demo-edits", rom, bytes(copy))

rng = random.Random(77)
copy = bytearray(rom)
redrawn = min(100 << 10, size // 2)
copy[16:16 + redrawn] = rng.randbytes(redrawn)
fill = min(20 << 10, size // 8)
at = size - fill - 16
copy[at:at + fill] = b"\xff" * fill
for _ in range(300):
    copy[at + rng.randrange(fill)] = rng.randrange(256)
write("demo-heavy", rom, bytes(copy))

# Tiles as they are drawn: up to three rectangles of colour in each, so rows of one value are common.
rng = random.Random(3)
copy = bytearray(rom)
prg = rom[4] * 16384
for t in range(16 + prg, size - 15, 16):
    if rng.randrange(10) >= 6:
        continue
    pixel = [[0] * 8 for _ in range(8)]
    for _ in range(1 + rng.randrange(3)):
        colour, x0, y0 = 1 + rng.randrange(3), rng.randrange(8), rng.randrange(8)
        w, h = 1 + rng.randrange(7), 1 + rng.randrange(7)
        for y in range(y0, min(8, y0 + h)):
            for x in range(x0, min(8, x0 + w)):
                pixel[y][x] = colour
    for y in range(8):
        copy[t + y] = sum((pixel[y][x] & 1) << (7 - x) for x in range(8))
        copy[t + 8 + y] = sum((pixel[y][x] >> 1) << (7 - x) for x in range(8))
write("demo-tiles", rom, bytes(copy))

rng = random.Random(8)
banks = [rom[i:i + 8192] for i in range(16, size, 8192)]
rng.shuffle(banks)
copy = bytearray(rom[:16] + b"".join(banks))
for i in range(16, size, 64):
    copy[i + rng.randrange(64)] = rng.randrange(256)
write("demo-moved", rom, bytes(copy))
EOF

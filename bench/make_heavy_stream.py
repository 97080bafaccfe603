#!/usr/bin/env python3
"""Heavy inputs for whole-run benchmarks: dense images against large samples.

    make_heavy_stream.py OUT_DIR [COUNT [SEED]]

Writes OUT_DIR/stream.img (COUNT images of 120 x 120, one bit per pixel, default 20): thick
pen strokes that cover much of the image, so that the thinning keeps about 250 points; and
OUT_DIR/samples.pos (62 records of 700 to 1000 points, pen strokes over the 300 x 300 grid),
so that the point-count filter (1 to 4 sample points per input point) lets most through.
"""
import os
import random
import struct
import sys


def walk(rng, side, steps, start_margin):
    """A pen stroke: a random walk of short steps with a drift, clamped to the grid."""
    x = rng.randint(start_margin, side - 1 - start_margin)
    y = rng.randint(start_margin, side - 1 - start_margin)
    dx, dy = rng.uniform(-3, 3), rng.uniform(-3, 3)
    points = []
    for _ in range(steps):
        points.append((int(x), int(y)))
        x = min(max(x + dx + rng.uniform(-1, 1), 0), side - 1)
        y = min(max(y + dy + rng.uniform(-1, 1), 0), side - 1)
    return points


def image_bytes(rng):
    """Strokes drawn with a square pen of radius 4 until about 8,000 pixels are ink."""
    ink = set()
    while len(ink) < 8000:
        for r, c in walk(rng, 120, 30, 10):
            for dr in range(-4, 5):
                for dc in range(-4, 5):
                    if 0 <= r + dr < 120 and 0 <= c + dc < 120:
                        ink.add((r + dr, c + dc))
    data = bytearray(15 * 120)
    for r, c in ink:
        data[r * 15 + c // 8] |= 0x80 >> (c % 8)
    return bytes(data)


def sample_record(rng):
    n = rng.randint(700, 1000)
    points = []
    while len(points) < n:
        points.extend(walk(rng, 300, 40, 20))
    points = points[:n]
    return struct.pack("<i", n) + b"".join(struct.pack("<ii", r, c) for r, c in points)


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "samples.pos"), "wb") as f:
        for _ in range(62):
            f.write(sample_record(rng))
    with open(os.path.join(out, "stream.img"), "wb") as f:
        for _ in range(count):
            f.write(image_bytes(rng))


if __name__ == "__main__":
    main()

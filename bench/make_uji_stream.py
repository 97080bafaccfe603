#!/usr/bin/env python3
"""Renders UJI Pen Characters into what glyphon-batch reads, for whole-run benchmarks.

    make_uji_stream.py UJI_DIR OUT_DIR [COUNT]

UJI_DIR holds the UJIpenchars-wNN files. Writes OUT_DIR/stream.img (COUNT images of 120 x 120,
one bit per pixel; default every character of every writer), OUT_DIR/labels.txt (the true
character of each image) and OUT_DIR/samples.pos (62 records in 0-9A-Za-z order, each the first
writer's first instance of the character drawn on the 300 x 300 grid and thinned to points at
least PITCH apart). A plain renderer: strokes as lines, pens of fixed width.
"""
import glob
import os
import struct
import sys

CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
PITCH = 5          # sample points: Chebyshev distance at least this (about 150 points a record)


def read_characters(path):
    """(label, strokes) for every character of one UJI file; a stroke is a list of (x, y)."""
    chars, strokes, stroke, label = [], [], None, None
    for line in open(path, encoding="latin-1"):
        word = line.split()
        if not word:
            continue
        if word[0] == ".SEGMENT":
            if label is not None:
                chars.append((label, strokes))
            label, strokes = line.split('"')[1], []
        elif word[0] == ".PEN_DOWN":
            stroke = []
        elif word[0] == ".PEN_UP":
            if stroke:
                strokes.append(stroke)
            stroke = None
        elif stroke is not None and len(word) == 2 and word[0].lstrip("-").isdigit():
            stroke.append((int(word[0]), int(word[1])))
    if label is not None:
        chars.append((label, strokes))
    return chars


def raster(strokes, side, box, radius):
    """The set of (row, column) pixels of the strokes scaled into a box x box square centred
    on a side x side grid, drawn with a square pen of the given radius."""
    xs = [x for s in strokes for x, _ in s]
    ys = [y for s in strokes for _, y in s]
    width, height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    scale = box / max(width, height)
    off_col = (side - width * scale) / 2 - min(xs) * scale
    off_row = (side - height * scale) / 2 - min(ys) * scale
    pixels = set()
    for s in strokes:
        pts = [(y * scale + off_row, x * scale + off_col) for x, y in s]
        for (r0, c0), (r1, c1) in zip(pts, pts[1:] + pts[-1:]):
            steps = int(max(abs(r1 - r0), abs(c1 - c0))) + 1
            for k in range(steps + 1):
                r = round(r0 + (r1 - r0) * k / steps)
                c = round(c0 + (c1 - c0) * k / steps)
                for dr in range(-radius, radius + 1):
                    for dc in range(-radius, radius + 1):
                        if 0 <= r + dr < side and 0 <= c + dc < side:
                            pixels.add((r + dr, c + dc))
    return pixels


def image_bytes(pixels):
    data = bytearray(15 * 120)
    for r, c in pixels:
        data[r * 15 + c // 8] |= 0x80 >> (c % 8)
    return bytes(data)


def sample_record(pixels):
    taken = []
    for r, c in sorted(pixels):
        if all(max(abs(r - a), abs(c - b)) >= PITCH for a, b in taken):
            taken.append((r, c))
    return struct.pack("<i", len(taken)) + b"".join(struct.pack("<ii", r, c) for r, c in taken)


def main():
    uji, out = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    files = sorted(glob.glob(os.path.join(uji, "UJIpenchars-w*")))
    everything = [c for f in files for c in read_characters(f) if c[1]]

    first = {}
    for label, strokes in read_characters(files[0]):
        first.setdefault(label, strokes)
    with open(os.path.join(out, "samples.pos"), "wb") as f:
        for label in CHARS:
            f.write(sample_record(raster(first[label], 300, 260, 0)))

    chosen = everything if count is None else [everything[k % len(everything)] for k in range(count)]
    with open(os.path.join(out, "stream.img"), "wb") as f, open(os.path.join(out, "labels.txt"), "w") as g:
        for label, strokes in chosen:
            f.write(image_bytes(raster(strokes, 120, 100, 1)))
            g.write(label + "\n")


if __name__ == "__main__":
    main()

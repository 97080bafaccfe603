#!/usr/bin/env python3
"""Writes the Windows icon file of the program from the pixels of app/icons/icon_pixels.h.

    make_ico.py ICON_PIXELS_H OUT.ico

Eight pictures, in this order: 32 and 16 pixels with 16 colours (4 bits per pixel), 48, 32 and
16 pixels with 256 colours (8 bits), 48, 32 and 16 pixels with 32 bits (colour and alpha). The
palette pictures take the nearest colour of their palette and are transparent where the
picture is less than half opaque. Needs only the standard library.
"""
import re
import struct
import sys
from collections import Counter

# The 16 colours of the standard Windows palette.
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
PICTURES = ((32, 4), (16, 4), (48, 8), (32, 8), (16, 8), (48, 32), (32, 32), (16, 32))


def read_pixels(header):
    """{size: [(r, g, b, a), ...]} for every array icon_N_rgba in the header."""
    text = open(header).read()
    pictures = {}
    for m in re.finditer(r"icon_(\d+)_rgba\[[^]]*\]\s*=\s*\{([^}]*)\}", text):
        size = int(m.group(1))
        values = [int(v) for v in m.group(2).replace("\n", " ").split(",") if v.strip()]
        if len(values) != size * size * 4:
            sys.exit(f"make_ico.py: icon_{size}_rgba has {len(values)} values")
        pictures[size] = [tuple(values[i:i + 4]) for i in range(0, len(values), 4)]
    return pictures


def palette_256(all_pixels):
    """The 256 most frequent opaque colours of all pictures, black where fewer."""
    counts = Counter(p[:3] for p in all_pixels if p[3] >= 128)
    colours = [c for c, _ in counts.most_common(256)]
    return colours + [(0, 0, 0)] * (256 - len(colours))


def nearest(palette, colour, cache):
    if colour not in cache:
        cache[colour] = min(range(len(palette)),
                            key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))
    return cache[colour]


def row_bytes(bits):
    return (bits + 31) // 32 * 4


def and_mask(size, pixels, transparent):
    out = b""
    for y in reversed(range(size)):
        row = bytearray(row_bytes(size))
        for x in range(size):
            if transparent(pixels[y * size + x]):
                row[x // 8] |= 0x80 >> (x % 8)
        out += bytes(row)
    return out


def picture(size, bits, pixels, palette):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    if bits == 32:
        body = b""
        for y in reversed(range(size)):
            for x in range(size):
                r, g, b, a = pixels[y * size + x]
                body += bytes((b, g, r, a))
        return header + body + and_mask(size, pixels, lambda p: p[3] == 0)
    cache = {}
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    body = b""
    for y in reversed(range(size)):
        row = bytearray(row_bytes(size * bits))
        for x in range(size):
            p = pixels[y * size + x]
            index = nearest(palette, p[:3], cache) if p[3] >= 128 else 0
            if bits == 8:
                row[x] = index
            else:
                row[x // 2] |= index << (4 if x % 2 == 0 else 0)
        body += bytes(row)
    return header + table + body + and_mask(size, pixels, lambda p: p[3] < 128)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_ico.py ICON_PIXELS_H OUT.ico")
    pictures = read_pixels(sys.argv[1])
    all_pixels = [p for pixels in pictures.values() for p in pixels]
    palettes = {4: VGA16, 8: palette_256(all_pixels), 32: None}
    images = [picture(size, bits, pictures[size], palettes[bits]) for size, bits in PICTURES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, bits), data in zip(PICTURES, images):
        out += struct.pack("<BBBBHHII", size, size, 16 if bits == 4 else 0, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    with open(sys.argv[2], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()

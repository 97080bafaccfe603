#!/usr/bin/env python3
"""Draws the program's icon at 16, 32 and 48 pixels.

Writes glyphon-16.png, glyphon-32.png, glyphon-48.png (installed for the desktop) and
icon_pixels.h (the same RGBA pixels, compiled into the program for the window and the About
box). The picture: a handprinted "G" in the input colour on the run's background colour, with
the sample colour's points bent along it, as the matching does. Needs only the standard library;
run it from this folder after changing the drawing.
"""
import math
import struct
import zlib

SIZES = (16, 32, 48)
SUPERSAMPLE = 4
BACKGROUND = (0, 103, 153)   # bg_color
STROKE = (255, 255, 128)     # input_color
POINTS = (128, 255, 255)     # sample_color


def in_rounded_square(x, y):
    margin, radius = 0.03, 0.18
    lo, hi = margin + radius, 1.0 - margin - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return math.hypot(x - cx, y - cy) <= radius


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= half_width


def in_stroke(x, y):
    """The "G": an open arc and its bar, drawn a little unevenly like a hand would."""
    cx, cy, half_width = 0.5, 0.5, 0.075
    angle = math.degrees(math.atan2(-(y - cy), x - cx)) % 360.0
    radius = 0.29 + 0.02 * math.sin(math.radians(angle) * 2.0)
    if 40.0 <= angle <= 360.0 and abs(math.hypot(x - cx, y - cy) - radius) <= half_width:
        return True
    return (near_segment(x, y, 0.52, 0.54, 0.80, 0.52, half_width)
            or near_segment(x, y, 0.80, 0.52, 0.79, 0.68, half_width))


def near_point(x, y, size):
    """Sample points on a wider arc around the stroke (only where they can be seen)."""
    if size < 32:
        return False
    dot = 0.035 if size >= 48 else 0.045
    for k in range(9):
        a = math.radians(70 + 33 * k)
        px, py = 0.5 + 0.40 * math.cos(a), 0.5 - 0.40 * math.sin(a)
        if math.hypot(x - px, y - py) <= dot:
            return True
    return False


def pixel(size, col, row):
    layers = [0, 0, 0, 0]   # outside, background, stroke, points
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            x = (col + (sx + 0.5) / SUPERSAMPLE) / size
            y = (row + (sy + 0.5) / SUPERSAMPLE) / size
            if not in_rounded_square(x, y):
                layers[0] += 1
            elif near_point(x, y, size):
                layers[3] += 1
            elif in_stroke(x, y):
                layers[2] += 1
            else:
                layers[1] += 1
    inside = SUPERSAMPLE * SUPERSAMPLE - layers[0]
    if inside == 0:
        return (0, 0, 0, 0)
    rgb = [0.0, 0.0, 0.0]
    for weight, colour in zip(layers[1:], (BACKGROUND, STROKE, POINTS)):
        for i in range(3):
            rgb[i] += weight * colour[i] / inside
    alpha = 255 * inside // (SUPERSAMPLE * SUPERSAMPLE)
    return (round(rgb[0]), round(rgb[1]), round(rgb[2]), alpha)


def draw(size):
    return [pixel(size, col, row) for row in range(size) for col in range(size)]


def write_png(path, size, pixels):
    raw = b''.join(b'\0' + bytes(v for p in pixels[r * size:(r + 1) * size] for v in p)
                   for r in range(size))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


def main():
    lines = ['// The program\'s icon as RGBA pixels, row by row. Made by make_icons.py; do not edit.',
             '#pragma once', '']
    for size in SIZES:
        pixels = draw(size)
        write_png(f'glyphon-{size}.png', size, pixels)
        lines.append(f'inline constexpr unsigned char icon_{size}_rgba[{size} * {size} * 4] = {{')
        for row in range(size):
            values = ', '.join(str(v) for p in pixels[row * size:(row + 1) * size] for v in p)
            lines.append(f'    {values},')
        lines.append('};')
        lines.append('')
    with open('icon_pixels.h', 'w') as out:
        out.write('\n'.join(lines))


if __name__ == '__main__':
    main()

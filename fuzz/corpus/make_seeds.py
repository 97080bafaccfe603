#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets (see each target's header comment for
the layout). Run from this folder; the outputs are committed."""
import struct

def word(v): return struct.pack('<i', v)
def record(points): return word(len(points)) + b''.join(word(x) + word(y) for x, y in points)
def grid(n, step, top=100, left=100):
    return [(top + step * r, left + step * c) for r in range(n) for c in range(n)]

def image(width, height, ink):
    row = (width + 7) // 8
    b = bytearray(row * height)
    for r in range(height):
        for c in range(width):
            if ink(r, c):
                b[r * row + c // 8] |= 0x80 >> (c % 8)
    return bytes(b)

def save(target, name, data):
    with open(f'{target}/{name}', 'wb') as f:
        f.write(data)

# sample_fuzzer: cell byte, record-count byte, sample file
save('sample_fuzzer', 'three_grids', bytes([3, 0x82]) + record(grid(4, 10)) + record(grid(3, 25)) + record([(0, 0), (299, 299)]))
save('sample_fuzzer', 'empty_and_cut', bytes([3, 3]) + word(0) + record([(5, 5)]) + word(7) + word(1))
save('sample_fuzzer', 'one_point', bytes([0, 0]) + record([(150, 150)]))

# image_fuzzer: width byte, height byte, image stream
save('image_fuzzer', 'square_120', bytes([119, 119]) + image(120, 120, lambda r, c: 40 <= r < 70 and 40 <= c < 70))
save('image_fuzzer', 'ring_and_partial', bytes([119, 119]) + image(120, 120, lambda r, c: abs(((r - 60) ** 2 + (c - 60) ** 2) ** 0.5 - 30) < 2) + bytes(5))
save('image_fuzzer', 'odd_width', bytes([11, 15]) + image(12, 16, lambda r, c: r == c or r == 15 - c) * 2)

# run_fuzzer: chars byte, cell byte, width byte, height byte, sample length (16 bits), samples, images
def run_seed(chars, cell, width, height, samples, images):
    return bytes([chars, cell, width - 1, height - 1]) + struct.pack('<H', len(samples)) + samples + images
samples = record(grid(4, 10)) + record(grid(3, 15)) + record(grid(5, 8)) + record([(100, 100), (100, 120)])
save('run_fuzzer', 'three_chars_24', run_seed(0, 3, 24, 24, samples, image(24, 24, lambda r, c: 4 <= r < 20 and 6 <= c < 18) + image(24, 24, lambda r, c: r == 12)))
save('run_fuzzer', 'four_chars_blank_first', run_seed(1, 3, 16, 16, samples, image(16, 16, lambda r, c: False) + image(16, 16, lambda r, c: 2 <= r < 14 and 2 <= c < 14) + bytes(3)))
save('run_fuzzer', 'no_topology_terms', run_seed(0, 3, 8, 8, record([(0, 0), (0, 30), (30, 0)]), image(8, 8, lambda r, c: r == 3 and c == 3)))

# uji_fuzzer: the text of a UJI writer file
excerpt = open('../../tests/tools/data/UJIpenchars-w01-excerpt', 'rb').read()
save('uji_fuzzer', 'excerpt_w01', excerpt)
save('uji_fuzzer', 'two_a_crlf_empty_stroke',
     b'.SEGMENT CHARACTER 0 ? "a"\r\n.PEN_DOWN\r\n 1 2\r\n 3.5 -4e2\r\n.PEN_UP\r\n.PEN_DOWN\r\n.PEN_UP\r\n'
     b'.SEGMENT CHARACTER 1 ? "a"\n.PEN_DOWN\n 7 7\n.PEN_UP\n.SEGMENT CHARACTER 2 ? "Z"\n')
save('uji_fuzzer', 'limits_and_nan',
     b'.SEGMENT CHARACTER 0 ? "0"\n.PEN_DOWN\n -1000000 1000000\n 0x1p-1074 0\n.PEN_UP\n'
     b'.SEGMENT CHARACTER 1 ? "1"\n.PEN_DOWN\n nan inf\n.PEN_UP\n')

# labels_fuzzer: the text of a labels file
save('labels_fuzzer', 'demo', open('../../input/numeng.labels', 'rb').read())
save('labels_fuzzer', 'blank_crlf_and_bad', b'a\r\n\r\nZ\n9\nab\n')

# choices_fuzzer: count-required byte, then the text of a choices file
save('choices_fuzzer', 'numeng', b'\x01' + open('../../scripts/numeng.choices', 'rb').read())
save('choices_fuzzer', 'comments_and_optional_counts',
     b'\x00# header\n0 uji:5:0 141\n\n  A font:futural   # comment\nz uji:11:1 7 trailing\nb uji:1:0 5x\n')

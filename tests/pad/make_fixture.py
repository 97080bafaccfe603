#!/usr/bin/env python3
"""Makes tests/pad/data/pad-strokes: real handwriting for the pad's tests, from UJI Pen
Characters (writers 10 and 11, who chose none of the shipped samples). Writer 11's first drawing
of every character (a whole Teach round), writer 11's second drawings of L and O (read after
teaching), and writer 10's second L and writer 11's second O (read with the shipped samples).

    python3 tests/pad/make_fixture.py ../shared/data/uji-pen-characters/uji-pen-characters-v1.zip
"""
import os
import sys
import zipfile


def segments(text):
    """(label, lines) of every character of a writer file, in file order."""
    found, current = [], None
    for line in text.splitlines():
        if line.startswith('.SEGMENT'):
            current = (line.split('"')[1], [])
            found.append(current)
        elif current is not None and (line.startswith('.PEN_') or
                                      (line.strip() and not line.startswith('.'))):
            current[1].append(line)
    return found


def main():
    with zipfile.ZipFile(sys.argv[1]) as z:
        files = {os.path.basename(n): z.read(n).decode("latin-1") for n in z.namelist()}
    w10, w11 = segments(files['UJIpenchars-w10']), segments(files['UJIpenchars-w11'])

    def drawing(writer, label, index):
        return [s for s in writer if s[0] == label][index]

    chars = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
    chosen = [('teach', drawing(w11, c, 0)) for c in chars]
    chosen += [('mine', drawing(w11, 'L', 1)), ('mine', drawing(w11, 'O', 1))]
    chosen += [('shipped', drawing(w10, 'L', 1)), ('shipped', drawing(w11, 'O', 1))]
    out = ['.COMMENT From UJI Pen Characters (D. Llorens, F. Prat, A. Marzal, J. M. Vilar, '
           'Universitat Jaume I, 2007; CC BY 4.0), writers 10 and 11',
           '.COMMENT The word after each character says which test writes it',
           '.HIERARCHY CHARACTER']
    for use, (label, lines) in chosen:
        out += ['', f'.SEGMENT CHARACTER 0 ? "{label}" {use}'] + lines
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data', 'pad-strokes')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


main()

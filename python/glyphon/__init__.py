"""Recognition of handprinted characters (0-9, A-Z, a-z) by elastic matching.

A Recogniser loads a sample file once (one sample per character, or several blocks of 62
samples) and reads 120 x 120 one-bit images, pen strokes, or a stream of images (or any piece
of one) as glyphon-batch reads it; every reading answers with the three best characters and
their weighted rank sums (lower is better):

    >>> import glyphon
    >>> r = glyphon.Recogniser("/usr/local/share/glyphon/data/numeng.pos", seed=7)
    >>> r.read_strokes([[(10, 10), (10, 90)], [(10, 90), (50, 90)]])
    Reading(read=True, best='LiR', rank_sums=(0, 79, 113), blocks=(0, 0, 0), input_points=41)

Every sample is bent onto the input by a 50-epoch self-organising training, nine deformation
energies say how much it had to bend, and the candidates are ranked by the weighted sum of their
places in each energy. The same samples, input and seed give the same answer to the last bit,
whatever the number of threads, processes or machines.

glyphon.batch_lines(reading, image_number, ...) gives the lines glyphon-batch prints for a
reading of a stream; glyphon.cluster reads a stream on a Dask cluster.
"""
from glyphon._glyphon import (Candidate, ParameterFileError, Reading, ReadError, Recogniser,
                              SampleFileError, __version__, characters, image_bytes, image_side)

__all__ = ['Candidate', 'ParameterFileError', 'Reading', 'ReadError', 'Recogniser', 'SampleFileError',
           '__version__', 'batch_lines', 'characters', 'image_bytes', 'image_side']


def batch_lines(reading, image_number, *, energies=False, plain=False, blocks=1):
    """The text glyphon-batch prints for reading (a Reading of read_stream), the image_number-th
    image it processed (from 0): "image K stream S points N", with energies=True the energies of
    every matched candidate ("c C" or with blocks above 1 "c C b", then nine numbers to nine
    significant digits), and "top A B C"; with plain=True what the window program prints instead
    ("processing image No.K " and "matched : ")."""
    if plain:
        return 'processing image No.%d \nmatched : ' % image_number
    lines = ['image %d stream %d points %d\n' % (image_number, reading.stream_index, reading.input_points)]
    if energies:
        for k in reading.candidates:
            head = '%d %s' % (characters.index(k.character), k.character)
            if blocks > 1:
                head += ' %d' % k.block
            lines.append(head + ''.join(' %.9g' % e for e in k.energies) + '\n')
    lines.append('top %s\n' % ' '.join(reading.best))
    return ''.join(lines)

"""Recognition of handprinted characters (0-9, A-Z, a-z) by elastic matching.

A Recogniser loads a sample file once (one sample per character, or several blocks of 62
samples) and reads 120 x 120 one-bit images, pen strokes, or a stream of images (or any piece
of one) as glyphon-batch reads it; every reading answers with the three best characters and
their weighted rank sums (lower is better):

    >>> import glyphon
    >>> r = glyphon.Recogniser(glyphon.find_data("data/numeng.pos"), seed=7)
    >>> r.read_strokes([[(10, 10), (10, 90)], [(10, 90), (50, 90)]])
    Reading(read=True, best='LiR', rank_sums=(0, 79, 113), blocks=(0, 0, 0), input_points=41)

Every sample is bent onto the input by a 50-epoch self-organising training, nine deformation
energies say how much it had to bend, and the candidates are ranked by the weighted sum of their
places in each energy. The same samples, input and seed give the same answer to the last bit,
whatever the number of threads, processes or machines.

glyphon.batch_lines(readings) gives the lines glyphon-batch prints for the readings of a stream;
glyphon.cluster reads a stream on a Dask cluster.
"""
from glyphon._glyphon import (Candidate, ParameterFileError, Reading, ReadError, Recogniser,
                              SampleFileError, __version__, batch_lines, characters, find_data, image_bytes,
                              image_side, parameter_file, version)

__all__ = ['Candidate', 'ParameterFileError', 'Reading', 'ReadError', 'Recogniser', 'SampleFileError',
           '__version__', 'batch_lines', 'characters', 'find_data', 'image_bytes', 'image_side',
           'parameter_file', 'position_at', 'version']


def position_at(points, draws, k):
    """The position (image, number, draws) of image k of a stream from its survey
    (Recogniser.survey): its place, the images with ink before it and the draws they take."""
    return k, sum(1 for p in points[:k] if p), sum(draws[:k])

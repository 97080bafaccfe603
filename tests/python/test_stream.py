"""A stream read in pieces through the module reads as glyphon-batch reads it whole: real
handwriting (the reference's 100 UJI images, and 300 drawn by glyphon-stream from the UJI Pen
Characters zip beside the repository, ../shared), cut into 7 chunks read in shuffled order on
threads of their own, each chunk from the draws of the images before it, give glyphon-batch's
output byte for byte, with --energies, with the vote and shortlist of --accurate and with its
case rule (--extents). Also: the decision settings, pickled readings and errors, the version."""
import concurrent.futures
import copy
import os
import pickle
import random
import re
import zipfile

import pytest

import glyphon
from conftest import SAMPLES, SOURCE, STREAM, batch, run_program

SHARED = os.path.join(os.path.dirname(SOURCE), 'shared')
REFERENCE = os.path.join(SHARED, 'reference')
UJI_ZIP = os.path.join(SHARED, 'data', 'uji-pen-characters', 'uji-pen-characters-v1.zip')
ALL = os.path.join(SOURCE, 'data', 'numeng-all.pos')
PARAMS = os.path.join(SOURCE, 'data', 'numeng-all.params')
GLYPHON_STREAM = os.path.join(os.path.dirname(os.environ['GLYPHON_BATCH']), 'glyphon-stream')
# The sanitizer builds, many times slower, take fewer images.
LIMIT = int(os.environ.get('GLYPHON_TEST_IMAGES', '0')) * 7 or None
CHUNKS = 7


def cut(count, chunks, seed):
    """chunks pieces (first, last) of count images at random places."""
    places = sorted(random.Random(seed).sample(range(1, count), chunks - 1))
    bounds = [0] + places + [count]
    return list(zip(bounds, bounds[1:]))


def read_in_pieces(stream, make, relative=None, energies=False, seed=1):
    """The readings of stream through recognisers made by make(), in CHUNKS pieces read in
    shuffled order on threads of their own, put back in stream order."""
    count = len(stream) // 1800
    points, draws = make().survey(stream)
    pieces = cut(count, CHUNKS, seed)
    order = list(range(CHUNKS))
    random.Random(seed + 1).shuffle(order)

    def read(k):
        a, b = pieces[k]
        sizes = None if relative is None else relative[a:b]
        return k, make().read_chunk(stream[a * 1800:b * 1800], glyphon.position_at(points, draws, a),
                                    relative_sizes=sizes, energies=energies)
    with concurrent.futures.ThreadPoolExecutor(CHUNKS) as pool:
        got = dict(pool.map(read, order))
    return [r for k in range(CHUNKS) for r in got[k]]


def printed(readings, energies=False):
    return glyphon.batch_lines(readings, energies=energies)


@pytest.fixture(scope='module')
def uji(tmp_path_factory):
    """300 images of writers 9 to 11 drawn by glyphon-stream, with their extents and labels."""
    if not os.path.exists(UJI_ZIP):
        pytest.skip('no UJI Pen Characters zip at %s: the 300-image checks need it' % UJI_ZIP)
    folder = tmp_path_factory.mktemp('uji')
    with zipfile.ZipFile(UJI_ZIP) as z:
        names = [n for n in z.namelist() if re.search(r'UJIpenchars-w(09|10|11)$', n)]
        z.extractall(folder, names)
    writers = sorted(str(folder / n) for n in names)
    run = run_program([GLYPHON_STREAM, '--uji'] + writers + ['-o', str(folder / 'all.img'), '--extents',
                                                            str(folder / 'all.ext')])
    assert run.returncode == 0, run.stdout + run.stderr
    count = LIMIT or 300
    data = (folder / 'all.img').read_bytes()[:count * 1800]
    (folder / 'uji.img').write_bytes(data)
    lines = (folder / 'all.ext').read_text().splitlines()[:count]
    (folder / 'uji.ext').write_text(''.join(line + '\n' for line in lines))
    return str(folder / 'uji.img'), str(folder / 'uji.ext')


def relative_sizes(recogniser, extents_path):
    """Each image's ink size over the median, as glyphon-batch --extents computes it."""
    extents = [None if line == '-' else tuple(float(v) for v in line.split())
               for line in open(extents_path).read().splitlines()]
    sizes = sorted(recogniser.ink_size(*e) for e in extents if e)
    half = len(sizes) // 2
    median = sizes[half] if len(sizes) % 2 else (sizes[half - 1] + sizes[half]) / 2
    return [recogniser.ink_size(*e) / median if e else 0.0 for e in extents]


def test_the_reference_stream_in_pieces_prints_the_reference_energies():
    samples = os.path.join(REFERENCE, 'samples.pos')
    if not os.path.exists(samples):
        pytest.skip('no reference files at %s' % REFERENCE)
    stream = open(os.path.join(REFERENCE, 'uji100.img'), 'rb').read()[:(LIMIT or 100) * 1800]
    got = read_in_pieces(stream, lambda: glyphon.Recogniser(samples, seed=7, blocks=1), energies=True)
    want = open(os.path.join(REFERENCE, 'energies-seed7.txt')).read()
    text = printed(got, energies=True)
    if LIMIT:
        want = want[:len(text)]
    assert text == want


@pytest.mark.parametrize('case', ['described', 'multi', 'accurate'])
def test_300_uji_images_in_pieces_print_what_glyphon_batch_prints(uji, case):
    images, extents = uji
    stream = open(images, 'rb').read()
    if case == 'described':
        options = ['--samples', SAMPLES, '--energies']

        def make():
            return glyphon.Recogniser(SAMPLES, seed=7, blocks=1)
    elif case == 'multi':
        multi = os.path.join(SOURCE, 'data', 'numeng-multi.pos')
        options = ['--samples', multi, '--prototypes', 'all', '--vote', '5', '--energies']

        def make():
            return glyphon.Recogniser(multi, seed=7, vote=5)
    else:   # the vote, the shortlist and the case rule
        options = ['--accurate', '--samples', ALL, '--extents', extents]
        samples_bytes = open(ALL, 'rb').read()
        params_bytes = open(PARAMS, 'rb').read()

        def make():   # from bytes, as a worker gets them
            return glyphon.Recogniser(samples_bytes, params=params_bytes, seed=7, accurate=True)
    first = make()
    relative = relative_sizes(first, extents) if case == 'accurate' else None
    want = batch(options + ['--images', images, '--seed', '7', '--jobs', '7'])
    assert want.returncode == 0, want.stdout + want.stderr
    energies = '--energies' in options
    got = read_in_pieces(stream, make, relative=relative, energies=energies, seed=len(case))
    assert printed(got, energies=energies) == want.stdout
    if case != 'accurate':   # the whole stream in one piece reads the same
        assert first.read_chunk(stream, relative_sizes=relative, energies=energies) == got


def test_pieces_of_the_demo_stream_read_as_the_whole():
    stream = open(STREAM, 'rb').read()
    r = glyphon.Recogniser(SAMPLES, seed=3, blocks=1)
    whole = r.read_chunk(stream)
    count = len(stream) // 1800
    assert [(x.stream_index, x.image_number) for x in whole] == [(k, k) for k in range(count)]
    points, draws = r.survey(stream)
    assert len(draws) == count and all(p > 0 for p in points) and all(d > 0 for d in draws)
    for k in range(count):   # every image alone, from the position the images before leave
        alone = r.read_chunk(stream[k * 1800:(k + 1) * 1800], glyphon.position_at(points, draws, k))
        assert alone == [whole[k]]
    # From the seed instead, an image reads as the first of a stream of its own.
    first = r.read_chunk(stream[1800:3600])[0]
    assert (first.stream_index, first.image_number) == (0, 0)
    assert glyphon.batch_lines(whole) == batch(['--samples', SAMPLES, '--images', STREAM, '--seed', '3',
                                                '--jobs', '1']).stdout
    # An image without ink: a reading with read False, no line, no draws, not counted.
    blank = bytes(1800)
    mixed = r.read_chunk(stream[:1800] + blank + stream[1800:3600])
    assert [(x.read, x.stream_index, x.image_number) for x in mixed] == [(True, 0, 0), (False, 1, -1), (True, 2, 1)]
    assert glyphon.batch_lines(mixed[1]) == ''
    assert mixed[2].best == whole[1].best and mixed[2].rank_sums == whole[1].rank_sums
    assert r.survey(blank) == ((0,), (0,))
    for bad, kind, line in [((1, 2, 0), ValueError, 'a stream position of image 1 has 2 images with ink'),
                            ((0, 0, -1), ValueError, "the position's draws -1 are not in 0 to 2**64 - 1"),
                            ((0, 0), TypeError, 'a stream position is (image, number, draws)')]:
        with pytest.raises(kind, match=re.escape(line)):
            r.read_chunk(stream[:1800], bad)


def test_readings_and_errors_pickle_and_copy():
    r = glyphon.Recogniser(SAMPLES, seed=7, blocks=1, energies=True)
    readings = r.read_chunk(open(STREAM, 'rb').read()[:3 * 1800], (5, 4, 12345))
    one = r.read_strokes([[(10, 10), (10, 90)], [(10, 90), (50, 90)]])
    for reading in readings + [one]:
        for back in (pickle.loads(pickle.dumps(reading)), copy.copy(reading), copy.deepcopy(reading)):
            assert back == reading and repr(back) == repr(reading)
            assert [c.energies for c in back.candidates] == [c.energies for c in reading.candidates]
    assert readings[0] != one
    with pytest.raises(glyphon.SampleFileError) as refused:
        glyphon.Recogniser('/nonexistent/x.pos')
    back = pickle.loads(pickle.dumps(refused.value))
    assert type(back) is glyphon.SampleFileError and str(back) == 'cannot open file /nonexistent/x.pos'
    assert isinstance(back, OSError) and isinstance(back, ValueError)
    for kind in (glyphon.ParameterFileError, glyphon.ReadError):
        e = pickle.loads(pickle.dumps(kind('a line')))
        assert type(e) is kind and str(e) == 'a line'


def test_decision_settings_and_their_refusals(tmp_path):
    r = glyphon.Recogniser(ALL, accurate=True)
    assert (r.vote, r.shortlist, r.accurate, r.case_rule, r.blocks_matched) == (
        int(re.search(r'^vote (\d+)', open(PARAMS).read(), re.M).group(1)),
        int(re.search(r'^shortlist (\d+)', open(PARAMS).read(), re.M).group(1)), True, True, r.whole_blocks)
    assert glyphon.Recogniser(ALL, accurate=True, vote=3, shortlist=0).vote == 3
    cases = [
        (dict(vote=0), ValueError, 'vote 0: 1 to 3968'),
        (dict(shortlist=2), ValueError, 'shortlist 2: 0 (none) or 3 to 62'),
        (dict(blocks=65), ValueError, 'blocks 65: 0 (every whole block) to 64'),
        (dict(writer_size=-1.0), ValueError, 'writer_size -1.0: 0 (unknown) or a positive size'),
        (dict(params=str(tmp_path / 'none.params')), glyphon.ParameterFileError,
         str(tmp_path / 'none.params') + ': cannot open'),
        (dict(params=b'vote x\n'), glyphon.ParameterFileError, '(bytes):1: '),
    ]
    for kwargs, kind, line in cases:
        with pytest.raises(kind) as refused:
            glyphon.Recogniser(ALL, **kwargs)
        assert str(refused.value).startswith(line), (kwargs, str(refused.value))
    with pytest.raises(ValueError, match='accurate=True with the sample file'):
        glyphon.Recogniser(open(SAMPLES, 'rb').read(), accurate=True)
    # The parameter file beside the sample file: FILE.params for FILE.pos.
    lone = tmp_path / 'lone.pos'
    lone.write_bytes(open(SAMPLES, 'rb').read())
    with pytest.raises(glyphon.ParameterFileError, match=re.escape(str(tmp_path / 'lone.params') + ': cannot open')):
        glyphon.Recogniser(str(lone), accurate=True)
    with pytest.raises(ValueError, match='relative_sizes has 1 sizes, the stream 2 images'):
        glyphon.Recogniser(SAMPLES).read_chunk(bytes(3600), relative_sizes=[1.0])


def test_the_version_is_the_librarys():
    header = open(os.path.join(SOURCE, 'include', 'glyphon', 'version.h')).read()
    parts = [re.search(r'#define GLYPHON_VERSION_%s (\d+)' % p, header).group(1) for p in ('MAJOR', 'MINOR', 'PATCH')]
    assert glyphon.__version__ == '.'.join(parts) == glyphon.version() == glyphon._glyphon.__version__

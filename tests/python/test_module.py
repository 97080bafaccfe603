"""The Python module against the real programs and the shipped files: its answers are
glyphon-batch's for the same samples, image and seed (energies to the last digit printed), every
form of an image reads the same, strokes read as glyphon-stream draws them, and bad input is
refused with one line."""
import doctest
import math
import os
import threading

import numpy as np
import pytest

import glyphon
from conftest import BATCH, MULTI, SAMPLES, SOURCE, batch, run_program, stream_images

PAD_STROKES = os.path.join(SOURCE, 'tests', 'pad', 'data', 'pad-strokes')
STREAM_PROGRAM = os.path.join(os.path.dirname(BATCH), 'glyphon-stream')


def batch_reading(samples, image, seed, prototypes, folder):
    """glyphon-batch --energies on a stream of this one image: (points, best, energies), energies
    as {(character, block): the nine numbers as printed}; (0, '', {}) when it reads nothing."""
    path = os.path.join(folder, 'one.img')
    with open(path, 'wb') as f:
        f.write(image)
    run = batch(['--samples', samples, '--images', path, '--seed', str(seed), '--energies',
                 '--prototypes', prototypes, '--jobs', '1'])
    assert run.returncode == 0, run.stdout + run.stderr
    points, best, energies = 0, '', {}
    for line in run.stdout.splitlines():
        words = line.split()
        if words[0] == 'image':
            points = int(words[words.index('points') + 1])
        elif words[0] == 'top':
            best = ''.join(words[1:])
        elif len(words) == 11:
            energies[(words[1], 0)] = words[2:]
        elif len(words) == 12:
            energies[(words[1], int(words[2]))] = words[3:]
    return points, best, energies


@pytest.mark.parametrize('samples, blocks, prototypes',
                         [(SAMPLES, 0, '1'), (MULTI, 0, 'all'), (MULTI, 2, '2')],
                         ids=['numeng', 'multi-all', 'multi-2'])
@pytest.mark.parametrize('seed', [7, 40001])
def test_answers_are_glyphon_batchs(samples, blocks, prototypes, seed, images, tmp_path):
    reader = glyphon.Recogniser(samples, seed=seed, blocks=blocks, energies=True)
    for k, image in enumerate(images):
        points, best, energies = batch_reading(samples, image, seed, prototypes, tmp_path)
        got = reader.read_stream_image(image)
        assert (got.input_points, got.best) == (points, best), f'image {k}'
        assert got.read == (points > 0)
        assert len(got.candidates) == len(energies), f'image {k}'
        for c in got.candidates:
            assert ['%.9g' % e for e in c.energies] == energies[(c.character, c.block)], \
                f'image {k} candidate {c.character} block {c.block}'


def test_energies_cover_every_candidate(images):
    image = images[-1]
    multi = glyphon.Recogniser(MULTI, seed=3)
    assert multi.whole_blocks == 4 and multi.records == 248
    assert multi.read_stream_image(image).candidates == []
    every = multi.read_stream_image(image, energies=True)
    assert len(every.candidates) == 62 * 4
    assert [(c.block, c.character) for c in every.candidates] == \
        [(b, ch) for b in range(4) for ch in glyphon.characters]
    assert all(len(c.energies) == 9 for c in every.candidates)
    three = glyphon.Recogniser(MULTI, seed=3, blocks=3)
    assert len(three.read_stream_image(image, energies=True).candidates) == 62 * 3
    # The constructor's setting, and the call's word over it.
    default_on = glyphon.Recogniser(SAMPLES, seed=3, energies=True)
    assert len(default_on.read_stream_image(image).candidates) == 62
    assert default_on.read_stream_image(image, energies=False).candidates == []
    # Without energies the same answer.
    plain = multi.read_stream_image(image)
    assert (plain.best, plain.rank_sums, plain.blocks) == (every.best, every.rank_sums, every.blocks)
    assert all(0 <= b < 4 for b in every.blocks)


def image_forms(image):
    """One image of the stream in every form read_image takes."""
    bits = np.unpackbits(np.frombuffer(image, dtype=np.uint8)).reshape(120, 120)
    return {
        'uint8': bits,
        'bool': bits.astype(bool),
        'int64': bits.astype(np.int64),
        'int16': bits.astype(np.int16),
        'float32': bits.astype(np.float32),
        'float64': bits.astype(np.float64),
        'fortran order': np.asfortranarray(bits),
        'strided': np.repeat(np.repeat(bits, 2, axis=0), 2, axis=1)[::2, ::2],
        'lists of ints': bits.tolist(),
        'lists of bools': bits.astype(bool).tolist(),
        'tuples': tuple(tuple(row) for row in bits.tolist()),
        'list of arrays': [row for row in bits],
        'memoryview': memoryview(bits),
    }


def test_every_form_of_an_image_reads_the_same(images):
    reader = glyphon.Recogniser(SAMPLES, seed=11, energies=True)
    for image in images[:4]:
        expected = reader.read_stream_image(image)
        assert expected.read
        for name, form in image_forms(image).items():
            assert reader.read_image(form) == expected, name


def test_threads_give_the_same_answer(images):
    one = glyphon.Recogniser(MULTI, seed=5, threads=1, energies=True)
    four = glyphon.Recogniser(MULTI, seed=5, threads=4, energies=True)
    assert (one.threads, four.threads) == (1, 4)
    for image in images[::3]:
        assert four.read_stream_image(image) == one.read_stream_image(image)


def test_python_threads_share_a_recogniser(images):
    """Readings from several Python threads at once, on one Recogniser and on their own, equal
    the readings one after another (the GIL is let go while reading; the reader is locked)."""
    shared = glyphon.Recogniser(SAMPLES, seed=9)
    expected = [shared.read_stream_image(image) for image in images]
    results = {}

    def work(name, reader):
        results[name] = [reader.read_stream_image(image) for image in images]

    workers = [threading.Thread(target=work, args=(f'shared {t}', shared)) for t in range(3)]
    workers.append(threading.Thread(target=work, args=('own', glyphon.Recogniser(SAMPLES, seed=9))))
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert len(results) == 4
    for name, got in results.items():
        assert got == expected, name


def uji_drawings(path):
    """The drawings of a UJI Pen Characters file: (character, [[(x, y), ...], ...]) in file order."""
    drawings = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == '.SEGMENT':
                drawings.append((words[4].strip('"'), []))
            elif words[0] == '.PEN_DOWN':
                drawings[-1][1].append([])
            elif words[0][0].isdigit() or words[0][0] == '-':
                drawings[-1][1][-1].append((float(words[0]), float(words[1])))
    return drawings


def test_strokes_read_as_glyphon_stream_draws_them(tmp_path):
    """Real handwriting (the pad's test drawings): read as strokes, each reads as the image
    glyphon-stream draws from the same file."""
    drawings = uji_drawings(PAD_STROKES)
    stream = tmp_path / 'pad.img'
    run = run_program([STREAM_PROGRAM, '--uji', PAD_STROKES, '-o', str(stream)])
    assert run.returncode == 0, run.stdout + run.stderr
    drawn = stream_images(stream)
    assert len(drawn) == len(drawings) > 0
    reader = glyphon.Recogniser(SAMPLES, seed=2, energies=True)
    for k in range(0, len(drawings), 5):
        character, strokes = drawings[k]
        got = reader.read_strokes(strokes)
        assert got.read
        assert got == reader.read_stream_image(drawn[k]), f'drawing {k} ({character})'
        # NumPy arrays of points are strokes too.
        assert reader.read_strokes([np.array(s) for s in strokes]) == got


def test_an_l_of_two_strokes():
    reader = glyphon.Recogniser(SAMPLES, seed=7)
    got = reader.read_strokes([[(10, 10), (10, 50), (10, 90)], [(10, 90), (40, 90), (60, 90)]])
    assert got.read and got.input_points > 10
    assert got.best[0] == 'L'
    assert len(got.best) == 3 and len(got.rank_sums) == 3 and got.blocks == (0, 0, 0)
    assert list(got.rank_sums) == sorted(got.rank_sums)


def test_nothing_to_read():
    reader = glyphon.Recogniser(SAMPLES)
    for got in (reader.read_image(np.zeros((120, 120), dtype=bool)), reader.read_stream_image(bytes(1800)),
                reader.read_strokes([]), reader.read_strokes([[]])):
        assert (got.read, got.best, got.rank_sums, got.input_points, got.candidates) == (False, '', (), 0, [])


def one_line(error):
    text = str(error.value)
    assert text and '\n' not in text
    return text


@pytest.mark.parametrize('image, says', [
    (np.zeros((119, 120)), '(119, 120)'),
    (np.zeros((120, 121), dtype=bool), '(120, 121)'),
    (np.zeros(14400, dtype=np.uint8), '(14400,)'),
    (np.zeros((120, 120, 1)), '(120, 120, 1)'),
    ([[0] * 120] * 3, '(3, 120)'),
    ([[0] * 120] * 119 + [[0] * 119], 'ragged shape: row 0 has 120 pixels, row 119 has 119'),
    ([], '(0, 0)'),
    ([0] * 120, 'row 0 is of type int'),
])
def test_other_shapes_are_refused(image, says):
    reader = glyphon.Recogniser(SAMPLES)
    with pytest.raises(ValueError) as error:
        reader.read_image(image)
    assert says in one_line(error)


@pytest.mark.parametrize('value, says', [(2, 'is 2,'), (0.5, 'is 0.5,'), (-1, 'is -1,'), ('1', "is '1',")])
def test_values_other_than_0_and_1_are_refused(value, says):
    reader = glyphon.Recogniser(SAMPLES)
    image = [[0] * 120 for _ in range(120)]
    image[4][7] = value
    with pytest.raises(ValueError) as error:
        reader.read_image(image)
    assert one_line(error) == f'image pixel (4, 7) {says} not 0 or 1'
    if not isinstance(value, str):
        array = np.zeros((120, 120), dtype=np.float64 if value == 0.5 else np.int32)
        array[4, 7] = value
        with pytest.raises(ValueError) as error:
            reader.read_image(array)
        assert one_line(error).startswith('image pixel (4, 7) is ')


def test_other_inputs_are_refused():
    reader = glyphon.Recogniser(SAMPLES)
    for wrong in (5, None, 'image', bytes(1800)):
        with pytest.raises(TypeError) as error:
            reader.read_image(wrong)
        one_line(error)
    with pytest.raises(TypeError):
        reader.read_image(np.zeros((120, 120), dtype=np.complex64))
    for length in (0, 1799, 1801, 3600):
        with pytest.raises(ValueError) as error:
            reader.read_stream_image(bytes(length))
        assert one_line(error) == f'an image in stream layout is 1800 bytes, not {length}'
    with pytest.raises(TypeError):
        reader.read_stream_image([0] * 1800)


@pytest.mark.parametrize('point', [(math.nan, 5), (5, math.nan), (math.inf, 0), (0, -math.inf)])
def test_points_not_finite_are_refused(point):
    reader = glyphon.Recogniser(SAMPLES)
    with pytest.raises(ValueError) as error:
        reader.read_strokes([[(0, 0), (10, 10)], [(3, 3), point]])
    assert one_line(error).startswith('stroke 1, point 1 is (')
    assert one_line(error).endswith('not finite')


@pytest.mark.parametrize('strokes, error_type, says', [
    ([[(0, 0), (2e6, 0)]], ValueError, 'beyond the coordinate limit'),
    ([[(0, 0), (1, 2, 3)]], TypeError, 'stroke 0, point 1 is (1, 2, 3), not a pair (x, y)'),
    ([[(0, 0), ('a', 2)]], TypeError, "stroke 0, point 1 has x 'a', not a number"),
    ([[(0, 0)], 7], TypeError, 'stroke 1 is of type int'),
    (12, TypeError, 'not of type int'),
])
def test_bad_strokes_are_refused(strokes, error_type, says):
    reader = glyphon.Recogniser(SAMPLES)
    with pytest.raises(error_type) as error:
        reader.read_strokes(strokes)
    assert says in one_line(error)


def batch_line(samples_path, tmp_path):
    """The line glyphon-batch prints for a sample file it cannot use."""
    images = tmp_path / 'one.img'
    images.write_bytes(stream_images()[0])
    run = batch(['--samples', str(samples_path), '--images', str(images), '--seed', '1'])
    assert run.returncode != 0
    return run.stdout.strip()


def sample_file_cases(tmp_path):
    with open(os.path.join(SOURCE, 'input', 'numeng.1'), 'rb') as f:
        stream = f.read()
    return {
        'empty': b'',
        'an image stream': stream,
        'cut short': bytes.fromhex('05000000' '01000000'),
        'off the grid': bytes.fromhex('01000000' '2c010000' '00000000'),
        'labels': open(os.path.join(SOURCE, 'input', 'numeng.labels'), 'rb').read(),
    }


def test_sample_files_refused_with_the_librarys_line(tmp_path):
    for name, content in sample_file_cases(tmp_path).items():
        path = tmp_path / 'bad.pos'
        path.write_bytes(content)
        with pytest.raises(glyphon.SampleFileError) as error:
            glyphon.Recogniser(path)
        assert one_line(error) == batch_line(path, tmp_path), name
        with pytest.raises(glyphon.SampleFileError) as error:
            glyphon.Recogniser(content)
        assert one_line(error) == batch_line(path, tmp_path).replace(str(path), '(bytes)'), name
    missing = tmp_path / 'missing.pos'
    with pytest.raises(glyphon.SampleFileError) as error:
        glyphon.Recogniser(str(missing))
    assert one_line(error) == batch_line(missing, tmp_path) == f'cannot open file {missing}'
    assert isinstance(error.value, OSError) and isinstance(error.value, ValueError)
    with pytest.raises(OSError):
        glyphon.Recogniser(tmp_path)   # a folder


def test_settings_out_of_range_are_refused():
    with pytest.raises(glyphon.SampleFileError) as error:
        glyphon.Recogniser(SAMPLES, blocks=2)
    assert one_line(error) == f'sample file {SAMPLES} holds 1 whole blocks of 62 samples, 2 asked for'
    for settings, says in [({'seed': -1}, 'seed -1'), ({'seed': 2 ** 32}, 'seed 4294967296'),
                           ({'threads': 0}, 'threads 0'), ({'threads': 2 ** 40}, 'threads 1099511627776'),
                           ({'blocks': -1}, 'blocks -1'), ({'blocks': 2 ** 31}, 'blocks 2147483648'),
                           ({'seed': 2 ** 70}, 'seed 1180591620717411303424')]:
        with pytest.raises(ValueError) as error:
            glyphon.Recogniser(SAMPLES, **settings)
        assert one_line(error).startswith(says)
    for settings in ({'seed': 'a'}, {'threads': 2.0}, {'blocks': None}, {'seed': True}):
        with pytest.raises(TypeError) as error:
            glyphon.Recogniser(SAMPLES, **settings)
        assert one_line(error).endswith(', not an integer')
    with pytest.raises(TypeError):
        glyphon.Recogniser(12)
    with pytest.raises(TypeError):
        glyphon.Recogniser(SAMPLES, 7)   # the settings are named
    reader = glyphon.Recogniser(open(MULTI, 'rb').read(), seed=2 ** 32 - 1, threads=3, blocks=4)
    assert (reader.seed, reader.threads, reader.blocks, reader.energies, reader.whole_blocks) == \
        (2 ** 32 - 1, 3, 4, False, 4)


def test_paths_and_bytes_read_the_same(images):
    from pathlib import Path
    by_path = glyphon.Recogniser(Path(MULTI), seed=4, energies=True).read_stream_image(images[1])
    with open(MULTI, 'rb') as f:
        content = f.read()
    for form in (content, bytearray(content), memoryview(content)):
        assert glyphon.Recogniser(form, seed=4, energies=True).read_stream_image(images[1]) == by_path


def test_everything_public_is_documented():
    assert glyphon.__doc__ and 'Recogniser' in glyphon.__doc__
    names = ['Recogniser', 'Reading', 'Candidate', 'SampleFileError']
    for name in names:
        assert getattr(glyphon, name).__doc__, name
    for cls in (glyphon.Recogniser, glyphon.Reading, glyphon.Candidate):
        for attribute, value in vars(cls).items():
            if not attribute.startswith('_'):
                assert value.__doc__ and value.__doc__.strip(), f'{cls.__name__}.{attribute}'
    assert glyphon.characters == '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
    # The module's example says what it does, with the shipped samples where it looks for them.
    example = glyphon.__doc__.replace('glyphon.find_data("data/numeng.pos")', repr(SAMPLES))
    assert example != glyphon.__doc__
    test = doctest.DocTestParser().get_doctest(example, {}, 'glyphon', None, 0)
    runner = doctest.DocTestRunner()
    runner.run(test)
    assert (runner.failures, runner.tries) == (0, 3)
    assert (glyphon.image_side, glyphon.image_bytes) == (120, 1800)

"""Shared pieces of the Python module's tests: where the source tree, the build and glyphon-batch
are (GLYPHON_SOURCE_DIR, GLYPHON_BUILD_DIR, GLYPHON_BATCH, set by tests/python/CMakeLists.txt),
the shipped files, and the images of the demo stream one by one (the first GLYPHON_TEST_IMAGES of
them when that is set: the sanitizer builds, many times slower, take a few)."""
import os
import subprocess

import pytest

SOURCE = os.environ['GLYPHON_SOURCE_DIR']
BUILD = os.environ['GLYPHON_BUILD_DIR']
BATCH = os.environ['GLYPHON_BATCH']
IMAGE_BYTES = 1800

SAMPLES = os.path.join(SOURCE, 'data', 'numeng.pos')
MULTI = os.path.join(SOURCE, 'data', 'numeng-multi.pos')
STREAM = os.path.join(SOURCE, 'input', 'numeng.1')


def stream_images(path=STREAM):
    """The whole images of an image stream, 1800 bytes each."""
    with open(path, 'rb') as f:
        data = f.read()
    return [data[at:at + IMAGE_BYTES] for at in range(0, len(data) - IMAGE_BYTES + 1, IMAGE_BYTES)]


@pytest.fixture(scope='session')
def images():
    every = stream_images()
    return every[:int(os.environ.get('GLYPHON_TEST_IMAGES', len(every)))]


def program_environment():
    """The environment for the programs (glyphon-batch, glyphon-stream, cmake): this one without
    the sanitizer runtimes that a sanitizer build preloads into the interpreter (LD_PRELOAD); the
    programs carry their own."""
    return {k: v for k, v in os.environ.items() if k != 'LD_PRELOAD'}


def run_program(args, **kwargs):
    """Runs a program; its completed process (text)."""
    return subprocess.run(args, capture_output=True, text=True, timeout=300, env=program_environment(),
                          **kwargs)


def batch(args, **kwargs):
    """Runs glyphon-batch with ARGS; its completed process (text)."""
    return run_program([BATCH] + args, **kwargs)

"""The module as a user gets it: `cmake --install` of this build into a scratch prefix puts it
where the interpreter reads modules under that prefix, and it imports and reads from another
folder with the installed sample file; a configure for /usr places it in Debian's own folder."""
import json
import os
import subprocess
import sys

import glyphon
from conftest import BUILD, SOURCE, program_environment, run_program

STROKES = [[(10, 10), (10, 50), (10, 90)], [(10, 90), (40, 90), (60, 90)]]
READ = f'''
import glyphon, json
r = glyphon.Recogniser("share/glyphon/data/numeng.pos", seed=7, energies=True).read_strokes({STROKES!r})
print(json.dumps([glyphon.__file__, r.best, list(r.rank_sums), r.input_points,
                  [list(c.energies) for c in r.candidates]]))
'''


def cached(name):
    """A value of the build's CMake cache."""
    with open(os.path.join(BUILD, 'CMakeCache.txt')) as f:
        for line in f:
            if line.startswith(name + ':'):
                return line.split('=', 1)[1].strip()
    return None


def clean_environment():
    """This environment without the build's module on PYTHONPATH."""
    return {k: v for k, v in os.environ.items() if k != 'PYTHONPATH'}


def test_installed_module_imports_from_elsewhere(tmp_path):
    prefix = tmp_path / 'prefix'
    run = run_program(['cmake', '--install', BUILD, '--prefix', str(prefix)])
    assert run.returncode == 0, run.stdout + run.stderr
    # The package glyphon: the extension and the Python files side by side.
    modules = [os.path.join(folder, name) for folder, _, names in os.walk(prefix) for name in names
               if name.startswith('_glyphon.') and name.endswith('.so')]
    assert len(modules) == 1, modules
    package = os.path.dirname(modules[0])
    assert os.path.basename(package) == 'glyphon'
    assert {'__init__.py', 'cluster.py', '_work.py'} <= set(os.listdir(package))
    folder = os.path.relpath(os.path.dirname(package), prefix)
    assert os.path.basename(modules[0]) == os.path.basename(glyphon._glyphon.__file__)

    # Where the interpreter looks under the prefix the build was configured for.
    configured = cached('CMAKE_INSTALL_PREFIX')
    if configured in ('/usr', '/usr/local'):
        search = subprocess.run([sys.executable, '-c', 'import sys, json; print(json.dumps(sys.path))'],
                                capture_output=True, text=True, env=clean_environment(), cwd=tmp_path,
                                check=True)
        assert os.path.join(configured, folder) in json.loads(search.stdout), folder

    # From another folder, with the installed data, and nothing of the build on the path.
    elsewhere = prefix  # the programs' working directory, where share/glyphon is found
    env = dict(clean_environment(), PYTHONPATH=os.path.join(prefix, folder))
    read = subprocess.run([sys.executable, '-c', READ], capture_output=True, text=True, env=env,
                          cwd=elsewhere, timeout=300)
    assert read.returncode == 0, read.stderr
    where, best, rank_sums, points, energies = json.loads(read.stdout)
    assert where == os.path.join(package, '__init__.py')
    here = glyphon.Recogniser(os.path.join(SOURCE, 'data', 'numeng.pos'), seed=7, energies=True)
    here = here.read_strokes(STROKES)
    assert (best, tuple(rank_sums), points) == (here.best, here.rank_sums, here.input_points)
    assert energies == [list(c.energies) for c in here.candidates]
    assert best[0] == 'L'

    # The installed glyphon-cluster finds the installed package by itself, from anywhere.
    program = prefix / 'bin' / 'glyphon-cluster'
    helped = subprocess.run([str(program), '--version'], capture_output=True, text=True,
                            env=clean_environment(), cwd=tmp_path, timeout=120)
    assert helped.returncode == 0, helped.stderr
    assert helped.stdout == 'glyphon-cluster %s (%s)\n' % (glyphon.__version__, package), helped.stdout


def test_a_configure_for_usr_installs_into_debians_folder(tmp_path):
    """Only configured (no build): the install script of the module names the folder, and the
    module is made for the interpreter at /usr/bin/python3 whatever python3 comes first on PATH."""
    build = tmp_path / 'build'
    run = run_program(['cmake', '-S', SOURCE, '-B', str(build), '-DCMAKE_INSTALL_PREFIX=/usr',
                       '-DBUILD_TESTING=OFF', '-DGLYPHON_WINDOW=OFF',
                       '-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON'])
    assert run.returncode == 0, run.stdout + run.stderr
    if os.path.exists('/usr/bin/python3'):
        assert 'Python module: for /usr/bin/python3' in run.stdout
    script = (build / 'python' / 'cmake_install.cmake').read_text()
    assert 'site_folder.py' in script and '${GLYPHON_PYTHON_FOLDER}/glyphon' in script


def test_an_install_into_usr_goes_into_debians_folder(tmp_path):
    """This build (configured for another prefix, as the Debian package's is) installed into
    /usr, as cpack installs it: the package lands where Debian's python3 reads /usr."""
    run = subprocess.run(['cmake', '--install', BUILD, '--prefix', '/usr'], capture_output=True, text=True,
                         timeout=300, env=dict(program_environment(), DESTDIR=str(tmp_path)))
    assert run.returncode == 0, run.stdout + run.stderr
    debian = '/usr/lib/python3/dist-packages' in sys.path
    folder = 'lib/python3/dist-packages' if debian else None
    found = [os.path.relpath(d, tmp_path / 'usr') for d, _, names in os.walk(tmp_path) if '__init__.py' in names
             and os.path.basename(d) == 'glyphon']
    assert len(found) == 1, found
    if folder:
        assert found[0] == folder + '/glyphon'
        assert os.path.join('/usr', folder) in sys.path

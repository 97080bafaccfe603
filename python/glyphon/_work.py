"""What a Dask worker runs for glyphon.cluster: the worker plugin that holds the sample file's
bytes and makes one Recogniser per worker thread (once), and the tasks. They live in the
installed package, not in a program's __main__, so that every worker imports them by name."""
import threading

import glyphon

try:
    from distributed.diagnostics.plugin import WorkerPlugin
except ImportError:            # the module works without Dask; only the cluster run needs it
    WorkerPlugin = object

PLUGIN_NAME = 'glyphon-samples'


class SamplesPlugin(WorkerPlugin):
    """Carries the run's sample file (its bytes, once per worker) and settings to every worker,
    those that join later too; each worker thread makes its Recogniser from them at its first
    task and keeps it for the run."""
    name = PLUGIN_NAME

    def __init__(self, run_id, samples, settings, params=None):
        self.run_id = run_id
        self.samples = samples
        self.settings = dict(settings)
        self.params = params
        self.version = glyphon.__version__

    def setup(self, worker):
        self.local = threading.local()
        worker.glyphon_runs = getattr(worker, 'glyphon_runs', {})
        worker.glyphon_runs[self.run_id] = self

    def teardown(self, worker):
        getattr(worker, 'glyphon_runs', {}).pop(self.run_id, None)

    def recogniser(self):
        r = getattr(self.local, 'recogniser', None)
        if r is None:
            r = glyphon.Recogniser(self.samples, params=self.params, **self.settings)
            self.local.recogniser = r
        return r


def _plugin(run_id):
    from distributed import get_worker
    worker = get_worker()
    runs = getattr(worker, 'glyphon_runs', {})
    if run_id not in runs:
        raise RuntimeError('worker %s has not got the run\'s sample file' % worker.address)
    plugin = runs[run_id]
    if plugin.version != glyphon.__version__:
        raise RuntimeError('worker %s has glyphon %s, the client %s' % (worker.address, glyphon.__version__,
                                                                        plugin.version))
    return plugin


def worker_version():
    """The glyphon version of the worker that runs this."""
    return glyphon.__version__


def survey_chunk(run_id, data):
    """The first pass: a chunk's images' input points and draws, without matching."""
    return _plugin(run_id).recogniser().survey(data)


def read_chunk(run_id, data, at, relative_sizes, energies):
    """The reading pass: a chunk's readings from its position (image, number, draws)."""
    return _plugin(run_id).recogniser().read_chunk(data, at, relative_sizes=relative_sizes, energies=energies)

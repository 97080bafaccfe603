// The pad's readers: a pool of workers (pad-worker.js), each an instance of the module with the
// sample files the page hands it. A reading is shared out between them: each computes the
// energies of a share of the candidates, every training from the generator state it has in the
// reading in one piece; with a shortlist, first those of the first blocks and of the writer's
// own blocks, whose ranking names the characters matched in the further blocks, then those. The
// first worker then decides from them all and bends the best sample, so the result is
// glyphon-pad's whatever the number of workers.

// The shipped drawings and their parameters, as the native pad reads them by default.
export const SHIPPED = {path: '/data/numeng-all.pos', params: '/data/numeng-all.params'};

// Strokes ([[h, v], ...] a stroke) as the module takes them: [S, n1, h, v, ..., n2, ...].
export function flatten(strokes) {
  const values = [strokes.length];
  for (const stroke of strokes) {
    values.push(stroke.length);
    for (const [h, v] of stroke)
      values.push(h, v);
  }
  return values;
}

async function fetched(path) {
  const response = await fetch(path);
  if (!response.ok)
    throw new Error(`cannot fetch ${path}: ${response.status}`);
  return response;
}

// A file that travels gzip-compressed (FILE.gz): decompressed here, unless the server already
// did (it sent the file with Content-Encoding: gzip, and the browser took it off).
async function fetchCompressed(path) {
  const bytes = new Uint8Array(await (await fetched(path + '.gz')).arrayBuffer());
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b)
    return bytes.buffer;
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(stream).arrayBuffer();
}

// The module's code, compiled once for every worker.
async function compiledModule() {
  const response = await fetched('glyphon.wasm');
  if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm')
    return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}

export class Readers {
  constructor(count) {
    this.workers = [];
    this.waiting = new Map();   // message id -> {resolve, reject}
    this.nextId = 1;
    this.count = count;
    this.checks = null;         // the shipped files as the workers read them: path -> {blocks, ...}
  }

  // Fetches the module and the shipped files once, starts the workers with them; resolves when
  // they have read them. A worker that cannot start (each instance takes some 80 MB, which a
  // phone may refuse) is left out; rejects when none starts.
  async start() {
    const [wasm, samples, params] = await Promise.all([
      compiledModule(), fetchCompressed('data/numeng-all.pos'),
      fetched('data/numeng-all.params').then(r => r.arrayBuffer())]);
    const files = [{path: SHIPPED.params, bytes: params}, {path: SHIPPED.path, bytes: samples}];
    const started = [];
    for (let k = 0; k < this.count; ++k) {
      const worker = new Worker('pad-worker.js');
      worker.onmessage = event => {
        const {id, result, error} = event.data;
        const pending = this.waiting.get(id);
        this.waiting.delete(id);
        error ? pending.reject(new Error(error)) : pending.resolve(result);
      };
      started.push(new Promise((resolve, reject) => {
        worker.onerror = event => reject(new Error(event.message || 'a worker did not start'));
        this.call(worker, {op: 'start', wasm, files}).then(resolve, reject);
      }));
      this.workers.push(worker);
    }
    const outcomes = await Promise.allSettled(started);
    const failed = outcomes.find(o => o.status === 'rejected');
    this.workers.forEach((worker, k) => {
      if (outcomes[k].status === 'rejected')
        worker.terminate();
    });
    this.workers = this.workers.filter((_, k) => outcomes[k].status === 'fulfilled');
    if (this.workers.length === 0)
      throw failed.reason;
    this.checks = outcomes.find(o => o.status === 'fulfilled').value.checks;
    // The bytes of the first load as the browser counts them (the Performance API): the page's
    // fetches and every worker's.
    this.transferred = performance.getEntriesByType('resource').reduce((sum, e) => sum + e.transferSize, 0) +
        outcomes.reduce((sum, o) => sum + (o.status === 'fulfilled' ? o.value.transferred : 0), 0);
    const shipped = this.checks[SHIPPED.path];
    if (shipped.error)
      throw new Error(shipped.error);
  }

  call(worker, message) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject});
      worker.postMessage({...message, id});
    });
  }

  // A sample file written for every worker at path and read: {blocks, vote, shortlist} or {error}.
  async addFile(path, bytes) {
    const checks = await Promise.all(this.workers.map(w => this.call(w, {op: 'file', path, bytes})));
    return checks[0];
  }

  // The energies of the candidates ids (ascending): 9 floats a candidate in their order, or null
  // when there is nothing to read. They are shared out in pieces of CHUNK candidates, each to the
  // next worker that is free, so that a worker the machine gives less time takes fewer.
  async energiesOf(values, set, seed, ids) {
    const CHUNK = Math.max(8, Math.ceil(ids.length / (3 * this.workers.length)));
    const energies = new Float32Array(ids.length * 9);
    let next = 0, failed = false;
    const work = async worker => {
      while (next < ids.length && !failed) {
        const from = next;
        next = Math.min(ids.length, next + CHUNK);
        const part = await this.call(worker, {op: 'energies', strokes: values, path: set.path,
                                              blocks: set.blocks, seed, ids: ids.slice(from, next)});
        if (part.error)
          failed = true;
        else
          energies.set(part.energies, 9 * from);
      }
    };
    await Promise.all(this.workers.map(work));
    return failed ? null : energies;
  }

  // The reading of the strokes against the set ({path, blocks, shortlist, first_blocks}) from
  // seed; pageMs is its time on the page, the messages to and from the workers included.
  async read(strokes, set, seed) {
    const values = flatten(strokes);
    const total = set.blocks * 62;
    const started = performance.now();
    const range = (from, to) => Array.from({length: to - from}, (_, k) => from + k);
    let energies = null;
    const stages = [];          // when each stage ended, from the start (ms)
    const mark = () => stages.push(Math.round(performance.now() - started));
    if (set.shortlist > 0 && set.blocks > set.first_blocks) {
      // The first stage: the first blocks and the writer's own blocks (from ownFrom on), so that
      // a character the writer drew always reaches the second stage, as glyphon-pad reads.
      const own = set.ownFrom !== undefined && set.ownFrom < set.blocks ? set.ownFrom : set.blocks;
      const firstIds = range(0, set.first_blocks * 62).concat(range(Math.max(own, set.first_blocks) * 62, total));
      const firstStage = await this.energiesOf(values, set, seed, firstIds);
      mark();
      if (firstStage) {
        const listed = await this.call(this.workers[0], {op: 'shortlist', path: set.path,
                                                         blocks: set.blocks, energies: firstStage});
        if (listed.error)
          throw new Error(listed.error);
        mark();
        const characters = [...listed.shortlist].sort((a, b) => a - b);
        const further = [];
        for (let b = set.first_blocks; b < own; ++b)
          for (const c of characters)
            further.push(b * 62 + c);
        const secondStage = further.length > 0 ? await this.energiesOf(values, set, seed, further)
                                               : new Float32Array(0);
        mark();
        if (secondStage) {
          // The candidates left out are not read: the decision gives them the energies of one
          // not matched.
          energies = new Float32Array(total * 9).fill(10000);
          firstIds.forEach((n, k) => energies.set(firstStage.subarray(9 * k, 9 * k + 9), 9 * n));
          further.forEach((n, k) => energies.set(secondStage.subarray(9 * k, 9 * k + 9), 9 * n));
        }
      }
    } else {
      energies = await this.energiesOf(values, set, seed, range(0, total));
    }
    // Without energies (nothing to read) the first worker reads it whole and says why.
    const result = await this.call(this.workers[0], {op: 'read', strokes: values, path: set.path,
                                                     blocks: set.blocks, seed, energies});
    result.pageMs = performance.now() - started;
    mark();
    result.stages = stages;
    return result;
  }

  // The writer's drawings read with the shipped ones, as the set at path in every worker:
  // {blocks} or {error}.
  async mix(drawings, path) {
    const made = await Promise.all(this.workers.map(w => this.call(w, {op: 'mix', drawings,
                                                                       shipped: SHIPPED.path, path})));
    return made.find(m => m.error) || made[0];
  }

  // The writer's files from the drawings (Teaching.numbers()), the first block of shipped where a
  // character has none: {blocks, strokes, samples} (the bytes of strokes.uji and samples.pos) or
  // {error}.
  teach(drawings) {
    return this.call(this.workers[0], {op: 'teach', drawings, shipped: SHIPPED.path});
  }
}

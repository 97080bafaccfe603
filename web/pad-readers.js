// The pad's readers: a pool of workers (pad-worker.js), each an instance of the module with the
// sample files the page hands it. A reading is shared out between them: each computes the
// energies of a range of the candidates, every training from the generator state it has in the
// reading in one piece, and the first ranks them all and bends the best sample, so the result is
// glyphon-pad's whatever the number of workers.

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

export class Readers {
  constructor(count) {
    this.workers = [];
    this.waiting = new Map();   // message id -> {resolve, reject}
    this.nextId = 1;
    this.count = count;
  }

  // Starts the workers; resolves when they have their module and the shipped samples. A worker
  // that cannot start (each instance takes some 80 MB, which a phone may refuse) is left out;
  // rejects when none starts.
  async start() {
    const started = [];
    for (let k = 0; k < this.count; ++k) {
      const worker = new Worker('pad-worker.js');
      started.push(new Promise((resolve, reject) => {
        worker.onerror = event => reject(new Error(event.message || 'a worker did not start'));
        worker.onmessage = event => {
          const {id, result, error} = event.data;
          if (id === -1) {
            error ? reject(new Error(error)) : resolve();
            return;
          }
          const pending = this.waiting.get(id);
          this.waiting.delete(id);
          error ? pending.reject(new Error(error)) : pending.resolve(result);
        };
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
  }

  call(worker, message) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject});
      worker.postMessage({...message, id});
    });
  }

  // A sample file written for every worker at path and read: {blocks} or {error}.
  async addFile(path, bytes) {
    const checks = await Promise.all(this.workers.map(w => this.call(w, {op: 'file', path, bytes})));
    return checks[0];
  }

  // The reading of the strokes against the set ({path, blocks}) from seed; pageMs is its time
  // on the page, the messages to and from the workers included.
  async read(strokes, set, seed) {
    const values = flatten(strokes);
    const total = set.blocks * 62;
    const started = performance.now();
    let energies = null;
    if (this.workers.length > 1) {
      const share = Math.ceil(total / this.workers.length);
      const parts = await Promise.all(this.workers.map((worker, k) => {
        const first = Math.min(total, k * share), last = Math.min(total, (k + 1) * share);
        if (first === last)
          return new Float32Array(0);
        return this.call(worker, {op: 'energies', strokes: values, path: set.path,
                                  blocks: set.blocks, seed, first, last});
      }));
      // A share is null when the strokes give no input points: then nothing is ranked.
      if (parts.every(p => p !== null)) {
        energies = new Float32Array(total * 9);
        let at = 0;
        for (const part of parts) {
          energies.set(part, at);
          at += part.length;
        }
      }
    }
    const result = await this.call(this.workers[0], {op: 'read', strokes: values, path: set.path,
                                                     blocks: set.blocks, seed, energies});
    result.pageMs = performance.now() - started;
    return result;
  }

  // The writer's files from the drawings (Teaching.numbers()), the first block of shipped where a
  // character has none: {blocks, strokes, samples} (the bytes of strokes.uji and samples.pos) or
  // {error}.
  teach(drawings, shipped) {
    return this.call(this.workers[0], {op: 'teach', drawings, shipped});
  }
}

// A worker of the writing pad: one instance of the module with the shipped sample files and the
// files the page hands it. It computes the energies of a list of a reading's candidates, the
// shortlist of a reading's first stage, a whole reading, or the writer's files from the drawings
// taught. The page fetches the module's code and the shipped files once and hands them to every
// worker (the first message), so a worker fetches only glyphon.js.
'use strict';
importScripts('glyphon.js');

let glyphon = null;
let started = null;   // resolves when the module has the files of the first message

function start({wasm, files}) {
  return createGlyphon({
    print: () => {},
    printErr: () => {},
    // The compiled module the page sent: no second fetch or compile.
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then(instance => receive(instance, wasm));
      return {};
    },
  }).then(module => {
    glyphon = module;
    for (const folder of ['/data', '/mine', '/loaded'])
      glyphon.FS.mkdir(folder);
    const checks = {};
    for (const {path, bytes} of files)
      glyphon.FS.writeFile(path, new Uint8Array(bytes));
    // Read once (the readings take the sets as read); a parameter file goes with its set.
    for (const {path} of files)
      if (path.endsWith('.pos'))
        checks[path] = JSON.parse(glyphon.ccall('glyphon_samples_check', 'string', ['string'], [path]));
    // What this worker fetched itself (glyphon.js), as the browser counts the bytes transferred.
    const transferred = performance.getEntriesByType('resource').reduce((sum, e) => sum + e.transferSize, 0);
    return {checks, transferred};
  });
}

// Numbers into the module's memory; the caller frees the pointer.
function numbersIn(values) {
  const at = glyphon._malloc(Math.max(values.length, 1) * 8);
  glyphon.HEAPF64.set(values, at >> 3);
  return at;
}

function floatsIn(values) {
  const at = glyphon._malloc(Math.max(values.length, 1) * 4);
  glyphon.HEAPF32.set(values, at >> 2);
  return at;
}

const operations = {
  file({path, bytes}) {
    glyphon.FS.writeFile(path, new Uint8Array(bytes));
    return JSON.parse(glyphon.ccall('glyphon_samples_check', 'string', ['string'], [path]));
  },
  // {energies} (9 floats a candidate of ids, in their order) or {error}.
  energies({strokes, path, blocks, seed, ids}) {
    const at = numbersIn(strokes), listed = numbersIn(ids);
    try {
      const result = glyphon.ccall('glyphon_pad_energies', 'number',
        ['number', 'number', 'string', 'number', 'number', 'number', 'number'],
        [at, strokes.length, path, blocks, seed, listed, ids.length]);
      if (result === 0)
        return {error: glyphon.ccall('glyphon_last_error', 'string', [], [])};
      return {energies: glyphon.HEAPF32.slice(result >> 2, (result >> 2) + 9 * ids.length)};
    } finally {
      glyphon._free(at);
      glyphon._free(listed);
    }
  },
  shortlist({path, blocks, energies}) {
    const given = floatsIn(energies);
    try {
      return JSON.parse(glyphon.ccall('glyphon_pad_shortlist', 'string',
        ['string', 'number', 'number', 'number'], [path, blocks, given, energies.length]));
    } finally {
      glyphon._free(given);
    }
  },
  read({strokes, path, blocks, seed, energies}) {
    const at = numbersIn(strokes);
    const given = energies ? floatsIn(energies) : 0;
    try {
      return JSON.parse(glyphon.ccall('glyphon_pad_read', 'string',
        ['number', 'number', 'string', 'number', 'number', 'number', 'number'],
        [at, strokes.length, path, blocks, seed, given, energies ? energies.length : 0]));
    } finally {
      glyphon._free(at);
      if (given)
        glyphon._free(given);
    }
  },
  mix({drawings, shipped, path}) {
    const at = numbersIn(drawings);
    try {
      return JSON.parse(glyphon.ccall('glyphon_pad_mix', 'string',
        ['number', 'number', 'string', 'string'], [at, drawings.length, shipped, path]));
    } finally {
      glyphon._free(at);
    }
  },
  teach({drawings, shipped}) {
    const at = numbersIn(drawings);
    try {
      const result = JSON.parse(glyphon.ccall('glyphon_pad_teach', 'string',
        ['number', 'number', 'string', 'string'], [at, drawings.length, shipped, '/mine']));
      if (!result.error) {
        result.strokes = glyphon.FS.readFile('/mine/strokes.uji');
        result.samples = glyphon.FS.readFile('/mine/samples.pos');
      }
      return result;
    } finally {
      glyphon._free(at);
    }
  },
};

onmessage = async event => {
  const {id, op} = event.data;
  if (op === 'start') {
    started = start(event.data);
    started.then(checks => postMessage({id, result: checks}),
                 error => postMessage({id, error: String(error && error.message || error)}));
    return;
  }
  try {
    await started;
    postMessage({id, result: operations[op](event.data)});
  } catch (error) {
    postMessage({id, error: String(error && error.message || error)});
  }
};

// A worker of the writing pad: one instance of the module with the shipped sample files and the
// files the page hands it. It computes a share of a reading's energies, or a whole reading, or
// the writer's files from the drawings taught.
'use strict';
importScripts('glyphon.js');

let glyphon = null;

async function fetchInto(path) {
  const response = await fetch(path);
  if (!response.ok)
    throw new Error(`cannot fetch ${path}: ${response.status}`);
  glyphon.FS.writeFile('/' + path, new Uint8Array(await response.arrayBuffer()));
}

const ready = createGlyphon({print: () => {}, printErr: () => {}}).then(async module => {
  glyphon = module;
  for (const folder of ['/data', '/mine', '/loaded'])
    glyphon.FS.mkdir(folder);
  // Fetched and read once: the readings take the sets as read.
  for (const path of ['data/numeng-multi.pos', 'data/numeng.pos']) {
    await fetchInto(path);
    glyphon.ccall('glyphon_samples_check', 'string', ['string'], ['/' + path]);
  }
});

// Numbers into the module's memory; the caller frees the pointer.
function numbersIn(values) {
  const at = glyphon._malloc(Math.max(values.length, 1) * 8);
  glyphon.HEAPF64.set(values, at >> 3);
  return at;
}

const operations = {
  file({path, bytes}) {
    glyphon.FS.writeFile(path, new Uint8Array(bytes));
    return JSON.parse(glyphon.ccall('glyphon_samples_check', 'string', ['string'], [path]));
  },
  check({path}) {
    return JSON.parse(glyphon.ccall('glyphon_samples_check', 'string', ['string'], [path]));
  },
  energies({strokes, path, blocks, seed, first, last}) {
    const at = numbersIn(strokes);
    try {
      const result = glyphon.ccall('glyphon_pad_energies', 'number',
        ['number', 'number', 'string', 'number', 'number', 'number', 'number'],
        [at, strokes.length, path, blocks, seed, first, last]);
      if (result === 0)
        return null;
      return glyphon.HEAPF32.slice(result >> 2, (result >> 2) + 9 * (last - first));
    } finally {
      glyphon._free(at);
    }
  },
  read({strokes, path, blocks, seed, energies}) {
    const at = numbersIn(strokes);
    let given = 0;
    if (energies) {
      given = glyphon._malloc(energies.length * 4);
      glyphon.HEAPF32.set(energies, given >> 2);
    }
    try {
      return JSON.parse(glyphon.ccall('glyphon_pad_read', 'string',
        ['number', 'number', 'string', 'number', 'number', 'number'],
        [at, strokes.length, path, blocks, seed, given]));
    } finally {
      glyphon._free(at);
      if (given)
        glyphon._free(given);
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
  try {
    await ready;
    postMessage({id, result: operations[op](event.data)});
  } catch (error) {
    postMessage({id, error: String(error && error.message || error)});
  }
};
ready.then(() => postMessage({id: -1, result: 'ready'}),
           error => postMessage({id: -1, error: String(error && error.message || error)}));

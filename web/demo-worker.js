// The demo's worker: the module's run of the window program, drawn into its framebuffer. Every
// recognised image sends the framebuffer to the page; the run's lines go as they are printed.
'use strict';
importScripts('glyphon.js');

const WIDTH = 800, HEIGHT = 600;
let glyphon = null;
let partial = false;   // the line printed is the end of the output, without a line break

function sendFrame(image) {
  const at = glyphon._glyphon_framebuffer();
  const pixels = glyphon.HEAPU8.slice(at, at + WIDTH * HEIGHT * 3);
  postMessage({kind: 'frame', image, pixels: pixels.buffer}, [pixels.buffer]);
}

async function fetchInto(path) {
  const response = await fetch(path);
  if (!response.ok)
    throw new Error(`cannot fetch ${path}: ${response.status}`);
  glyphon.FS.writeFile('/' + path, new Uint8Array(await response.arrayBuffer()));
}

const ready = createGlyphon({
  print: line => postMessage({kind: 'line', line, partial}),
  printErr: line => postMessage({kind: 'line', line}),
  onFrame: image => sendFrame(image),
}).then(async module => {
  glyphon = module;
  glyphon.FS.mkdir('/data');
  glyphon.FS.mkdir('/input');
  await fetchInto('data/numeng.pos');
  await fetchInto('input/numeng.1');
});

onmessage = async event => {
  try {
    await ready;
    glyphon.ccall('glyphon_demo', 'number', ['string', 'string', 'number'],
                  ['data/numeng.pos', 'input/numeng.1', event.data.seed]);
    // The run ends on "matched : " without a line break, still held in the module's line
    // buffer: it goes as the end of the lines.
    partial = true;
    const out = glyphon.FS.getStream(1);
    out.stream_ops.flush(out);
    partial = false;
    sendFrame(-2);
    postMessage({kind: 'done', answers: glyphon.ccall('glyphon_demo_answers', 'string', [], [])});
  } catch (error) {
    postMessage({kind: 'failed', message: String(error && error.message || error)});
  }
};

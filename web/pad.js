// The writing pad page: glyphon-pad in the browser. Strokes come from pointer events (mouse, pen
// and touch alike) in pad pixels of a 400 x 400 area, whatever size the area is shown at; pen up
// and a pause, Enter or "Read" end the character. A reading is shared out between workers (each
// the energies of a range of the candidates), and one of them ranks them all and bends the best
// sample: the same result as glyphon-pad's reading of the same strokes (pad-readers.js). Teach
// keeps every drawing in IndexedDB and makes the writer's strokes.uji and samples.pos, offered as
// downloads (pad-teach.js). This file is the page: what it shows, and the input it forwards.
import {Readers} from './pad-readers.js';
import {DrawingStore, Teaching, parseSet} from './pad-teach.js';

const AREA_SIDE = 400, INK_WIDTH = 4, IMAGE_SIDE = 120, MATCH_SCALE = 2, MAX_STROKES = 100;
const query = new URLSearchParams(location.search);
const SEED = query.has('seed') ? Number(query.get('seed')) : 1;
const PAUSE_MS = 1000 * (query.has('pause') ? Number(query.get('pause')) : 1);
const WORKERS = Math.max(1, Math.min(Number(query.get('workers')) || navigator.hardwareConcurrency || 2, 4));

const area = document.getElementById('writing');
const ink = area.getContext('2d');
const statusLine = document.getElementById('status');
const samplesChoice = document.getElementById('samples');
const lines = document.getElementById('lines');

// What the page holds; tests read it.
const pad = window.padState = {
  ready: false, readings: [], strokes: [], busy: false, kept: 0, files: null, messages: [],
};
let finished = false;       // the character was read: the next pen down starts a new one
let shownDrawing = false;   // the ink is a kept drawing (grey), not one being written
let penDown = false;
let activePointer = null;   // the pointer writing the stroke: a second finger is left alone
let pauseTimer = null;

const readers = new Readers(WORKERS);

// ---- Sample sets -----------------------------------------------------------------------------

const sets = [
  {name: 'Shipped samples (4 blocks)', path: '/data/numeng-multi.pos', blocks: 4},
  {name: 'Shipped samples (1 block)', path: '/data/numeng.pos', blocks: 1},
];

function showSets(chosen) {
  samplesChoice.textContent = '';
  sets.forEach((set, k) => {
    const option = new Option(set.name, String(k));
    samplesChoice.add(option);
  });
  samplesChoice.value = String(chosen);
}

function currentSet() {
  return sets[Number(samplesChoice.value)];
}

// A sample file for every worker at path; the set joins the choices when every worker takes it.
async function addSet(name, path, bytes) {
  const check = await readers.addFile(path, bytes);
  if (check.error)
    return check.error;
  const existing = sets.findIndex(s => s.path === path);
  const set = {name, path, blocks: check.blocks};
  if (existing >= 0)
    sets[existing] = set;
  else
    sets.push(set);
  showSets(existing >= 0 ? existing : sets.length - 1);
  return null;
}

function say(text, error = false) {
  statusLine.textContent = text;
  statusLine.className = error ? 'error' : '';
  pad.messages.push(text);
}

// ---- Writing ---------------------------------------------------------------------------------

// The pointer on the writing area (offsetX and offsetY: from the inside of its border) in pad
// pixels, whole pixels of a 400-pixel area, as the window system reports them to glyphon-pad.
function padPoint(event) {
  const scale = AREA_SIDE / area.clientWidth;
  const clamp = v => Math.min(AREA_SIDE - 1, Math.max(0, Math.floor(v * scale)));
  return [clamp(event.offsetX), clamp(event.offsetY)];
}

function drawInk() {
  ink.fillStyle = '#fff';
  ink.fillRect(0, 0, AREA_SIDE, AREA_SIDE);
  ink.strokeStyle = 'rgb(225, 225, 235)';
  ink.lineWidth = 1;
  ink.beginPath();
  ink.moveTo(10, AREA_SIDE * 3 / 4);
  ink.lineTo(AREA_SIDE - 10, AREA_SIDE * 3 / 4);
  ink.stroke();
  ink.strokeStyle = ink.fillStyle = shownDrawing ? '#888' : '#000';
  ink.lineWidth = INK_WIDTH;
  ink.lineCap = ink.lineJoin = 'round';
  for (const stroke of pad.strokes) {
    ink.beginPath();
    ink.moveTo(stroke[0][0] + 0.5, stroke[0][1] + 0.5);
    for (const [h, v] of stroke)
      ink.lineTo(h + 0.5, v + 0.5);
    if (stroke.length === 1)
      ink.lineTo(stroke[0][0] + 0.6, stroke[0][1] + 0.5);
    ink.stroke();
  }
}

function addPoint(event) {
  const stroke = pad.strokes[pad.strokes.length - 1];
  const [h, v] = padPoint(event);
  const last = stroke[stroke.length - 1];
  if (h !== last[0] || v !== last[1])
    stroke.push([h, v]);
}

area.addEventListener('pointerdown', event => {
  if ((event.pointerType === 'mouse' && event.button !== 0) || penDown)
    return;
  event.preventDefault();
  clearTimeout(pauseTimer);
  if (finished) {
    pad.strokes = [];
    finished = false;
    shownDrawing = false;
  }
  if (pad.strokes.length >= MAX_STROKES) {
    say(`That is ${MAX_STROKES} strokes, the most of one character: end it or clear it.`);
    return;
  }
  area.setPointerCapture(event.pointerId);
  activePointer = event.pointerId;
  pad.strokes.push([padPoint(event)]);
  penDown = true;
  drawInk();
});

area.addEventListener('pointermove', event => {
  if (!penDown || event.pointerId !== activePointer)
    return;
  event.preventDefault();
  // Every motion is a point: the browser may merge a burst of them into one event.
  const all = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
  for (const e of all.length ? all : [event])
    addPoint(e);
  drawInk();
});

function penUp(event) {
  if (!penDown || event.pointerId !== activePointer)
    return;
  addPoint(event);   // where the pen came up ends the stroke
  penDown = false;
  drawInk();
  if (PAUSE_MS > 0 && !teaching)
    pauseTimer = setTimeout(readDrawing, PAUSE_MS);
}
area.addEventListener('pointerup', penUp);
area.addEventListener('pointercancel', penUp);

function clearArea() {
  clearTimeout(pauseTimer);
  pad.strokes = [];
  finished = false;
  shownDrawing = false;
  drawInk();
}

// ---- Reading ---------------------------------------------------------------------------------

function showImage(result) {
  const view = document.getElementById('image').getContext('2d');
  const match = document.getElementById('match').getContext('2d');
  const picture = view.createImageData(IMAGE_SIDE, IMAGE_SIDE);
  for (let r = 0; r < IMAGE_SIDE; ++r)
    for (let c = 0; c < IMAGE_SIDE; ++c) {
      const byte = parseInt(result.image.substr(2 * (r * 15 + (c >> 3)), 2), 16);
      const on = (byte & (0x80 >> (c & 7))) !== 0;
      const q = 4 * (r * IMAGE_SIDE + c);
      picture.data.fill(on ? 0 : 255, q, q + 3);
      picture.data[q + 3] = 255;
    }
  view.putImageData(picture, 0, 0);
  match.fillStyle = '#fff';
  match.fillRect(0, 0, 240, 240);
  match.globalAlpha = 0.25;
  match.drawImage(document.getElementById('image'), 0, 0, 240, 240);
  match.globalAlpha = 1;
  const dots = (points, colour) => {
    match.fillStyle = colour;
    for (let k = 0; k < points.length; k += 2)
      match.fillRect(points[k] * MATCH_SCALE - 1, points[k + 1] * MATCH_SCALE - 1, 3, 3);
  };
  dots(result.input, '#d00');
  dots(result.bent, '#00c');
}

async function readDrawing() {
  clearTimeout(pauseTimer);
  if (pad.busy || !pad.ready || pad.strokes.length === 0 || penDown)
    return;
  pad.busy = true;
  finished = true;
  const strokes = pad.strokes.map(s => s.map(p => [...p]));
  const set = currentSet();
  try {
    const r = await readers.read(strokes, set, SEED);
    r.strokes = strokes;
    r.set = set.path;
    pad.readings.push(r);
    if (!r.read) {
      say('Too little ink to read (or the drawing fills the area): write it again.');
      document.getElementById('best').textContent = '';
    } else {
      document.getElementById('best').textContent = r.best;
      document.getElementById('ranks').textContent =
        `rank sums ${r.rank.join(', ')} (best from block ${r.block + 1})`;
      showImage(r);
      const line = `read ${r.best[0]} ${r.rank[0]} ${r.best[1]} ${r.rank[1]} ${r.best[2]} ` +
                   `${r.rank[2]} block ${r.block} points ${r.input.length / 2} strokes ` +
                   `${strokes.length} ms ${r.pageMs.toFixed(1)}`;
      lines.textContent += line + '\n';
      say(`Read in ${r.pageMs.toFixed(0)} ms (${r.input.length / 2} input points)`);
    }
  } catch (error) {
    say('The reading failed: ' + error.message, true);
  } finally {
    pad.busy = false;
  }
}

// ---- Teaching --------------------------------------------------------------------------------

const store = new DrawingStore();
let stored = false;         // the drawings are kept in the browser
let teaching = false;
let teach = new Teaching();

function showTeachStep() {
  const {ch, round, kept} = teach.current();
  pad.strokes = kept ? kept.strokes.map(s => s.map(p => [...p])) : [];
  shownDrawing = !!kept;
  finished = !!kept;
  drawInk();
  say(`Write  ${ch}     (${teach.at + 1} of ${teach.set.length}, round ${round + 1})`);
}

function startTeaching() {
  const set = parseSet(document.getElementById('teach-set').value);
  if (!set) {
    say('The set is not made of characters of 0-9, A-Z, a-z (such as 0-9A-Z or LO).', true);
    return;
  }
  teaching = true;
  teach.start(set);
  document.getElementById('teach-controls').hidden = false;
  showTeachStep();
}

function endTeaching() {
  teaching = false;
  document.getElementById('teach-controls').hidden = true;
  clearArea();
  say('');
}

// The writer's files from every kept drawing: the downloads and the set "My samples".
async function makeFiles() {
  if (teach.drawings.size === 0)
    return;
  const made = await readers.teach(teach.numbers(), '/data/numeng-multi.pos');
  if (made.error) {
    say(made.error, true);
    return;
  }
  pad.files = made;
  const link = (id, bytes, type) => {
    const a = document.getElementById(id);
    if (a.href)
      URL.revokeObjectURL(a.href);
    a.href = URL.createObjectURL(new Blob([bytes], {type}));
  };
  link('download-strokes', made.strokes, 'text/plain');
  link('download-samples', made.samples, 'application/octet-stream');
  document.getElementById('downloads').hidden = false;
  const chosen = samplesChoice.value;
  const error = await addSet(`My samples (${made.blocks} block${made.blocks === 1 ? '' : 's'})`,
                             '/mine/samples.pos', made.samples);
  if (!error && teaching)
    samplesChoice.value = chosen;
}

async function keepDrawing() {
  if (!teaching || pad.strokes.length === 0 || penDown)
    return;
  const record = teach.keep(pad.strokes);
  let failure = null;
  if (stored) {
    try {
      await store.put(record);
    } catch (error) {
      failure = error.message;
    }
  }
  pad.kept++;
  lines.textContent += `kept ${record.ch} round ${record.round + 1} strokes ${record.strokes.length}\n`;
  showTeachStep();
  if (failure)
    say('The drawing is kept on this page only, not in the browser: ' + failure, true);
  await makeFiles();
}

function stepTeach(by) {
  if (!teaching)
    return;
  teach.step(by);
  showTeachStep();
}

// ---- A sample file of the writer's -----------------------------------------------------------

document.getElementById('load-button').addEventListener('click', event => {
  event.preventDefault();
  document.getElementById('load').click();
});

document.getElementById('load').addEventListener('change', async event => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file)
    return;
  const bytes = await file.arrayBuffer();
  const path = '/loaded/' + file.name.replace(/[^\w.-]/g, '_');
  const error = await addSet(file.name, path, bytes);
  if (error)
    say(error.replace(path, file.name), true);
  else
    say(`Samples: ${file.name}, ${currentSet().blocks} block${currentSet().blocks === 1 ? '' : 's'}`);
});

// ---- Controls --------------------------------------------------------------------------------

document.getElementById('read').addEventListener('click', readDrawing);
document.getElementById('clear').addEventListener('click', clearArea);
document.getElementById('teach').addEventListener('click', startTeaching);
document.getElementById('teach-end').addEventListener('click', endTeaching);
document.getElementById('keep').addEventListener('click', keepDrawing);
document.getElementById('previous').addEventListener('click', () => stepTeach(-1));
document.getElementById('next').addEventListener('click', () => stepTeach(1));
samplesChoice.addEventListener('change', () => {
  const set = currentSet();
  say(`Samples: ${set.name}`);
});
document.addEventListener('keydown', event => {
  if (event.target.tagName === 'INPUT')
    return;
  if (event.key === 'Enter') {
    event.preventDefault();
    teaching ? keepDrawing() : readDrawing();
  } else if (event.key === 'PageUp') {
    event.preventDefault();
    stepTeach(-1);
  } else if (event.key === 'PageDown') {
    event.preventDefault();
    stepTeach(1);
  } else if (event.key === 'Escape') {
    clearArea();
  }
});

async function start() {
  showSets(0);
  drawInk();
  say('Loading…');
  try {
    await store.open();
    teach = new Teaching(await store.all());
    stored = true;
  } catch (error) {
    say('This browser keeps no drawings (IndexedDB): ' + error.message, true);
  }
  try {
    await readers.start();
  } catch (error) {
    say('The pad cannot start: ' + error.message, true);
    return;
  }
  await makeFiles();
  samplesChoice.value = '0';
  pad.ready = true;
  const count = readers.workers.length;
  say(`Write one character; ${count} worker${count === 1 ? '' : 's'} read it.`);
}

start();

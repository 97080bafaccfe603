// The writing pad page: glyphon-pad in the browser. Strokes come from pointer events (mouse, pen
// and touch alike) in pad pixels of a 400 x 400 area, whatever size the area is shown at; pen up
// and a pause, Enter or "Read" end the character. A reading is shared out between workers (each
// the energies of a range of the candidates), and one of them ranks them all and bends the best
// sample: the same result as glyphon-pad's reading of the same strokes, with the shipped drawings
// and their parameters (the vote, the shortlist, the case rule) by default (pad-readers.js). Teach
// keeps every drawing in IndexedDB and makes the writer's strokes.uji and samples.pos, offered as
// downloads (pad-teach.js). This file is the page: what it shows, and the input it forwards.
import {Readers, SHIPPED} from './pad-readers.js';
import {DrawingStore, Teaching, parseSet} from './pad-teach.js';

const AREA_SIDE = 400, INK_WIDTH = 4, IMAGE_SIDE = 120, MATCH_SCALE = 2, MAX_STROKES = 100;
const query = new URLSearchParams(location.search);
const SEED = query.has('seed') ? Number(query.get('seed')) : 1;
const PAUSE_MS = 1000 * (query.has('pause') ? Number(query.get('pause')) : 1);
// Workers: one per core, up to 6 on a device of 8 GB or more (each instance takes some 80 MB) and
// up to 4 elsewhere (or where the browser does not tell its memory); ?workers=N, 1 to 8.
const DEFAULT_WORKERS = Math.min(navigator.hardwareConcurrency || 2,
                                 (navigator.deviceMemory || 0) >= 8 ? 6 : 4);
const WORKERS = Math.max(1, Math.min(Number(query.get('workers')) || DEFAULT_WORKERS, 8));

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

// {name, path, blocks, vote, shortlist, first_blocks}: the shipped drawings first (known once the
// workers have read them), then "My samples" and files loaded.
const sets = [];
const MIXED_PATH = '/mine/with-shipped.pos';   // the writer's drawings and the shipped ones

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

const plural = (n, one, many = one + 's') => `${n} ${n === 1 ? one : many}`;

function mySetName(blocks) {
  return `My samples alone (${blocks} per character)`;
}

// A sample file for every worker at path; the set joins the choices when every worker takes it,
// chosen when select is true (else the choice stays).
async function addSet(name, path, bytes, select = true) {
  const check = await readers.addFile(path, bytes);
  if (check.error)
    return check.error;
  const existing = sets.findIndex(s => s.path === path);
  const set = {name, path, ...check};
  if (existing >= 0)
    sets[existing] = set;
  else
    sets.push(set);
  const kept = currentSet() ? currentSet().path : SHIPPED.path;
  showSets(select ? (existing >= 0 ? existing : sets.length - 1)
                  : Math.max(0, sets.findIndex(s => s.path === kept)));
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

// The pictures of a reading, blank.
function clearViews() {
  for (const id of ['image', 'match']) {
    const canvas = document.getElementById(id), view = canvas.getContext('2d');
    view.fillStyle = '#fff';
    view.fillRect(0, 0, canvas.width, canvas.height);
  }
}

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

// What the numbers under the answer mean, as the set decided: the vote's count, or the rank sums.
function explain(r, set) {
  const three = [0, 1, 2];
  const own = set.ownFrom !== undefined && r.block >= set.ownFrom;
  const closest = own ? `The closest sample: your drawing of "${r.best[0]}" (round ` +
                        `${r.block - set.ownFrom + 1}).`
                      : `The closest sample: drawing ${r.block + 1} of ${set.blocks} of "${r.best[0]}".`;
  if (r.voters > 0) {
    const votes = three.map(k => `${r.best[k]} ${r.votes[k]}`).join(', ');
    const sized = r.by_size
      ? ` The first answer was chosen by the size of your ink against your kept drawings.` : '';
    return `Votes of the ${r.voters} closest samples: ${votes} (the closest sample's vote ` +
           `weighs ${r.voters}, the next ${r.voters - 1}, and so on; the most votes first).${sized} ` +
           closest;
  }
  const sums = three.map(k => `${r.best[k]} ${r.rank[k]}`).join(', ');
  return `Rank sums: ${sums} (the lower, the closer: each sample's places in nine measures of ` +
         `how much it had to bend, added up). ${closest}`;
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
    say('Reading…');
    const r = await readers.read(strokes, set, SEED);
    r.strokes = strokes;
    r.set = set.path;
    pad.readings.push(r);
    if (!r.read) {
      // One line: the reader's word on too little ink, or why the reading failed.
      const line = r.no_ink || r.error || 'nothing to read';
      say(line[0].toUpperCase() + line.slice(1) + '.', !r.no_ink);
      document.getElementById('best').textContent = '';
      document.getElementById('ranks').textContent = '';
      clearViews();
    } else {
      document.getElementById('best').textContent = r.best;
      document.getElementById('ranks').textContent = explain(r, set);
      showImage(r);
      const scores = r.voters > 0 ? `votes ${r.votes.join(' ')}` : `rank sums ${r.rank.join(' ')}`;
      const line = `${r.best[0]} ${r.best[1]} ${r.best[2]} · ${scores} · sample ${r.block + 1} · ` +
                   `${r.input.length / 2} points, ${plural(strokes.length, 'stroke')} · ` +
                   `${r.pageMs.toFixed(0)} ms`;
      lines.textContent += line + '\n';
      lines.scrollTop = lines.scrollHeight;
      say(`Read in ${r.pageMs.toFixed(0)} ms with ${set.name}.`);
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
const prompt = document.getElementById('prompt');

function showTeachStep() {
  const {ch, round, kept} = teach.current();
  pad.strokes = kept ? kept.strokes.map(s => s.map(p => [...p])) : [];
  shownDrawing = !!kept;
  finished = !!kept;
  drawInk();
  prompt.hidden = false;
  prompt.innerHTML = '';
  const big = document.createElement('div');
  big.className = 'prompt-character';
  big.textContent = `Write  ${ch}`;
  const where = document.createElement('div');
  where.textContent = `${teach.at + 1} of ${teach.set.length}, round ${round + 1}` +
                      (kept ? ' — kept already (grey): Keep to replace it, Next to go on' : '');
  prompt.append(big, where);
  say('Write it, then Keep (Enter). Previous and Next (PageUp, PageDown) move through the set.');
}

// Teach: first the set, then a round of it.
function askTeachSet() {
  if (teaching)
    return;
  document.getElementById('teach-setup').hidden = false;
  document.getElementById('teach-start').textContent = 'Start round';
  document.getElementById('teach-cancel').textContent = 'Cancel';
  document.getElementById('teach-set').focus();
  say('Choose the characters to teach (such as 0-9A-Z, or LO), then Start round.');
}

function startRound() {
  const set = parseSet(document.getElementById('teach-set').value);
  if (!set) {
    say('The set is not made of characters of 0-9, A-Z, a-z (such as 0-9A-Z or LO).', true);
    return;
  }
  if (!teaching || teach.set.join('') !== set.join(''))
    teach.start(set);
  teaching = true;
  document.getElementById('teach-setup').hidden = true;
  document.getElementById('teach-controls').hidden = false;
  document.getElementById('hint').hidden = true;
  showTeachStep();
}

// The round is over: said, and the next one waits for Start.
function roundOver(finishedRound) {
  pad.strokes = [];
  shownDrawing = false;
  drawInk();
  prompt.innerHTML = '';
  const big = document.createElement('div');
  big.className = 'prompt-character';
  big.textContent = `Round ${finishedRound + 1} done`;
  const what = document.createElement('div');
  what.textContent = `${plural(teach.drawings.size, 'drawing')} kept in all. Start round ` +
                     `${finishedRound + 2} for another drawing of each, or End teaching.`;
  prompt.append(big, what);
  document.getElementById('teach-setup').hidden = false;
  document.getElementById('teach-controls').hidden = true;
  document.getElementById('teach-start').textContent = `Start round ${finishedRound + 2}`;
  document.getElementById('teach-cancel').textContent = 'End teaching';
  say(`Round ${finishedRound + 1} of ${teach.set.join('')} done.`);
  pad.roundsDone = (pad.roundsDone || 0) + 1;
}

function cancelTeach() {
  document.getElementById('teach-setup').hidden = true;
  if (teaching)
    endTeaching();
  else
    say('');
}

function endTeaching() {
  teaching = false;
  document.getElementById('teach-controls').hidden = true;
  document.getElementById('teach-setup').hidden = true;
  document.getElementById('hint').hidden = false;
  prompt.hidden = true;
  clearArea();
  // As glyphon-pad: the writer's drawings read together with the shipped ones.
  const mine = sets.findIndex(s => s.path === MIXED_PATH);
  if (mine >= 0) {
    samplesChoice.value = String(mine);
    say(`Teaching ended: reading with ${sets[mine].name}. The list has your samples alone, and ` +
        `the shipped ones alone.`);
  } else {
    say('Teaching ended; nothing was kept.');
  }
}

// The writer's files from every kept drawing: the downloads and the set "My samples".
async function makeFiles() {
  if (teach.drawings.size === 0)
    return;
  const made = await readers.teach(teach.numbers());
  if (made.error) {
    say(made.error, true);
    return;
  }
  const link = (id, bytes, type) => {
    const a = document.getElementById(id);
    if (a.href)
      URL.revokeObjectURL(a.href);
    a.href = URL.createObjectURL(new Blob([bytes], {type}));
  };
  link('download-strokes', made.strokes, 'text/plain');
  link('download-samples', made.samples, 'application/octet-stream');
  document.getElementById('downloads').hidden = false;
  const chosen = currentSet() ? currentSet().path : SHIPPED.path;
  await addSet(mySetName(made.blocks), '/mine/samples.pos', made.samples, false);
  // Teaching adds: the drawings read together with the shipped ones.
  const mixed = await readers.mix(teach.numbers(), MIXED_PATH);
  if (mixed.error) {
    say(mixed.error, true);
  } else {
    const shipped = sets[0];
    const newest = mixed.rounds_read < mixed.rounds ? `, your newest ${mixed.rounds_read} rounds` : '';
    const set = {...shipped, name: `My samples + shipped (${mixed.blocks - shipped.blocks} + ` +
                 `${shipped.blocks} per character${newest})`, path: MIXED_PATH, ownFrom: shipped.blocks,
                 blocks: mixed.blocks};
    const existing = sets.findIndex(s => s.path === MIXED_PATH);
    if (existing >= 0)
      sets[existing] = set;
    else
      sets.splice(1, 0, set);
    // Each round reads in its variants too; when not all rounds fit, the newest do.
    if (mixed.rounds_read < mixed.rounds)
      say(mixed.rounds_read === 0
              ? `None of your ${mixed.rounds} rounds fit beside the shipped samples.`
              : `My samples + shipped: the newest ${mixed.rounds_read} of your ${mixed.rounds} rounds, the most that fit.`);
  }
  showSets(Math.max(0, sets.findIndex(s => s.path === chosen)));
  pad.files = made;   // the downloads and the sets are there
}

async function keepDrawing() {
  if (!teaching || teach.set.length === 0 || pad.strokes.length === 0 || penDown ||
      !document.getElementById('teach-setup').hidden)
    return;
  const round = teach.round;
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
  lines.textContent += `kept ${record.ch}, round ${record.round + 1}, ` +
                       `${plural(record.strokes.length, 'stroke')}\n`;
  if (teach.round !== round)
    roundOver(round);
  else
    showTeachStep();
  if (failure)
    say('The drawing is kept on this page only, not in the browser: ' + failure, true);
  await makeFiles();
}

function stepTeach(by) {
  if (!teaching || !document.getElementById('teach-setup').hidden)
    return;
  const round = teach.round;
  teach.step(by);
  if (by > 0 && teach.round !== round)
    roundOver(round);
  else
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
document.getElementById('teach').addEventListener('click', askTeachSet);
document.getElementById('teach-start').addEventListener('click', startRound);
document.getElementById('teach-cancel').addEventListener('click', cancelTeach);
document.getElementById('teach-end').addEventListener('click', endTeaching);
document.getElementById('keep').addEventListener('click', keepDrawing);
document.getElementById('previous').addEventListener('click', () => stepTeach(-1));
document.getElementById('next').addEventListener('click', () => stepTeach(1));
samplesChoice.addEventListener('change', () => {
  const set = currentSet();
  say(`Samples: ${set.name}`);
});
document.addEventListener('keydown', event => {
  if (event.target.tagName === 'INPUT') {
    if (event.key === 'Enter' && event.target.id === 'teach-set') {
      event.preventDefault();
      startRound();
    }
    return;
  }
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
  const shipped = readers.checks[SHIPPED.path];
  sets.push({name: `Shipped samples (${shipped.blocks} per character)`,
             path: SHIPPED.path, ...shipped});
  showSets(0);
  await makeFiles();
  samplesChoice.value = '0';
  pad.transferred = readers.transferred + performance.getEntriesByType('navigation')
      .reduce((sum, e) => sum + e.transferSize, 0);
  pad.workers = readers.workers.length;
  pad.ready = true;
  say('Ready: write one character.');
}

start();

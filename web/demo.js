// The demo page: the window program's "Demo" and "About". The run goes on in a worker; the page
// shows its framebuffer after every recognised image and its lines as they come, 500 ms after the
// cleared area (the window's pause before a run), at the pace the worker sends them.
'use strict';

const WIDTH = 800, HEIGHT = 600, PAUSE_MS = 500;
const canvas = document.getElementById('demo-area');
const context = canvas.getContext('2d');
const picture = context.createImageData(WIDTH, HEIGHT);
const lines = document.getElementById('lines');
const summary = document.getElementById('summary');
const aboutBox = document.getElementById('about-box');
const query = new URLSearchParams(location.search);
// ?seed=N repeats a run; without it the clock seeds it, as in the window.
const seed = query.has('seed') ? Number(query.get('seed')) : -1;

let worker = null;
let running = false;
window.demoState = {runs: 0, frames: 0, done: false, failed: null};

function show(pixels) {
  const rgb = new Uint8Array(pixels), rgba = picture.data;
  for (let p = 0, q = 0; p < rgb.length; p += 3, q += 4) {
    rgba[q] = rgb[p];
    rgba[q + 1] = rgb[p + 1];
    rgba[q + 2] = rgb[p + 2];
    rgba[q + 3] = 255;
  }
  context.putImageData(picture, 0, 0);
}

// What the worker sent after the cleared area, in order, each shown PAUSE_MS after it came: the
// worker runs on at once, the page shows the run as the window would after its pause.
const queue = [];
let timer = null;

function drain() {
  timer = null;
  while (queue.length && queue[0].at <= performance.now())
    queue.shift().action();
  if (queue.length)
    timer = setTimeout(drain, queue[0].at - performance.now());
}

function later(action) {
  queue.push({at: performance.now() + PAUSE_MS, action});
  if (timer === null)
    drain();
}

function addLine(text, partial) {
  lines.textContent += partial ? text : text + '\n';
  lines.scrollTop = lines.scrollHeight;
}

function startWorker() {
  worker = new Worker('demo-worker.js');
  worker.onmessage = event => {
    const m = event.data;
    if (m.kind === 'frame' && m.image === -1) {
      show(m.pixels);
    } else if (m.kind === 'frame') {
      later(() => { show(m.pixels); window.demoState.frames++; });
    } else if (m.kind === 'line') {
      later(() => addLine(m.line, m.partial));
    } else if (m.kind === 'done') {
      later(() => {
        running = false;
        tellWhatWasRead(JSON.parse(m.answers));
        window.demoState.done = true;
      });
    } else if (m.kind === 'failed') {
      later(() => {
        running = false;
        window.demoState.failed = m.message;
        addLine('The run stopped: ' + m.message);
      });
    }
  };
}

// The demo's labels (input/numeng.labels, one character a line, an image each), fetched at load.
let labels = null;
fetch('input/numeng.labels').then(r => r.ok ? r.text() : null).then(text => {
  labels = text === null ? null : text.split('\n').filter(line => line.length > 0);
}, () => {});

// At the end of a run: how many of the images were read right, and what this method is.
function tellWhatWasRead(answers) {
  const method = 'This is the described one-sample method: one drawing per character ' +
                 '(data/numeng.pos), bent onto each image. glyphon-batch --accurate and the writing ' +
                 'pad read with every shipped drawing, 72 per character with their varied shapes ' +
                 '(data/numeng-all.pos), a shortlist and a ' +
                 'vote instead, and read far more right.';
  const known = labels ? answers.filter(([k]) => k < labels.length) : [];
  const counted = document.createElement('strong');
  let rest;
  if (known.length > 0) {
    const right = known.filter(([k, best]) => best[0] === labels[k]).length;
    const three = known.filter(([k, best]) => best.includes(labels[k])).length;
    const word = known.map(([k]) => labels[k]).join('');
    counted.textContent = `Read right: ${right} of ${known.length} images`;
    rest = ` (${three} with the right character among the three shown); the images are "${word}". `;
  } else {
    counted.textContent = `${answers.length} images read`;
    rest = ' (their labels could not be fetched). ';
  }
  summary.replaceChildren(counted, rest + method);
  summary.hidden = false;
  window.demoState.summary = summary.textContent;
}

function demo() {
  if (running)
    return;
  summary.hidden = true;
  running = true;
  window.demoState.runs++;
  window.demoState.done = false;
  lines.textContent = '';
  worker.postMessage({seed});
}

function about() {
  if (!aboutBox.open)
    aboutBox.showModal();
}

document.getElementById('demo').addEventListener('click', demo);
document.getElementById('about').addEventListener('click', about);
// Alt+/ and Alt+? open the About box, as in the window.
document.addEventListener('keydown', event => {
  if (event.altKey && (event.key === '/' || event.key === '?')) {
    event.preventDefault();
    about();
  }
});

context.fillStyle = 'rgb(255, 255, 255)';
context.fillRect(0, 0, WIDTH, HEIGHT);
startWorker();
if (query.has('demo'))
  demo();

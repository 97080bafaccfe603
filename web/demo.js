// The demo page: the window program's "Demo" and "About". The run goes on in a worker; the page
// shows its framebuffer after every recognised image and its lines as they come, 500 ms after the
// cleared area (the window's pause before a run), at the pace the worker sends them.
'use strict';

const WIDTH = 800, HEIGHT = 600, PAUSE_MS = 500;
const canvas = document.getElementById('demo-area');
const context = canvas.getContext('2d');
const picture = context.createImageData(WIDTH, HEIGHT);
const lines = document.getElementById('lines');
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
      later(() => { running = false; window.demoState.done = true; });
    } else if (m.kind === 'failed') {
      later(() => {
        running = false;
        window.demoState.failed = m.message;
        addLine('The run stopped: ' + m.message);
      });
    }
  };
}

function demo() {
  if (running)
    return;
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

// Teaching on the pad, apart from the page: what a Teach round knows (the set asked for, where it
// is, the drawings kept) and where the drawings are kept (IndexedDB), so that a reload finds them.
import {flatten} from './pad-readers.js';

export const CHARACTERS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

// "0-9A-Z", "LO": the characters named, in the order of 0-9, A-Z, a-z; null when the text names
// none or anything else.
export function parseSet(text) {
  const named = new Set();
  for (let k = 0; k < text.length; ++k) {
    if (text[k + 1] === '-' && k + 2 < text.length) {
      for (let c = text.charCodeAt(k); c <= text.charCodeAt(k + 2); ++c)
        named.add(String.fromCharCode(c));
      k += 2;
    } else {
      named.add(text[k]);
    }
  }
  if ([...named].some(c => !CHARACTERS.includes(c)) || named.size === 0)
    return null;
  return [...CHARACTERS].filter(c => named.has(c));
}

// The drawings kept, by character and round ("C:round" -> {key, ch, round, strokes}), and the
// round being taught: the set's characters one after the other, then the next round.
export class Teaching {
  constructor(records = []) {
    this.drawings = new Map(records.map(r => [r.key, r]));
    this.set = [];
    this.at = 0;       // the character of the set asked for
    this.round = 0;    // from 0
  }

  // Starts on the first character of set, in the first round that one of them lacks.
  start(set) {
    this.set = set;
    this.at = 0;
    this.round = Math.min(...set.map(ch => this.roundsOf(ch)));
  }

  roundsOf(ch) {
    let n = 0;
    while (this.drawings.has(`${ch}:${n}`))
      ++n;
    return n;
  }

  // The character asked for, its round, and its drawing of that round if one was kept.
  current() {
    const ch = this.set[this.at];
    return {ch, round: this.round, kept: this.drawings.get(`${ch}:${this.round}`) || null};
  }

  // Keeps strokes as the current character's drawing of the round and moves on; the record to
  // store.
  keep(strokes) {
    const {ch, round} = this.current();
    const record = {key: `${ch}:${round}`, ch, round, strokes: strokes.map(s => s.map(p => [...p]))};
    this.drawings.set(record.key, record);
    this.step(1);
    return record;
  }

  // The next (1) or previous (-1) character, across rounds; never before the first round.
  step(by) {
    this.at += by;
    if (this.at >= this.set.length) {
      this.at = 0;
      ++this.round;
    } else if (this.at < 0) {
      if (this.round > 0) {
        --this.round;
        this.at = this.set.length - 1;
      } else {
        this.at = 0;
      }
    }
  }

  // Every drawing as the module takes them: [D, then per drawing: character code, round,
  // strokes], in the order of 0-9, A-Z, a-z and round.
  numbers() {
    const all = [...this.drawings.values()].sort((a, b) =>
      CHARACTERS.indexOf(a.ch) - CHARACTERS.indexOf(b.ch) || a.round - b.round);
    const values = [all.length];
    for (const d of all)
      values.push(d.ch.charCodeAt(0), d.round, ...flatten(d.strokes));
    return values;
  }
}

// The drawings in the browser: one IndexedDB store of the records above.
export class DrawingStore {
  async open() {
    this.database = await new Promise((resolve, reject) => {
      const request = indexedDB.open('glyphon-pad', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('drawings', {keyPath: 'key'});
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  all() {
    return new Promise((resolve, reject) => {
      const request = this.database.transaction('drawings').objectStore('drawings').getAll();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  // Resolves once the record is written (the transaction complete).
  put(record) {
    return new Promise((resolve, reject) => {
      const transaction = this.database.transaction('drawings', 'readwrite');
      transaction.objectStore('drawings').put(record);
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
    });
  }
}

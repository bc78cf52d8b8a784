// The arithmetic of the windowed lists: prefix sums of row heights and the
// rows that a visible span needs, checked against plain sums.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Heights, rowRange } from '../dist/assets/list.js';

// Plain forms of the same answers.
const prefix = (values, i) => values.slice(0, i).reduce((a, b) => a + b, 0);
function indexAt(values, offset) {
  if (values.length === 0 || offset <= 0) return 0;
  let sum = 0;
  for (let i = 0; i < values.length; i++) {
    sum += values[i];
    if (sum > offset) return i;
  }
  return values.length - 1;
}

function random(seed) {
  let s = seed;
  return () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
}

test('prefix sums and row lookup agree with plain sums, also after updates', () => {
  const next = random(7);
  for (const n of [0, 1, 2, 3, 7, 8, 9, 100, 1000]) {
    const values = Array.from({ length: n }, () => Math.round(next() * 200));
    const h = new Heights(values);
    for (let round = 0; round < 3; round++) {
      for (let i = 0; i <= n; i++) assert.equal(h.prefix(i), prefix(values, i), `n ${n} prefix ${i}`);
      const total = prefix(values, n);
      for (const offset of [-5, 0, 0.5, 1, total / 3, total / 2, total - 1, total, total + 10]) {
        assert.equal(h.indexAt(offset), indexAt(values, offset), `n ${n} offset ${offset}`);
      }
      for (let k = 0; k < Math.min(n, 20); k++) {
        const i = Math.floor(next() * n);
        values[i] = Math.round(next() * 200);
        h.set(i, values[i]);
      }
    }
  }
});

test('rows with no height (a row hidden) are never the row that holds an offset after them', () => {
  const h = new Heights([10, 0, 0, 10]);
  assert.equal(h.indexAt(10), 3);
  assert.equal(h.indexAt(9.9), 0);
});

test('the rows for a visible span cover it and the overscan, and no more', () => {
  const h = new Heights(Array(1000).fill(50));
  assert.deepEqual(rowRange(h, 0, 500, 0), { first: 0, last: 11 });
  assert.deepEqual(rowRange(h, 10_000, 10_500, 500), { first: 190, last: 221 });
  assert.deepEqual(rowRange(h, 49_800, 50_300, 100), { first: 994, last: 1000 });
  // spans wholly before or after the list draw nothing
  assert.deepEqual(rowRange(h, -2000, -1000, 500), { first: 0, last: 0 });
  assert.deepEqual(rowRange(h, 51_000, 52_000, 500), { first: 0, last: 0 });
  assert.deepEqual(rowRange(new Heights([]), 0, 500, 500), { first: 0, last: 0 });
});

// The lists of a View in both forms of the answer, and the fetching of the
// rows of the page form, over a stand-in backend that answers when told.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ROWS_LIMIT, absentSpans, complete, createFetcher, viewLists } from '../dist/assets/rows.js';

const rowsOf = (name, n) => Array.from({ length: n }, (_, i) => ({ id: `${name}-${i}` }));

// A page-form answer of generation `g` with `n` rows per list, `first` of them present.
function pageForm(g, n, first) {
  return {
    files: [{ id: 'f' }],
    analysis: {
      certificates: rowsOf('certificates', first),
      chains: rowsOf('chains', first),
      findings: rowsOf('findings', first),
      keys: [],
    },
    page: { generation: g, certificates: n, chains: n, findings: n, keyOwners: [{ certificateId: 'x', subjectName: 'X' }] },
  };
}

// A backend whose calls wait until the test answers them.
function backend(generation) {
  const pending = [];
  const calls = [];
  const call = (method, ...args) =>
    new Promise((resolve, reject) => {
      calls.push([method, ...args]);
      pending.push({ method, args, resolve, reject });
    });
  // Answers the oldest call as a backend at `generation()` would.
  const answerNext = () => {
    const c = pending.shift();
    const [g, name, start, count] = c.args;
    if (c.method === 'Certificate') {
      const stale = g !== generation();
      c.resolve(stale ? { generation: generation(), index: -1, certificate: null, stale: true } : { generation: g, index: 77, certificate: { id: c.args[1] } });
      return;
    }
    const rows = g === generation() ? rowsOf(name, start + count).slice(start) : null;
    c.resolve({ generation: generation(), list: name, start, rows });
  };
  return { call, calls, pending, answerNext, fail: () => pending.shift().reject(new Error('refused')) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('a full View is its own lists; a page-form one has N rows with holes past the first', () => {
  const full = viewLists({ analysis: { certificates: rowsOf('c', 3), chains: [], findings: rowsOf('f', 1) } });
  assert.equal(full.paged, false);
  assert.equal(full.lists.certificates.length, 3);
  assert.ok(complete(full.lists.certificates));

  const paged = viewLists(pageForm(4, 1000, 60));
  assert.deepEqual([paged.paged, paged.generation, paged.keyOwners.length], [true, 4, 1]);
  for (const rows of Object.values(paged.lists)) {
    assert.equal(rows.length, 1000);
    assert.equal(rows[59].id.endsWith('-59'), true);
    assert.equal(rows[60], undefined);
    assert.equal(complete(rows), false);
  }
  assert.deepEqual(absentSpans(paged.lists.chains, 50, 70), [[60, 70]]);

  // no analysis (writing failed): empty lists
  const none = viewLists({ files: [], analysis: null, page: { generation: 2, certificates: 0, chains: 0, findings: 0, keyOwners: [] } });
  assert.deepEqual(Object.values(none.lists).map((r) => r.length), [0, 0, 0]);
});

test('rows near the view are asked in batches, a few calls at once, and stored when of the generation drawn', async () => {
  let current = 1;
  const b = backend(() => current);
  // what is drawn: a span of each list, and one more further down
  const wanted = [['certificates', 60, 400], ['chains', 60, 90], ['findings', 100, 130], ['findings', 300, 310]];
  const arrived = [];
  const fetcher = createFetcher(b.call, { wanted: () => wanted, arrived: (name, start) => arrived.push([name, start]), batch: 100, inFlight: 3 });
  const lists = viewLists(pageForm(1, 10_000, 60));
  fetcher.use(lists);
  fetcher.pump();
  assert.deepEqual(b.calls, [
    ['Rows', 1, 'certificates', 60, 340],
    ['Rows', 1, 'chains', 60, 100],
    ['Rows', 1, 'findings', 100, 100],
  ], 'one call per span, at least a batch, at most three at once');
  b.answerNext();
  await settle();
  assert.deepEqual(arrived, [['certificates', 60]]);
  assert.equal(lists.lists.certificates[399].id, 'certificates-399');
  assert.deepEqual(b.calls[3], ['Rows', 1, 'findings', 300, 100], 'the freed call asks for what is still wanted');
  fetcher.pump();
  assert.equal(b.calls.length, 4, 'nothing is asked twice');

  // A new View: the answers still on their way are for the one before.
  current = 2;
  const next = viewLists(pageForm(2, 10_000, 60));
  fetcher.use(next);
  while (b.pending.length > 0) b.answerNext();
  await settle();
  assert.equal(lists.lists.chains[100], undefined, 'a null answer stores nothing');
  assert.equal(next.lists.chains[100], undefined, 'nor in the new lists');
  assert.deepEqual(arrived, [['certificates', 60]]);

  // The rows of a place, before a View is drawn: every span at once, in
  // calls of at most ROWS_LIMIT rows.
  const at = b.calls.length;
  const fetched = fetcher.fetch(next, [['findings', 0, 1200], ['chains', 5000, 5030]]);
  assert.deepEqual(b.calls.slice(at), [
    ['Rows', 2, 'findings', 60, ROWS_LIMIT],
    ['Rows', 2, 'findings', 560, ROWS_LIMIT],
    ['Rows', 2, 'findings', 1060, 140],
    ['Rows', 2, 'chains', 5000, 30],
  ]);
  while (b.pending.length > 0) b.answerNext();
  await fetched;
  assert.ok(complete(next.lists.findings.slice(0, 1200)));
  assert.equal(next.lists.chains[5029].id, 'chains-5029');
});

test('rows wanted just above known ones are asked with the absent rows above them (scrolling up)', () => {
  const b = backend(() => 1);
  const lists = viewLists(pageForm(1, 10_000, 60));
  // rows 5000..5999 known, the view moved up to 4990..5010
  for (let i = 5000; i < 6000; i++) lists.lists.findings[i] = { id: `findings-${i}` };
  const fetcher = createFetcher(b.call, { wanted: () => [['findings', 4990, 5010]], arrived: () => {}, batch: 100 });
  fetcher.use(lists);
  fetcher.pump();
  assert.deepEqual(b.calls, [['Rows', 1, 'findings', 4900, 100]]);
});

test('a refused or dropped call is not asked again by itself', async () => {
  const b = backend(() => 1);
  const fetcher = createFetcher(b.call, { wanted: () => [['chains', 60, 80]], arrived: () => {}, inFlight: 1 });
  fetcher.use(viewLists(pageForm(1, 500, 60)));
  fetcher.pump();
  assert.equal(b.calls.length, 1);
  b.fail();
  await settle();
  assert.equal(b.calls.length, 1, 'no call in a loop after a refusal');
  fetcher.pump();
  assert.equal(b.calls.length, 2, 'the next scroll asks again');
});

test('a certificate is found by id for the generation drawn; a stale answer finds nothing', async () => {
  let current = 3;
  const b = backend(() => current);
  const fetcher = createFetcher(b.call, { wanted: () => [], arrived: () => {} });
  const lists = viewLists(pageForm(3, 1000, 60));
  const found = fetcher.certificate(lists, 'c77');
  b.answerNext();
  assert.deepEqual(await found, { index: 77, certificate: { id: 'c77' } });
  assert.deepEqual(lists.lists.certificates[77], { id: 'c77' }, 'stored in its place');
  current = 4;
  const stale = fetcher.certificate(lists, 'c77');
  b.answerNext();
  assert.equal(await stale, null);
  assert.deepEqual(b.calls.map((c) => c.slice(0, 2)), [['Certificate', 3], ['Certificate', 3]]);
});

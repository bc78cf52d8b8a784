// The three long lists of a View, in either form of the answer (frontend/BRIDGE.md):
//  - the full form: every row is in the answer;
//  - the page form (an answer with "page"): each list has page.N rows of
//    which the answer holds the first; the others are fetched by `Rows` as
//    they come near the view, for the generation of the answer, and
//    answers of another generation are dropped.
import { list } from './text.js';

export const LIST_NAMES = ['findings', 'chains', 'certificates'];

// The most rows one Rows call may ask for.
export const ROWS_LIMIT = 500;

// The lists of `view`: for each name an array of its rows, with holes where a
// row of the page form is not known yet. `paged` tells the form; `generation`
// and `keyOwners` come from the page form (null and [] in the full form).
export function viewLists(view) {
  const analysis = (view && view.analysis) || {};
  const info = view && view.page && typeof view.page === 'object' ? view.page : null;
  const lists = {};
  for (const name of LIST_NAMES) {
    const given = list(analysis[name]);
    if (!info) {
      lists[name] = given;
      continue;
    }
    const total = Number.isInteger(info[name]) && info[name] >= given.length ? info[name] : given.length;
    const rows = new Array(total);
    for (let i = 0; i < given.length; i++) rows[i] = given[i];
    lists[name] = rows;
  }
  return {
    paged: info !== null,
    generation: info ? info.generation : null,
    keyOwners: info ? list(info.keyOwners) : [],
    lists,
  };
}

// True when every row of `rows` is known.
export function complete(rows) {
  for (let i = 0; i < rows.length; i++) if (rows[i] === undefined) return false;
  return true;
}

// Spans [start, end) of the absent rows of `rows` within [first, last).
export function absentSpans(rows, first, last) {
  const spans = [];
  for (let i = Math.max(0, first); i < Math.min(last, rows.length); i++) {
    if (rows[i] !== undefined) continue;
    const lastSpan = spans[spans.length - 1];
    if (lastSpan && lastSpan[1] === i) lastSpan[1] = i + 1;
    else spans.push([i, i + 1]);
  }
  return spans;
}

// Fetches absent rows of the current lists through `call` (the bridge's
// call). At most `inFlight` calls run at once; each asks for one span of at
// least `batch` rows (never more than ROWS_LIMIT), so that slow scrolling
// costs few calls. `wanted()` answers, when a call may start, the spans the
// page needs now as [name, start, end]; `arrived(name, start, rows)` is told
// when rows of the current generation came in.
export function createFetcher(call, { wanted, arrived, batch = 100, inFlight = 3 }) {
  let store = null; // the viewLists of the generation drawn
  let running = 0;
  const asked = new Map(); // name -> spans [start, end) in flight for `store`

  // Stores the rows of a Rows answer when it belongs to `into`; answers
  // whether it did.
  function take(into, answer) {
    if (!answer || answer.generation !== into.generation || !Array.isArray(answer.rows)) return false;
    const rows = into.lists[answer.list];
    if (!rows || !Number.isInteger(answer.start) || answer.start < 0) return false;
    answer.rows.forEach((row, i) => {
      const at = answer.start + i;
      if (at < rows.length && rows[at] === undefined && row !== undefined && row !== null) rows[at] = row;
    });
    return true;
  }

  function inFlightCovers(name, index) {
    return (asked.get(name) || []).some(([s, e]) => index >= s && index < e);
  }

  // The next span to ask for: the first wanted row not asked for yet and
  // the absent rows after it, at least `batch` rows where there are as many
  // (on past the wanted ones, or before them when the rows after are known:
  // scrolling up), ending at a known or asked row.
  function nextSpan() {
    const free = (name, rows, i) => i >= 0 && i < rows.length && rows[i] === undefined && !inFlightCovers(name, i);
    for (const [name, start, end] of wanted()) {
      const rows = store.lists[name];
      for (let i = start; i < end; i++) {
        if (!free(name, rows, i)) continue;
        let stop = i + 1;
        const limit = Math.min(rows.length, i + Math.max(batch, end - i), i + ROWS_LIMIT);
        while (stop < limit && free(name, rows, stop)) stop++;
        let from = i;
        while (stop - from < batch && free(name, rows, from - 1)) from--;
        return [name, from, stop];
      }
    }
    return null;
  }

  function pump() {
    while (store && store.paged && running < inFlight) {
      const span = nextSpan();
      if (!span) return;
      const [name, start, end] = span;
      const own = store;
      const entry = [start, end];
      asked.set(name, [...(asked.get(name) || []), entry]);
      running++;
      call('Rows', own.generation, name, start, end - start)
        .then(
          (answer) => (own === store && take(own, answer) ? answer : null),
          () => null,
        )
        .then((answer) => {
          running--;
          if (own === store) asked.set(name, (asked.get(name) || []).filter((s) => s !== entry));
          // A failed or dropped answer asks nothing again by itself (the
          // next scroll does), so a backend that refuses is not called in a loop.
          if (answer) {
            arrived(name, answer.start, answer.rows);
            pump();
          }
        });
    }
  }

  return {
    // The lists being drawn now; calls of an earlier one are dropped.
    use(next) {
      store = next;
      asked.clear();
    },

    // Asks for the wanted rows that are absent, as far as calls are free.
    pump,

    // Fetches the absent rows of `spans` ([name, start, end]) of `lists`
    // (a generation not drawn yet) at once, one call per span of at most
    // ROWS_LIMIT rows; resolves when all answered (failed or dropped
    // answers leave their rows absent).
    async fetch(lists, spans) {
      const calls = [];
      for (const [name, first, last] of spans) {
        for (const [s, e] of absentSpans(lists.lists[name], first, last)) {
          for (let at = s; at < e; at += ROWS_LIMIT) {
            const count = Math.min(ROWS_LIMIT, e - at);
            calls.push(call('Rows', lists.generation, name, at, count).then((a) => take(lists, a), () => false));
          }
        }
      }
      await Promise.all(calls);
    },

    // The entry and position of the certificate `id` in `lists`, fetched by
    // `Certificate`; null when it is not there or the answer is of another
    // generation. The entry is stored in its place.
    async certificate(lists, id) {
      let answer;
      try {
        answer = await call('Certificate', lists.generation, id);
      } catch {
        return null;
      }
      if (!answer || answer.generation !== lists.generation || answer.stale) return null;
      const rows = lists.lists.certificates;
      const { index, certificate } = answer;
      if (!Number.isInteger(index) || index < 0 || index >= rows.length || !certificate) return null;
      if (rows[index] === undefined) rows[index] = certificate;
      return { index, certificate: rows[index] };
    },
  };
}

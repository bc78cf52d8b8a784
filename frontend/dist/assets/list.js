// Windowed lists: of a long list only the rows near the viewport exist in the
// document. The rows above and below the drawn ones are stood in for by the
// list's padding, sized from the heights the rows had when they were drawn
// (or an estimate for rows never drawn), so the scroll bar and the position
// of every row are those of the whole list. A list may also know only some of
// its rows (an array with holes, the page form of the answer): an absent row
// near the view is drawn as a placeholder of its estimated height until the
// row arrives and the list is placed again.
import { fragment, itemsHtml, setMarkup } from './markup.js';

// Lists of at most this many rows are drawn whole: cheaper than measuring, and
// every row stays in the document.
export const WHOLE_LIMIT = 200;

// The most a list stands in for its undrawn rows, in pixels. Engines cap
// the scrolled extent of a page (WebKit and Chromium at 2^25 px, about
// 100,000 rows of the three lists together); beyond this the undrawn rows
// are stood in for at a fraction of their height, so every row stays
// reachable. Drawn rows keep their own height, so scrolling near them moves
// them one to one.
export const LIST_CAP = 8_000_000;

// Row heights with prefix sums in O(log n) (a Fenwick tree), for lists of
// hundreds of thousands of rows.
export class Heights {
  constructor(values) {
    this.n = values.length;
    this.values = Float64Array.from(values);
    this.tree = new Float64Array(this.n + 1);
    for (let i = 1; i <= this.n; i++) {
      this.tree[i] += this.values[i - 1];
      const j = i + (i & -i);
      if (j <= this.n) this.tree[j] += this.tree[i];
    }
  }

  get(i) {
    return this.values[i];
  }

  set(i, value) {
    const delta = value - this.values[i];
    if (delta === 0) return;
    this.values[i] = value;
    for (let j = i + 1; j <= this.n; j += j & -j) this.tree[j] += delta;
  }

  // The sum of the heights of rows [0, i).
  prefix(i) {
    let sum = 0;
    for (let j = Math.min(i, this.n); j > 0; j -= j & -j) sum += this.tree[j];
    return sum;
  }

  total() {
    return this.prefix(this.n);
  }

  // The row that holds the offset (0 for offsets before the list, n - 1 for
  // offsets after it); n = 0 gives 0.
  indexAt(offset) {
    if (this.n === 0 || offset <= 0) return 0;
    let i = 0;
    let rest = offset;
    for (let step = 1 << Math.floor(Math.log2(this.n)); step > 0; step >>= 1) {
      const j = i + step;
      if (j <= this.n && this.tree[j] <= rest) {
        i = j;
        rest -= this.tree[j];
      }
    }
    return Math.min(i, this.n - 1);
  }
}

// The rows [first, last) to draw for the visible span [top, bottom) of a list
// (in the list's own coordinates), with `overscan` pixels more on both sides.
export function rowRange(heights, top, bottom, overscan) {
  if (heights.n === 0 || bottom + overscan <= 0 || top - overscan >= heights.total()) {
    return { first: 0, last: 0 };
  }
  const first = heights.indexAt(top - overscan);
  const last = Math.min(heights.n, heights.indexAt(bottom + overscan) + 1);
  return { first, last };
}

// One windowed list drawn into `container`.
//   build(item, index)  the Markup of one row (one element)
//   keyOf(item, index)  a key that names the row across Views, so that its
//                       measured height is kept when the list is drawn again
//   estimate            the height of a row never drawn, in pixels
//   onRow(element, item, index)  called for every row element made
//   cap                 LIST_CAP unless given
export function createWindowedList(doc, container, { build, keyOf, estimate, onRow, cap = LIST_CAP }) {
  let items = [];
  let heights = new Heights([]);
  let whole = true;
  let gap = 0;
  let scale = 1; // the height an undrawn pixel of rows takes in the page
  let first = 0;
  let last = 0;
  const rows = new Map(); // index -> element
  const known = new Map(); // key -> measured height
  let indexOf = new Map(); // key -> index, while windowed
  let observer = null;
  let onResize = null;

  // The element of row `index`: the row itself, or a placeholder of the
  // row's height while the row is absent.
  function rowElement(index) {
    if (items[index] === undefined) {
      const element = doc.createElement('div');
      element.className = 'row-placeholder';
      element.setAttribute('aria-hidden', 'true');
      element.style.height = `${Math.max(0, Math.round(heights.get(index) - gap))}px`;
      return element;
    }
    const element = fragment(doc, build(items[index], index)).firstElementChild;
    if (onRow) onRow(element, items[index], index);
    if (observer) observer.observe(element);
    return element;
  }

  const isPlaceholder = (element) => element.classList.contains('row-placeholder');

  // Replaces the drawn placeholders whose rows are there now. Answers true
  // when any was replaced.
  function refill() {
    let replaced = false;
    for (const [index, element] of rows) {
      if (items[index] === undefined || !isPlaceholder(element)) continue;
      const row = rowElement(index);
      element.replaceWith(row);
      rows.set(index, row);
      replaced = true;
    }
    return replaced;
  }

  function average() {
    let sum = 0;
    for (const h of known.values()) sum += h;
    // Whole pixels, so that rows below undrawn ones start on a pixel.
    return known.size > 0 ? Math.round(sum / known.size) : estimate;
  }

  return {
    container,
    get whole() {
      return whole;
    },
    get length() {
      return items.length;
    },

    // Calls `fn` when a drawn row changes its size (an entry opened, the
    // window resized).
    observeResize(fn) {
      onResize = fn;
      if (typeof ResizeObserver === 'function') observer = new ResizeObserver(() => onResize && onResize());
    },

    // Replaces the list; nothing of the earlier rows stays but their heights.
    // An array with holes is a list of which only some rows are known; it is
    // never drawn whole.
    setItems(list, allWhole = list.length <= WHOLE_LIMIT) {
      items = list;
      rows.clear();
      if (observer) observer.disconnect();
      container.style.paddingTop = '';
      container.style.paddingBottom = '';
      container.classList.remove('clipped-top', 'clipped-bottom');
      whole = allWhole;
      first = 0;
      last = 0;
      if (whole) {
        setMarkup(container, itemsHtml(items, build));
        if (onRow) Array.from(container.children).forEach((el, i) => onRow(el, items[i], i));
        last = items.length;
        heights = new Heights([]);
        return;
      }
      const fallback = average();
      const values = new Float64Array(items.length);
      indexOf = new Map();
      for (let i = 0; i < items.length; i++) {
        if (items[i] === undefined) {
          values[i] = fallback;
          continue;
        }
        const key = keyOf(items[i], i);
        indexOf.set(key, i);
        const h = known.get(key);
        values[i] = h === undefined ? fallback : h;
      }
      heights = new Heights(values);
      scale = Math.min(1, cap / Math.max(1, heights.total()));
      container.textContent = '';
      gap = Number.parseFloat(getComputedStyle(container).rowGap) || 0;
      container.style.paddingBottom = `${Math.max(0, scale * heights.total() - gap)}px`;
    },

    // The key of row `index` (undefined while the row is absent), and the
    // row of a key (-1 when none has it).
    keyAt(index) {
      return items[index] === undefined ? undefined : keyOf(items[index], index);
    },
    indexOfKey(key) {
      if (whole) return items.findIndex((item, i) => keyOf(item, i) === key);
      const i = indexOf.get(key);
      return i === undefined ? -1 : i;
    },

    // The offset of row `index` from the top of the list, in the page.
    offsetOf(index) {
      if (whole) {
        const el = container.children[index];
        return el ? el.offsetTop - container.offsetTop : 0;
      }
      const at = heights.prefix(index);
      if (first === last) return scale * at;
      const top = scale * heights.prefix(first);
      if (index < first) return scale * at;
      if (index <= last) return top + at - heights.prefix(first);
      return top + heights.prefix(last) - heights.prefix(first) + scale * (at - heights.prefix(last));
    },

    // The offset within the rows (their own heights) that shows at offset
    // `y` of the list in the page: drawn rows one to one, the others scaled.
    rowOffset(y) {
      if (whole || first === last) return y / scale;
      const top = scale * heights.prefix(first);
      const block = heights.prefix(last) - heights.prefix(first);
      if (y < top) return y / scale;
      if (y <= top + block) return heights.prefix(first) + (y - top);
      return heights.prefix(last) + (y - top - block) / scale;
    },

    // The element of row `index` when it is drawn.
    element(index) {
      if (whole) return container.children[index] || null;
      return rows.get(index) || null;
    },

    // Draws the rows for the visible span [top, bottom) of the list and
    // measures them. Answers true when anything changed.
    place(top, bottom, overscan) {
      if (whole) return false;
      const range = this.range(top, bottom, overscan);
      if (range.first === first && range.last === last) {
        const replaced = refill();
        return this.measure() || replaced;
      }
      // Rows that stay keep their elements (an open entry stays open).
      for (const [index, element] of rows) {
        if (index < range.first || index >= range.last) {
          if (observer) observer.unobserve(element);
          element.remove();
          rows.delete(index);
        }
      }
      refill();
      let next = null;
      for (let index = range.last - 1; index >= range.first; index--) {
        let element = rows.get(index);
        if (!element) {
          element = rowElement(index);
          rows.set(index, element);
          container.insertBefore(element, next);
        }
        next = element;
      }
      first = range.first;
      last = range.last;
      this.measure();
      return true;
    },

    // Takes the heights of the drawn rows and sets the padding that stands in
    // for the others. Answers true when a height changed.
    measure() {
      if (whole) return false;
      let changed = false;
      for (const [index, element] of rows) {
        const h = element.offsetHeight + gap;
        if (h !== heights.get(index)) {
          heights.set(index, h);
          changed = true;
        }
        // A placeholder's height is an estimate, kept for no row.
        if (!isPlaceholder(element)) known.set(keyOf(items[index], index), h);
      }
      if (first === last) {
        container.style.paddingTop = '';
        container.style.paddingBottom = `${Math.max(0, scale * heights.total() - gap)}px`;
      } else {
        // Row i starts at prefix(i): each row before it counts its gap.
        container.style.paddingTop = `${scale * heights.prefix(first)}px`;
        container.style.paddingBottom = `${scale * (heights.total() - heights.prefix(last))}px`;
      }
      container.classList.toggle('clipped-top', first > 0);
      container.classList.toggle('clipped-bottom', last < items.length);
      return changed;
    },

    // The rows drawn now, as [first, last).
    drawn() {
      return whole ? { first: 0, last: items.length } : { first, last };
    },

    // The rows [first, last) that `place` draws for the visible span [top,
    // bottom) of the list (in the page) with `overscan` pixels more on both
    // sides; for a list drawn whole, the rows that meet that span.
    range(top, bottom, overscan) {
      if (!whole) return rowRange(heights, this.rowOffset(top), this.rowOffset(bottom), overscan);
      const children = Array.from(container.children);
      const base = container.offsetTop;
      let from = -1;
      let to = 0;
      children.forEach((el, i) => {
        const y = el.offsetTop - base;
        if (y + el.offsetHeight > top - overscan && y < bottom + overscan) {
          if (from < 0) from = i;
          to = i + 1;
        }
      });
      return from < 0 ? { first: 0, last: 0 } : { first: from, last: to };
    },
  };
}

// The page: draws the workspace View that the backend answers and runs the
// user's actions. It holds no certificate logic of its own and keeps nothing
// but the last View (in the page form of the answer, with the rows fetched
// for it since; rows.js).
import { createBridge } from './bridge.js';
import { WHOLE_LIMIT, createWindowedList } from './list.js';
import { LIST_NAMES, complete, createFetcher, viewLists } from './rows.js';
import {
  certEntryHtml,
  certTableHtml,
  chainHtml,
  chainsHtml,
  convertSubtitleHtml,
  filesHtml,
  findingHtml,
  findingsHtml,
  fragment,
  keysHtml,
  limitationsHtml,
  setMarkup,
  skeletonHtml,
  targetsHtml,
  verdictHtml,
} from './markup.js';
import {
  READY,
  chainHasKey,
  copySavedText,
  errorText,
  list,
  needsNewPassword,
  passwordProblem,
  plural,
  rejectedNotice,
  reportSavedText,
  sortFiles,
  targetFields,
  visibleName,
} from './text.js';

const FLASH_MS = 1200;
const COPIED_MS = 1200;
// Estimated heights of rows never drawn, in pixels (with the list's gap).
const FINDING_HEIGHT = 72;
const CHAIN_HEIGHT = 160;
const CERT_HEIGHT = 70;

// A command that failed but answered the View it left (the page form's
// "error"): the message, and the View, drawn already.
class ViewFailure extends Error {
  constructor(message, view) {
    super(message);
    this.view = view;
  }
}

export function startPage(win, doc) {
  const bridge = createBridge(win);
  const callBackend = (method, ...args) => bridge.call(method, ...args);
  // lists: the rows of the View drawn (rows.js); received: the generation of
  // the latest page-form answer, drawn or on its way; views: Views drawn.
  const page = { view: null, busy: false, convertLeaf: '', lists: viewLists(null), received: null, views: 0 };
  const timers = new WeakMap();
  // The certificates of the last View by id (their detail tables are drawn
  // when an entry opens) and the ids of the entries opened since.
  const certs = { byId: new Map(), index: new Map(), open: new Set() };

  setMarkup(doc.getElementById('app'), skeletonHtml());
  const $ = (id) => doc.getElementById(id);
  const dialog = $('convert-dialog');
  const pfxPassword = $('pfx-password');
  const pfxConfirm = $('pfx-confirm');
  const convertError = $('convert-error');

  function showNotice(text, kind) {
    const notice = $('notice');
    notice.textContent = text;
    notice.className = kind ? `notice ${kind}` : 'notice';
    notice.hidden = text === '';
  }

  function setStatus(text) {
    $('status').textContent = text;
  }

  async function runAction(label, body) {
    if (page.busy) return;
    page.busy = true;
    doc.body.classList.add('busy');
    setStatus(label);
    try {
      await body();
    } catch (failure) {
      showNotice(errorText(failure), 'error');
    } finally {
      page.busy = false;
      doc.body.classList.remove('busy');
      setStatus(READY);
    }
  }

  // Draws a View. A full View is drawn at once. A page-form one first gets
  // the rows of the place the reader is at, then is drawn, unless a newer
  // answer came meanwhile (an older one arriving late is dropped); the
  // answer is a Promise then.
  function applyView(view) {
    const next = viewLists(view);
    if (!next.paged) {
      showView(view, next);
      return undefined;
    }
    return applyPaged(view, next);
  }

  async function applyPaged(view, next) {
    const generation = next.generation;
    if (page.received !== null && generation < page.received) return;
    page.received = generation;
    await fetcher.fetch(next, rowsInView(next));
    if (page.received !== generation) return;
    showView(view, next);
  }

  function showView(view, next) {
    page.view = view;
    page.lists = next;
    fetcher.use(next);
    const rejected = list(view.rejected);
    if (rejected.length > 0) showNotice(visibleName(rejectedNotice(rejected)), 'error');
    render();
    // How many Views were drawn, for whoever waits for a drawing (the window's tests).
    page.views++;
    scroller.dataset.views = String(page.views);
  }

  // Calls a View-answering method and draws its View. An answer that comes
  // with an error (the page form: the command failed but the state changed)
  // is drawn, then rejected with that error as the call would have been.
  async function viewCall(method, ...args) {
    const answer = await callBackend(method, ...args);
    await applyView(answer);
    if (typeof answer.error === 'string') throw new ViewFailure(answer.error, answer);
    return answer;
  }

  function addCertificate(cert, index) {
    if (!cert || typeof cert !== 'object') return;
    certs.byId.set(`cert-${cert.id}`, cert);
    certs.index.set(`cert-${cert.id}`, index);
  }

  // Adds the detail table to a certificate entry that does not have it yet.
  function fillCertificate(entry) {
    const cert = certs.byId.get(entry.id);
    if (!cert || entry.querySelector(':scope > table')) return;
    entry.append(fragment(doc, certTableHtml(cert)));
  }

  // The three long lists, each drawn as a window over the scrolled area.
  const scroller = $('main');
  const lists = {
    findings: createWindowedList(doc, $('findings'), {
      build: findingHtml,
      keyOf: (f) => `${f.severity} ${f.code} ${f.certificateId || ''} ${f.title}`,
      estimate: FINDING_HEIGHT,
    }),
    chains: createWindowedList(doc, $('chains'), {
      build: chainHtml,
      keyOf: (c) => c.leafId,
      estimate: CHAIN_HEIGHT,
    }),
    certificates: createWindowedList(doc, $('certificates'), {
      build: certEntryHtml,
      keyOf: (c) => c.id,
      estimate: CERT_HEIGHT,
      onRow(element) {
        if (!certs.open.has(element.id)) return;
        fillCertificate(element);
        element.open = true;
      },
    }),
  };
  let placing = false;
  // Rows of the page form that come near the view are fetched.
  const fetcher = createFetcher(callBackend, {
    wanted: () =>
      LIST_NAMES.filter((name) => !lists[name].whole).map((name) => {
        const { first, last } = lists[name].drawn();
        return [name, first, last];
      }),
    arrived(name, start, rows) {
      if (name === 'certificates') rows.forEach((cert, i) => addCertificate(cert, start + i));
      schedulePlace();
    },
  });

  // The rows of the lists of a new View `next` to have before it is drawn:
  // those at the place the reader is at (by index), and the whole of a list
  // short enough to be drawn whole.
  function rowsInView(next) {
    const spans = [];
    const shown = page.view && !$('loaded').hidden;
    const view = scroller.getBoundingClientRect();
    const height = scroller.clientHeight;
    for (const name of LIST_NAMES) {
      const total = next.lists[name].length;
      if (total <= WHOLE_LIMIT) {
        spans.push([name, 0, total]);
      } else if (shown) {
        const top = view.top - lists[name].container.getBoundingClientRect().top;
        const { first, last } = lists[name].range(top, top + height, height);
        if (first < last) spans.push([name, first, Math.min(last, total)]);
      }
    }
    return spans;
  }

  // The first drawn row that shows in the scrolled area, and where it shows.
  // In the page form, rows above it may still arrive and change their
  // height: the first row that starts in the view is taken when there is
  // one, so that what the reader looks at stays.
  function anchorRow(view) {
    let partial = null;
    for (const name of ['findings', 'chains', 'certificates']) {
      const list = lists[name];
      if (list.whole) continue;
      const { first, last } = list.drawn();
      for (let i = first; i < last; i++) {
        const element = list.element(i);
        const top = element ? element.getBoundingClientRect().top : 0;
        if (element && top + element.offsetHeight > view.top) {
          const anchor = { element, top, name, key: list.keyAt(i), index: i };
          if (!page.lists.paged || top >= view.top) return anchor;
          if (!partial) partial = anchor;
          if (top >= view.bottom) return partial;
        }
      }
    }
    return partial;
  }

  // After a new View: the row of the same key is brought to where the
  // anchor row was, so that a redraw keeps the place.
  function restoreAnchor(anchor) {
    if (!anchor) return;
    const list = lists[anchor.name];
    // The page form keeps the place by index: rows not fetched have no key.
    let index = page.lists.paged ? anchor.index : list.indexOfKey(anchor.key);
    if (page.lists.paged && index >= list.length) index = -1;
    if (index < 0) return;
    const at = list.container.getBoundingClientRect().top + list.offsetOf(index);
    const delta = at - anchor.top;
    if (Math.abs(delta) >= 0.5) scroller.scrollBy({ top: delta, behavior: 'instant' });
  }

  // Draws the rows of each list that are near the visible part of the page.
  // Rows drawn for the first time may differ from their estimated height; the
  // scroll position then moves by the difference above the first visible row,
  // so what the user sees stays where it is.
  function placeLists() {
    if (!page.view || $('loaded').hidden) return;
    for (let round = 0; round < 4; round++) {
      const view = scroller.getBoundingClientRect();
      const anchor = anchorRow(view);
      const height = scroller.clientHeight;
      // Every position is read before any list changes, so that one layout
      // serves all three; a list whose height changed asks for another round.
      const spans = ['findings', 'chains', 'certificates']
        .map((name) => lists[name])
        .filter((list) => !list.whole)
        .map((list) => [list, view.top - list.container.getBoundingClientRect().top]);
      let changed = false;
      for (const [list, top] of spans) {
        if (list.place(top, top + height, height)) changed = true;
      }
      // A placeholder that its row replaced is followed by the row.
      const element = anchor && (anchor.element.isConnected ? anchor.element : lists[anchor.name].element(anchor.index));
      if (element && element.isConnected) {
        const delta = element.getBoundingClientRect().top - anchor.top;
        if (Math.abs(delta) >= 0.5) scroller.scrollBy({ top: delta, behavior: 'instant' });
      }
      if (!changed) break;
    }
    fetcher.pump();
  }

  function schedulePlace() {
    if (placing) return;
    placing = true;
    const run = () => {
      placing = false;
      placeLists();
    };
    // The next frame, or a timer where no frames are drawn (a hidden page).
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      run();
    };
    if (typeof win.requestAnimationFrame === 'function') win.requestAnimationFrame(once);
    win.setTimeout(once, 50);
  }

  for (const list of Object.values(lists)) list.observeResize(schedulePlace);
  scroller.addEventListener('scroll', schedulePlace, { passive: true });
  // A taller window shows more rows.
  win.addEventListener('resize', schedulePlace);

  function render() {
    const view = page.view;
    if (!view) return;
    const anchor = $('loaded').hidden ? null : anchorRow(scroller.getBoundingClientRect());
    const files = list(view.files);
    const loaded = files.length > 0;
    $('empty').hidden = loaded;
    $('loaded').hidden = !loaded;
    $('clear').hidden = !loaded;
    if (!loaded) return;
    const analysis = view.analysis || {};

    const soon = $('soon');
    const wanted = String(view.expiringSoonDays);
    const option = Array.from(soon.options).findIndex((o) => o.value === wanted);
    soon.selectedIndex = option;

    $('file-count').textContent = plural(files.length, 'file');
    setMarkup($('files'), filesHtml(sortFiles(files)));

    const active = doc.activeElement;
    if (!active || active === doc.body || active === doc.documentElement) {
      const field = doc.querySelector('form.unlock input');
      if (field) field.focus();
    }

    setMarkup($('limitations'), limitationsHtml(analysis.limitations));

    const { paged, lists: rowsOf } = page.lists;
    // A list of the page form is drawn whole only when all its rows are there.
    const whole = (rows) => rows.length <= WHOLE_LIMIT && (!paged || complete(rows));
    const verdict = $('verdict');
    verdict.className = `verdict ${analysis.verdict === undefined ? '' : analysis.verdict}`.trim();
    setMarkup(verdict, verdictHtml(analysis, rowsOf.certificates.length));

    const findings = rowsOf.findings;
    $('finding-count').textContent = plural(findings.length, 'finding');
    if (findings.length === 0) {
      lists.findings.setItems([], false);
      setMarkup($('findings'), findingsHtml([]));
    } else lists.findings.setItems(findings, whole(findings));

    const chains = rowsOf.chains;
    if (chains.length === 0) {
      lists.chains.setItems([], false);
      setMarkup($('chains'), chainsHtml([]));
    } else lists.chains.setItems(chains, whole(chains));

    const certificates = rowsOf.certificates;
    $('cert-count').textContent = plural(certificates.length, 'certificate');
    certs.byId = new Map();
    certs.index = new Map();
    certificates.forEach((cert, i) => {
      certs.byId.set(`cert-${cert.id}`, cert);
      certs.index.set(`cert-${cert.id}`, i);
    });
    certs.open = new Set();
    lists.certificates.setItems(certificates, whole(certificates));

    const keys = list(analysis.keys);
    $('keys-panel').hidden = keys.length === 0;
    setMarkup($('keys'), keysHtml(keys, paged ? keyOwners(keys) : certificates));
    restoreAnchor(anchor);
    placeLists();
  }

  // The certificates that the keys belong to, in the page form: named by
  // page.keyOwners, else found among the rows there.
  function keyOwners(keys) {
    const named = new Map(page.lists.keyOwners.map((o) => [o.certificateId, o]));
    const owners = [];
    for (const key of keys) {
      const id = key.certificateId;
      if (!id) continue;
      const owner = named.get(id);
      if (owner) owners.push({ id, subjectName: owner.subjectName });
      else if (certs.byId.has(`cert-${id}`)) owners.push(certs.byId.get(`cert-${id}`));
    }
    return owners;
  }

  // Fetches the certificate `id` of the drawn page-form View when it is not
  // there, then runs `then()`; nothing when it is not in the View.
  function withCertificate(id, then) {
    const own = page.lists;
    if (!own.paged) return;
    fetcher.certificate(own, id).then((found) => {
      if (!found || own !== page.lists) return;
      addCertificate(found.certificate, found.index);
      if (certs.index.has(`cert-${id}`)) then();
    });
  }

  // --- convert dialog

  function chosenTarget() {
    const checked = $('targets').querySelector('input[name="target"]:checked');
    return checked ? checked.value : 'pem-chain';
  }

  function updateFields() {
    const fields = targetFields(chosenTarget());
    $('pfx-fields').hidden = !fields.pfx;
    $('pfx-help').hidden = fields.compat;
    $('pfx-compat-help').hidden = !fields.compat;
    $('key-warning').hidden = !fields.caution;
    convertError.textContent = '';
  }

  function clearPasswords() {
    pfxPassword.value = '';
    pfxConfirm.value = '';
  }

  function openConvert(leaf) {
    if (!page.view) return;
    let cert;
    let chain;
    if (page.lists.paged) {
      cert = certs.byId.get(`cert-${leaf}`);
      chain = page.lists.lists.chains.find((c) => c !== undefined && c.leafId === leaf);
      if (chain && !cert) {
        withCertificate(leaf, () => openConvert(leaf));
        return;
      }
    } else {
      const analysis = page.view.analysis || {};
      cert = list(analysis.certificates).find((c) => c.id === leaf);
      chain = list(analysis.chains).find((c) => c.leafId === leaf);
    }
    if (!cert || !chain) return;
    page.convertLeaf = leaf;
    setMarkup($('convert-subject'), convertSubtitleHtml(cert, chain));
    setMarkup($('targets'), targetsHtml(chainHasKey(chain)));
    clearPasswords();
    convertError.textContent = '';
    updateFields();
    if (!dialog.open) dialog.showModal();
  }

  function saveCopy() {
    const target = chosenTarget();
    let password = '';
    if (needsNewPassword(target)) {
      const problem = passwordProblem(pfxPassword.value, pfxConfirm.value);
      if (problem) {
        convertError.textContent = problem;
        return;
      }
      password = pfxPassword.value;
    }
    runAction('Converting…', async () => {
      try {
        const result = await callBackend('Convert', page.convertLeaf, target, password);
        if (!result.cancelled) {
          dialog.close();
          showNotice(copySavedText(result.filename), 'ok');
        }
      } catch (failure) {
        convertError.textContent = errorText(failure);
      } finally {
        clearPasswords();
      }
    });
  }

  // --- other actions

  function openFiles() {
    runAction('Opening…', async () => {
      showNotice('');
      await viewCall('OpenFiles');
    });
  }

  function exportReport(format) {
    runAction('Saving report…', async () => {
      const result = await callBackend('ExportReport', format);
      if (result.cancelled) return;
      showNotice(reportSavedText(result.filename), 'ok');
    });
  }

  // The row of the file with `id` in the file list, or null.
  function fileRow(id) {
    const button = Array.from($('files').querySelectorAll('button.remove')).find((b) => b.dataset.id === id);
    return button ? button.closest('li.file') : null;
  }

  // After a file left the list: the focus goes to the row that took its
  // place, else to "Add files…", else (no file left) to "Open files…".
  function focusAfterRemoval(position) {
    const rows = $('files').children;
    if ($('loaded').hidden) $('open').focus();
    else if (position >= 0 && position < rows.length) rows[position].focus();
    else $('add').focus();
  }

  function unlockField(id) {
    const form = Array.from(doc.querySelectorAll('form.unlock')).find((f) => f.dataset.id === id);
    return form ? form.querySelector('input') : null;
  }

  function unlock(form) {
    const id = form.dataset.id;
    const field = form.querySelector('input');
    const password = field ? field.value : '';
    if (field) field.value = '';
    runAction('Opening PFX…', async () => {
      showNotice('');
      try {
        await viewCall('Unlock', id, password);
        const row = fileRow(id);
        if (row) row.focus();
      } catch (failure) {
        // A failure that came with its View is drawn already; a bare one
        // asks for the state it left.
        let view;
        if (failure instanceof ViewFailure) view = failure.view;
        else {
          view = await callBackend('State');
          await applyView(view);
        }
        const file = list(view.files).find((f) => f.id === id);
        if (!(file && file.error)) showNotice(errorText(failure), 'error');
        const again = unlockField(id);
        if (again) again.focus();
      }
    });
  }

  function reducedMotion() {
    return typeof win.matchMedia === 'function' &&
      win.matchMedia('(prefers-reduced-motion: reduce)').matches;
  }

  function later(element, ms, fn) {
    if (timers.has(element)) win.clearTimeout(timers.get(element));
    timers.set(
      element,
      win.setTimeout(() => {
        timers.delete(element);
        fn();
      }, ms),
    );
  }

  function showCertificate(id) {
    const key = `cert-${id}`;
    const index = certs.index.get(key);
    if (index === undefined) {
      withCertificate(id, () => showCertificate(id));
      return;
    }
    const certificates = lists.certificates;
    if (!certificates.element(index)) {
      // Far away: jump to half a view before the entry, so that the smooth
      // scroll below covers a short way over rows that are drawn.
      const base = scroller.scrollTop - scroller.getBoundingClientRect().top;
      const at = certificates.container.getBoundingClientRect().top + base + certificates.offsetOf(index);
      scroller.scrollTo({ top: Math.max(0, at - scroller.clientHeight / 2), behavior: 'instant' });
      placeLists();
    }
    const entry = certificates.element(index);
    if (!entry) return;
    fillCertificate(entry);
    entry.open = true;
    certs.open.add(key);
    placeLists();
    entry.scrollIntoView({ behavior: reducedMotion() ? 'auto' : 'smooth', block: 'start' });
    entry.classList.add('flash');
    later(entry, FLASH_MS, () => entry.classList.remove('flash'));
  }

  async function copyValue(button) {
    const value = button.dataset.copy === undefined ? '' : button.dataset.copy;
    try {
      await bridge.clipboardWrite(value);
    } catch {
      showNotice('Cannot copy to the clipboard.', 'error');
      return;
    }
    button.textContent = 'Copied';
    later(button, COPIED_MS, () => {
      button.textContent = 'Copy';
    });
  }

  function onClick(event) {
    const summary = event.target instanceof Element ? event.target.closest('details.cert > summary') : null;
    if (summary) fillCertificate(summary.parentElement);
    const button = event.target instanceof Element ? event.target.closest('button') : null;
    if (!button) return;
    if (button.classList.contains('remove')) {
      const id = button.dataset.id;
      runAction('Closing…', async () => {
        const position = Array.from($('files').children).indexOf(fileRow(id));
        await viewCall('RemoveFile', id);
        focusAfterRemoval(position);
      });
    } else if (button.classList.contains('convert')) {
      openConvert(button.dataset.leaf);
    } else if (button.classList.contains('copy')) {
      copyValue(button);
    } else if (button.dataset.cert !== undefined) {
      showCertificate(button.dataset.cert);
    }
  }

  function onDrop(paths) {
    if (!Array.isArray(paths)) return;
    const dropped = paths.filter((p) => typeof p === 'string');
    if (dropped.length === 0) return;
    runAction('Opening…', async () => {
      showNotice('');
      await viewCall('AddFiles', dropped);
    });
  }

  function refresh() {
    callBackend('State').then(applyView, (failure) => showNotice(errorText(failure), 'error'));
  }

  // --- start-up: handlers, drop subscription, first State

  $('targets').addEventListener('change', updateFields);
  $('convert-save').addEventListener('click', saveCopy);
  // Enter in a password field saves, as "Save copy…" does.
  for (const field of [pfxPassword, pfxConfirm]) {
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      saveCopy();
    });
  }
  dialog.addEventListener('close', clearPasswords);
  $('convert-cancel').addEventListener('click', () => {
    clearPasswords();
    dialog.close();
  });
  $('open').addEventListener('click', openFiles);
  $('open-empty').addEventListener('click', openFiles);
  $('add').addEventListener('click', openFiles);
  $('clear').addEventListener('click', () =>
    runAction('Closing…', async () => {
      showNotice('');
      await viewCall('Clear');
      $('open').focus();
    }),
  );
  $('soon').addEventListener('change', (event) => {
    const days = Number.parseInt(event.target.value, 10);
    runAction('Checking…', () => viewCall('SetExpiringSoonDays', days));
  });
  $('report-html').addEventListener('click', () => exportReport('html'));
  $('report-json').addEventListener('click', () => exportReport('json'));
  doc.addEventListener('submit', (event) => {
    const form = event.target;
    if (!(form instanceof Element) || !form.matches('form.unlock')) return;
    event.preventDefault();
    unlock(form);
  });
  doc.addEventListener('click', onClick);
  // An entry opened some other way than by its summary gets its table too.
  doc.addEventListener(
    'toggle',
    (event) => {
      const entry = event.target;
      if (!(entry instanceof Element) || !entry.matches('details.cert')) return;
      if (entry.open) {
        fillCertificate(entry);
        certs.open.add(entry.id);
      } else certs.open.delete(entry.id);
    },
    true,
  );
  // The shell takes dropped files itself; the web view must never open them.
  doc.addEventListener('dragover', (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  });
  doc.addEventListener('drop', (event) => event.preventDefault());

  if (bridge.shellPresent()) {
    win.olvantaDrop = (paths) => {
      onDrop(paths);
    };
    win.olvantaRefresh = () => {
      refresh();
    };
  }

  refresh();
}

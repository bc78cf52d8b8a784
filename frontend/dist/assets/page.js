// The page: draws the workspace View that the backend answers and runs the
// user's actions. It holds no certificate logic of its own and keeps nothing
// but the last View.
import { createBridge } from './bridge.js';
import { createWindowedList } from './list.js';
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

export function startPage(win, doc) {
  const bridge = createBridge(win);
  const callBackend = (method, ...args) => bridge.call(method, ...args);
  const page = { view: null, busy: false, convertLeaf: '' };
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

  function applyView(view) {
    page.view = view;
    const rejected = list(view.rejected);
    if (rejected.length > 0) showNotice(visibleName(rejectedNotice(rejected)), 'error');
    render();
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

  // The first drawn row that shows in the scrolled area, and where it shows.
  function anchorRow(view) {
    for (const name of ['findings', 'chains', 'certificates']) {
      const list = lists[name];
      if (list.whole) continue;
      const { first, last } = list.drawn();
      for (let i = first; i < last; i++) {
        const element = list.element(i);
        const top = element ? element.getBoundingClientRect().top : 0;
        if (element && top + element.offsetHeight > view.top) {
          return { element, top, name, key: list.keyAt(i) };
        }
      }
    }
    return null;
  }

  // After a new View: the row of the same key is brought to where the
  // anchor row was, so that a redraw keeps the place.
  function restoreAnchor(anchor) {
    if (!anchor) return;
    const list = lists[anchor.name];
    const index = list.indexOfKey(anchor.key);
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
      if (anchor && anchor.element.isConnected) {
        const delta = anchor.element.getBoundingClientRect().top - anchor.top;
        if (Math.abs(delta) >= 0.5) scroller.scrollBy({ top: delta, behavior: 'instant' });
      }
      if (!changed) break;
    }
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

    const verdict = $('verdict');
    verdict.className = `verdict ${analysis.verdict === undefined ? '' : analysis.verdict}`.trim();
    setMarkup(verdict, verdictHtml(analysis));

    const findings = list(analysis.findings);
    $('finding-count').textContent = plural(findings.length, 'finding');
    if (findings.length === 0) {
      lists.findings.setItems([], false);
      setMarkup($('findings'), findingsHtml(findings));
    } else lists.findings.setItems(findings);

    const chains = list(analysis.chains);
    if (chains.length === 0) {
      lists.chains.setItems([], false);
      setMarkup($('chains'), chainsHtml(chains));
    } else lists.chains.setItems(chains);

    const certificates = list(analysis.certificates);
    $('cert-count').textContent = plural(certificates.length, 'certificate');
    certs.byId = new Map();
    certs.index = new Map();
    certificates.forEach((cert, i) => {
      certs.byId.set(`cert-${cert.id}`, cert);
      certs.index.set(`cert-${cert.id}`, i);
    });
    certs.open = new Set();
    lists.certificates.setItems(certificates);

    const keys = list(analysis.keys);
    $('keys-panel').hidden = keys.length === 0;
    setMarkup($('keys'), keysHtml(keys, certificates));
    restoreAnchor(anchor);
    placeLists();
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
    const analysis = page.view.analysis || {};
    const cert = list(analysis.certificates).find((c) => c.id === leaf);
    const chain = list(analysis.chains).find((c) => c.leafId === leaf);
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
      applyView(await callBackend('OpenFiles'));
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
        applyView(await callBackend('Unlock', id, password));
        const row = fileRow(id);
        if (row) row.focus();
      } catch (failure) {
        const view = await callBackend('State');
        applyView(view);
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
    if (index === undefined) return;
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
        applyView(await callBackend('RemoveFile', id));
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
      applyView(await callBackend('AddFiles', dropped));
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
      applyView(await callBackend('Clear'));
      $('open').focus();
    }),
  );
  $('soon').addEventListener('change', (event) => {
    const days = Number.parseInt(event.target.value, 10);
    runAction('Checking…', async () => applyView(await callBackend('SetExpiringSoonDays', days)));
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

// The page: draws the workspace View that the backend answers and runs the
// user's actions. It holds no certificate logic of its own and keeps nothing
// but the last View.
import { createBridge } from './bridge.js';
import {
  certEntryHtml,
  certTableHtml,
  chainHtml,
  chainsHtml,
  filesHtml,
  findingHtml,
  findingsHtml,
  fragment,
  itemsHtml,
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
  convertSubtitle,
  copySavedText,
  errorText,
  list,
  passwordProblem,
  plural,
  rejectedNotice,
  reportSavedText,
  sortFiles,
  targetFields,
} from './text.js';

const FLASH_MS = 1200;
const COPIED_MS = 1200;
// Long lists are drawn in slices: the first one with the rest of the page, the
// others one per frame after it, so that a large workspace shows at once.
const FIRST_SLICE = 24;
const SLICE = 150;

export function startPage(win, doc) {
  const bridge = createBridge(win);
  const callBackend = (method, ...args) => bridge.call(method, ...args);
  const page = { view: null, busy: false, convertLeaf: '' };
  const timers = new WeakMap();
  const slices = { pending: [], scheduled: false, certificates: new Map() };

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
    if (rejected.length > 0) showNotice(rejectedNotice(rejected), 'error');
    render();
  }

  // Draws the first slice of `items` into `element` now and queues the rest.
  function drawList(element, items, build) {
    setMarkup(element, itemsHtml(items.slice(0, FIRST_SLICE), build));
    if (items.length > FIRST_SLICE) {
      slices.pending.push({ element, items, build, next: FIRST_SLICE });
      scheduleSlice();
    }
  }

  function appendSlice(job, end) {
    job.element.append(fragment(doc, itemsHtml(job.items.slice(job.next, end), job.build)));
    job.next = end;
  }

  // One slice per frame, after that frame has been drawn.
  function scheduleSlice() {
    if (slices.scheduled) return;
    slices.scheduled = true;
    const next = () =>
      win.setTimeout(() => {
        slices.scheduled = false;
        const job = slices.pending[0];
        if (!job) return;
        appendSlice(job, Math.min(job.next + SLICE, job.items.length));
        if (job.next >= job.items.length) slices.pending.shift();
        if (slices.pending.length > 0) scheduleSlice();
      }, 0);
    if (typeof win.requestAnimationFrame === 'function') win.requestAnimationFrame(next);
    else next();
  }

  // Draws every queued slice now.
  function finishSlices() {
    for (const job of slices.pending) appendSlice(job, job.items.length);
    slices.pending = [];
  }

  // Adds the detail table to a certificate entry that does not have it yet.
  function fillCertificate(entry) {
    const cert = slices.certificates.get(entry.id);
    if (!cert || entry.querySelector(':scope > table')) return;
    entry.append(fragment(doc, certTableHtml(cert)));
  }

  function render() {
    const view = page.view;
    if (!view) return;
    slices.pending = [];
    // Scrolled away from the top, the page is drawn whole at once, so that
    // the scroll position keeps showing the same part of the page.
    const main = $('main');
    const whole = main.scrollTop > main.clientHeight;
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
    if (findings.length === 0) setMarkup($('findings'), findingsHtml(findings));
    else drawList($('findings'), findings, findingHtml);

    const chains = list(analysis.chains);
    if (chains.length === 0) setMarkup($('chains'), chainsHtml(chains));
    else drawList($('chains'), chains, chainHtml);

    const certificates = list(analysis.certificates);
    $('cert-count').textContent = plural(certificates.length, 'certificate');
    slices.certificates = new Map(certificates.map((cert) => [`cert-${cert.id}`, cert]));
    drawList($('certificates'), certificates, certEntryHtml);
    if (whole) finishSlices();

    const keys = list(analysis.keys);
    $('keys-panel').hidden = keys.length === 0;
    setMarkup($('keys'), keysHtml(keys, certificates));
  }

  // --- convert dialog

  function chosenTarget() {
    const checked = $('targets').querySelector('input[name="target"]:checked');
    return checked ? checked.value : 'pem-chain';
  }

  function updateFields() {
    const fields = targetFields(chosenTarget());
    $('pfx-fields').hidden = !fields.pfx;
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
    $('convert-subject').textContent = convertSubtitle(cert, chain);
    setMarkup($('targets'), targetsHtml(chainHasKey(chain)));
    clearPasswords();
    convertError.textContent = '';
    updateFields();
    if (!dialog.open) dialog.showModal();
  }

  function saveCopy() {
    const target = chosenTarget();
    let password = '';
    if (target === 'pfx') {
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
    finishSlices();
    const entry = doc.getElementById(`cert-${id}`);
    if (!entry) return;
    fillCertificate(entry);
    entry.open = true;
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
      runAction('Closing…', async () => applyView(await callBackend('RemoveFile', id)));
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
      if (event.target instanceof Element && event.target.matches('details.cert') && event.target.open) {
        fillCertificate(event.target);
      }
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

// Scripted user sessions for the browser tests. With ?scenario=NAME the named
// session runs once the page has drawn its first View and writes what it saw
// as Base64-encoded JSON into <pre id="scenario-result">.
const params = new URLSearchParams(location.search);
const name = params.get('scenario');

const $ = (id) => document.getElementById(id);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const text = (el) => (el ? el.textContent : null);
const shown = (el) => !!el && !el.hidden && !el.closest('[hidden]');
// The calls of the user's actions; the page's own fetching of rows (the page
// form) is apart.
const FETCHES = ['Rows', 'Certificate'];
const allCalls = () => (window.fakeShell ? window.fakeShell.calls : []);
const calls = () => allCalls().filter((c) => !FETCHES.includes(c.method));
const fetches = () => allCalls().filter((c) => FETCHES.includes(c.method));
const callsOf = (method) => calls().filter((c) => c.method === method);

async function until(predicate, ms = 3000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (predicate()) return true;
    await sleep(10);
  }
  return false;
}

function notice() {
  const n = $('notice');
  return { text: n.textContent, className: n.className, hidden: n.hidden };
}

const idle = () => $('status').textContent === 'Ready' && !document.body.classList.contains('busy');

async function settle() {
  await sleep(30);
  await until(idle);
  await sleep(30);
}

function fileRows() {
  return Array.from(document.querySelectorAll('#files > li')).map((li) => ({
    className: li.className,
    name: text(li.querySelector('.file-name strong')),
    title: li.querySelector('.file-name strong').title,
    subtitle: text(li.querySelector('.file-name .muted')),
    error: text(li.querySelector('.field-error')),
    form: !!li.querySelector('form.unlock'),
    removeLabel: li.querySelector('.remove').getAttribute('aria-label'),
    protection: text(li.querySelector('.protection')),
  }));
}

function submitUnlock(password) {
  const form = document.querySelector('form.unlock');
  form.querySelector('input').value = password;
  form.requestSubmit();
}

function chooseTarget(target) {
  const input = document.querySelector(`#targets input[value="${target}"]`);
  input.checked = true;
  input.dispatchEvent(new Event('change', { bubbles: true }));
}

function dialogState() {
  return {
    open: $('convert-dialog').open,
    subject: $('convert-subject').textContent,
    error: $('convert-error').textContent,
    pfxShown: !$('pfx-fields').hidden,
    cautionShown: !$('key-warning').hidden,
    password: $('pfx-password').value,
    confirm: $('pfx-confirm').value,
    options: Array.from(document.querySelectorAll('#targets label.target')).map((l) => ({
      value: l.querySelector('input').value,
      checked: l.querySelector('input').checked,
      disabled: l.querySelector('input').disabled,
      className: l.className,
      detail: text(l.querySelector('.muted')),
    })),
  };
}

function openConvertFor(chainName) {
  const card = Array.from(document.querySelectorAll('.chain')).find((c) => text(c.querySelector('h3')) === chainName);
  card.querySelector('button.convert').click();
}

const scenarios = {
  async nobackend(out) {
    out.notice = notice();
    out.emptyShown = shown($('empty'));
    out.loadedShown = shown($('loaded'));
    out.status = $('status').textContent;
    $('open').click();
    await settle();
    out.afterOpen = notice();
    out.dropHook = typeof window.olvantaDrop;
  },

  async empty(out) {
    out.emptyShown = shown($('empty'));
    out.loadedShown = shown($('loaded'));
    out.clearShown = shown($('clear'));
    out.noticeHidden = $('notice').hidden;
    out.chips = Array.from(document.querySelectorAll('.formats span')).map(text);
    out.features = Array.from(document.querySelectorAll('.empty-features li')).map(text);
    out.stateCalls = callsOf('State').length;
    $('open-empty').click();
    await settle();
    out.afterOpen = { emptyShown: shown($('empty')), loadedShown: shown($('loaded')), clearShown: shown($('clear')) };
  },

  async render(out) {
    out.files = fileRows();
    out.fileCount = text($('file-count'));
    out.focusId = document.activeElement ? document.activeElement.id : null;
    out.soon = $('soon').value;
    out.verdictClass = $('verdict').className;
    out.verdictTitle = text($('verdict').querySelector('h2'));
    out.verdictLine = text($('verdict').querySelector('.verdict-text .muted'));
    out.counts = Array.from(document.querySelectorAll('#verdict .counts > div')).map((d) => d.textContent);
    out.findingCount = text($('finding-count'));
    out.pills = Array.from(document.querySelectorAll('#findings .finding > .pill')).map((p) => ({
      text: p.textContent,
      shown: getComputedStyle(p).textTransform,
    }));
    out.showLinks = document.querySelectorAll('#findings button.link').length;
    out.chains = Array.from(document.querySelectorAll('.chain')).map((c) => ({
      name: text(c.querySelector('h3')),
      summaryClass: c.querySelector('.chain-head p').className,
      links: Array.from(c.querySelectorAll('.chain-links li')).map((li) => li.textContent),
    }));
    out.certCount = text($('cert-count'));
    out.certs = Array.from(document.querySelectorAll('#certificates > details')).map((d) => ({
      id: d.id,
      open: d.open,
      rows: Array.from(d.querySelectorAll('th')).map(text),
      pill: text(d.querySelector('.pill')),
    }));
    out.boldInApp = document.querySelectorAll('#app b').length;
    out.keysShown = shown($('keys-panel'));
    out.keys = Array.from(document.querySelectorAll('#keys .key-row')).map((r) => r.textContent);
    out.limitations = Array.from(document.querySelectorAll('#limitations li')).map(text);
    out.clearShown = shown($('clear'));
  },

  async busy(out) {
    $('open').click();
    await sleep(20);
    out.during = { status: $('status').textContent, busy: document.body.classList.contains('busy') };
    $('add').click();
    $('report-html').click();
    await settle();
    out.calls = calls().map((c) => c.method);
    out.after = { status: $('status').textContent, busy: document.body.classList.contains('busy') };
  },

  async unlock(out) {
    submitUnlock('');
    await settle();
    out.empty = { notice: notice(), files: fileRows() };
    submitUnlock('wrong-one');
    out.fieldEmptied = document.querySelector('form.unlock input').value;
    await settle();
    out.wrong = {
      notice: notice(),
      files: fileRows(),
      focusedIsUnlock: document.activeElement && document.activeElement.closest('form.unlock') !== null,
    };
    submitUnlock('secret');
    await settle();
    out.right = { notice: notice(), files: fileRows() };
    out.calls = calls().map((c) => [c.method, ...c.args]);
  },

  async convert(out) {
    openConvertFor('www.example.test');
    out.opened = dialogState();
    chooseTarget('key-pem');
    out.keyPem = dialogState();
    chooseTarget('pfx');
    out.pfx = dialogState();
    $('pfx-password').value = 'abc';
    $('pfx-confirm').value = 'abc';
    $('convert-save').click();
    out.short = dialogState();
    $('pfx-password').value = '😀😀😀😀';
    $('pfx-confirm').value = '😀😀😀😀';
    $('convert-save').click();
    out.astralShort = dialogState().error;
    $('pfx-password').value = 'abcdefgh';
    $('pfx-confirm').value = 'abcdefgx';
    $('convert-save').click();
    out.mismatch = dialogState();
    out.convertCallsBefore = callsOf('Convert').length;
    $('pfx-password').value = '😀😀😀😀😀😀😀😀';
    $('pfx-confirm').value = '😀😀😀😀😀😀😀😀';
    $('convert-save').click();
    await settle();
    out.saved = { dialog: dialogState(), notice: notice(), call: callsOf('Convert')[0] };

    openConvertFor('www.example.test');
    chooseTarget('pfx-compat');
    out.compat = { ...dialogState(), help: !$('pfx-help').hidden, compatHelp: !$('pfx-compat-help').hidden };
    $('pfx-password').value = 'short';
    $('pfx-confirm').value = 'short';
    $('convert-save').click();
    out.compatShort = $('convert-error').textContent;
    $('pfx-password').value = 'compat-pass-1';
    $('pfx-confirm').value = 'compat-pass-1';
    $('pfx-confirm').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await settle();
    out.compatSaved = { notice: notice(), call: callsOf('Convert').find((c) => c.args[1] === 'pfx-compat') };

    openConvertFor('legacy.example.test');
    out.noKey = dialogState();
    $('convert-save').click();
    await settle();
    out.noKeySaved = { open: $('convert-dialog').open, call: callsOf('Convert').slice(-1)[0], notice: notice() };

    openConvertFor('www.example.test');
    chooseTarget('pfx');
    $('pfx-password').value = 'exists-already';
    $('pfx-confirm').value = 'exists-already';
    $('convert-save').click();
    await settle();
    out.exists = { dialog: dialogState(), notice: notice() };

    window.fakeShell.cancelSave = true;
    chooseTarget('der');
    $('convert-save').click();
    await settle();
    out.cancelled = { dialog: dialogState(), notice: notice() };

    chooseTarget('pfx');
    $('pfx-password').value = 'typed-but-cancelled';
    document.getElementById('convert-cancel').click();
    out.closed = dialogState();

    // Escape ends in the dialog's close event, like any other way of closing.
    openConvertFor('www.example.test');
    chooseTarget('pfx');
    $('pfx-password').value = 'typed-then-escaped';
    $('pfx-confirm').value = 'typed-then-escaped';
    if (typeof $('convert-dialog').requestClose === 'function') $('convert-dialog').requestClose();
    else $('convert-dialog').close();
    await sleep(30);
    out.escaped = dialogState();
  },

  async links(out) {
    const link = Array.from(document.querySelectorAll('#findings button.link'))[0];
    const target = document.getElementById(`cert-${link.dataset.cert}`);
    link.click();
    out.afterClick = { open: target.open, flash: target.classList.contains('flash') };
    await sleep(1300);
    out.afterFlash = target.classList.contains('flash');
    const copy = target.querySelector('button.copy');
    copy.click();
    await sleep(30);
    out.copy = { label: copy.textContent, clipboard: window.fakeShell.clipboard, value: copy.dataset.copy };
    await sleep(1300);
    out.copyLater = copy.textContent;
    window.fakeShell.failClipboard = true;
    copy.click();
    await sleep(30);
    out.copyFailed = { label: copy.textContent, notice: notice() };
    const chainLink = document.querySelector('.chain-links button.link');
    chainLink.click();
    out.chainLinkOpens = document.getElementById(`cert-${chainLink.dataset.cert}`).open;
  },

  async drop(out) {
    out.hooks = [typeof window.olvantaDrop, typeof window.olvantaRefresh];
    window.olvantaDrop(['/home/u/certs/a.pem', '/home/u/notes.txt']);
    await settle();
    out.calls = callsOf('AddFiles').map((c) => c.args);
    out.notice = notice();
    out.loadedShown = shown($('loaded'));
    const before = callsOf('State').length;
    window.olvantaRefresh();
    await settle();
    out.refreshCalls = callsOf('State').length - before;
    out.noticeAfterRefresh = notice();
  },

  async settings(out) {
    const soon = $('soon');
    soon.value = '7';
    soon.dispatchEvent(new Event('change', { bubbles: true }));
    await sleep(20);
    out.during = $('status').textContent;
    await settle();
    out.call = callsOf('SetExpiringSoonDays')[0];
    out.soon = soon.value;
    $('report-html').click();
    await settle();
    out.report = notice();
    window.fakeShell.cancelSave = true;
    $('report-json').click();
    await settle();
    out.reportCancelled = notice();
  },

  // Computed styles of elements that share one rule across the page.
  async style(out) {
    const distinct = (selector, property) => [
      ...new Set(Array.from(document.querySelectorAll(selector), (el) => getComputedStyle(el)[property])),
    ];
    out.linkSizes = distinct('button.link', 'fontSize');
    out.pillMinWidths = distinct('.pill', 'minWidth');
    out.pillCount = document.querySelectorAll('.chain-links .pill, #findings .pill, #keys .pill').length;
  },

  // A long workspace: only rows near the view exist, and every row can be
  // reached by scrolling and by "Show certificate".
  async windowed(out) {
    const main = $('main');
    const rows = () => ({
      certs: document.querySelectorAll('#certificates > details').length,
      findings: document.querySelectorAll('#findings > .finding').length,
      chains: document.querySelectorAll('#chains > .chain').length,
    });
    // Headless runs under virtual time draw no frames, so no scroll events
    // come by themselves: each step sends one and waits for the page.
    const frames = async (n = 3) => {
      for (let i = 0; i < n; i++) {
        main.dispatchEvent(new Event('scroll'));
        await sleep(70);
      }
    };
    const certIds = () => Array.from(document.querySelectorAll('#certificates > details'), (d) => d.id);
    await frames();
    out.total = document.querySelectorAll('#certificates, #findings, #chains').length;
    out.atTop = rows();
    out.scrollHeight = main.scrollHeight;
    // A finding's link, at the first finding, to the last certificate: the
    // entry is drawn, opened, flashed and brought to the top of the view.
    main.scrollTo({ top: $('findings').offsetTop, behavior: 'instant' });
    await frames();
    out.atFindings = rows();
    const lastId = (Number(new URLSearchParams(location.search).get('n'))).toString(16).padStart(64, '0');
    const fakeButton = document.querySelector('#findings button.link');
    fakeButton.dataset.cert = lastId;
    fakeButton.click();
    await sleep(800);
    await frames();
    const entry = document.getElementById(`cert-${lastId}`);
    out.shown = entry
      ? {
          open: entry.open,
          flash: entry.classList.contains('flash'),
          table: !!entry.querySelector('table'),
          top: Math.round(entry.getBoundingClientRect().top - main.getBoundingClientRect().top),
        }
      : null;
    out.afterShow = rows();
    // Scrolling up one view at a time from the end: every entry passes by,
    // in order, and the opened one stays open.
    main.scrollTo({ top: main.scrollHeight, behavior: 'instant' });
    await frames();
    out.lastDrawn = certIds().slice(-1)[0];
    const seen = new Set();
    const listAbove = () => $('certificates').getBoundingClientRect().top >= main.getBoundingClientRect().top;
    for (let y = main.scrollTop; ; y = main.scrollTop - main.clientHeight) {
      main.scrollTo({ top: y, behavior: 'instant' });
      await frames(1);
      const view = main.getBoundingClientRect();
      for (const d of document.querySelectorAll('#certificates > details')) {
        const r = d.getBoundingClientRect();
        if (r.bottom > view.top && r.top < view.bottom) seen.add(d.id);
      }
      if (listAbove()) break;
    }
    out.seen = seen.size;
    out.leftDocument = document.getElementById(`cert-${lastId}`) === null;
    main.scrollTo({ top: main.scrollHeight, behavior: 'instant' });
    await frames();
    out.reopened = !!document.getElementById(`cert-${lastId}`) && document.getElementById(`cert-${lastId}`).open;
    // A new View collapses every entry and keeps the place (the focus on
    // the select keeps the first unlock field from taking it).
    $('soon').focus({ preventScroll: true });
    window.olvantaRefresh();
    await settle();
    await frames();
    out.afterRefresh = {
      open: document.querySelectorAll('#certificates > details[open]').length,
      drawn: certIds().includes(`cert-${lastId}`),
      rows: rows(),
    };
  },

  // Where the focus goes after a file leaves, after "Close all", after an
  // unlock; Enter in a PFX password field saves.
  async keyboard(out) {
    const focused = () => {
      const a = document.activeElement;
      if (!a || a === document.body) return 'body';
      if (a.matches('li.file')) return `row ${text(a.querySelector('.file-name strong'))}`;
      return a.id || a.tagName;
    };
    submitUnlock('secret');
    await settle();
    out.afterUnlock = focused();
    const names = () => fileRows().map((f) => f.name);
    out.order = names();
    // the first row, then the last row, then the rest
    document.querySelector('#files .remove').click();
    await settle();
    out.afterFirst = focused();
    Array.from(document.querySelectorAll('#files .remove')).pop().click();
    await settle();
    out.afterLast = focused();
    while (shown($('loaded'))) {
      document.querySelector('#files .remove').click();
      await settle();
    }
    out.afterAll = focused();
    $('open').click();
    await settle();
    $('clear').click();
    await settle();
    out.afterClear = focused();
    $('open').click();
    await settle();
    openConvertFor('www.example.test');
    chooseTarget('pfx');
    for (const id of ['pfx-password', 'pfx-confirm']) {
      $('pfx-password').value = 'twelve chars';
      $('pfx-confirm').value = 'twelve chars';
      $(id).dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      await settle();
      if (!$('convert-dialog').open) openConvertFor('www.example.test');
      chooseTarget('pfx');
    }
    $('pfx-password').value = 'short';
    $('pfx-confirm').value = 'short';
    $('pfx-confirm').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await settle();
    out.enterShort = $('convert-error').textContent;
    out.converts = callsOf('Convert').map((c) => c.args.slice(1));
    out.dialogTabIndex = $('convert-dialog').tabIndex;
  },

  // A list longer than the page can scroll: its undrawn rows are stood in
  // for at a fraction of their height, and still every row can be reached
  // and scrolls one to one where it is drawn.
  async scaled(out) {
    const main = $('main');
    const n = Number(new URLSearchParams(location.search).get('n'));
    const frames = async (k = 3) => {
      for (let i = 0; i < k; i++) {
        main.dispatchEvent(new Event('scroll'));
        await sleep(70);
      }
    };
    const chains = $('chains');
    const top = () => chains.getBoundingClientRect().top - main.getBoundingClientRect().top + main.scrollTop;
    out.chainsHeight = Math.round(chains.getBoundingClientRect().height);
    // to the end of the chains
    for (let i = 0; i < 4; i++) {
      main.scrollTo({ top: top() + chains.getBoundingClientRect().height - main.clientHeight, behavior: 'instant' });
      await frames();
    }
    const names = Array.from(document.querySelectorAll('#chains > .chain h3'), text);
    out.lastChain = names[names.length - 1];
    // to the middle, then small steps: the drawn rows move one to one
    main.scrollTo({ top: top() + chains.getBoundingClientRect().height / 2, behavior: 'instant' });
    await frames();
    out.steps = [];
    for (let i = 0; i < 12; i++) {
      const view = main.getBoundingClientRect();
      const card = Array.from(document.querySelectorAll('#chains > .chain')).find((c) => c.getBoundingClientRect().top > view.top + 50);
      const before = card.getBoundingClientRect().top;
      main.scrollBy({ top: 120, behavior: 'instant' });
      await frames(1);
      out.steps.push(Math.round(card.getBoundingClientRect().top - before));
    }
    // the last certificate's link
    const lastId = n.toString(16).padStart(64, '0');
    main.scrollTo({ top: 0, behavior: 'instant' });
    await frames();
    main.scrollTo({ top: $('findings').offsetTop, behavior: 'instant' });
    await frames();
    const button = document.querySelector('#findings button.link');
    button.dataset.cert = lastId;
    button.click();
    await sleep(800);
    await frames();
    const entry = document.getElementById(`cert-${lastId}`);
    out.shown = entry ? { open: entry.open, top: Math.round(entry.getBoundingClientRect().top - main.getBoundingClientRect().top) } : null;
  },

  // The page form over a long workspace: rows are fetched as they come
  // near the view, a certificate not fetched yet is reached by its link and
  // by the convert dialog, a threshold click keeps the place, and rows
  // answered for an older View are dropped.
  async paged(out) {
    const main = $('main');
    const n = Number(new URLSearchParams(location.search).get('n'));
    const hex = (i) => i.toString(16).padStart(64, '0');
    const frames = async (k = 3) => {
      for (let i = 0; i < k; i++) {
        main.dispatchEvent(new Event('scroll'));
        await sleep(70);
      }
    };
    const drawn = () => document.querySelectorAll('#certificates > details, #findings > .finding, #chains > .chain').length;
    const inView = (selector) => {
      const view = main.getBoundingClientRect();
      return Array.from(document.querySelectorAll(selector)).filter((e) => {
        const r = e.getBoundingClientRect();
        return r.bottom > view.top && r.top < view.bottom;
      });
    };
    const placeholdersInView = () => inView('.row-placeholder').length;
    const rowsCalls = () => fetches().filter((c) => c.method === 'Rows');
    const generation = () => Math.max(0, ...allCalls().filter((c) => c.method === 'Rows').map((c) => c.args[0]));
    // Scrolls list `id` to row `index` (estimated) and waits for its rows.
    const toRow = async (id, index) => {
      const list = $(id);
      const count = list.querySelectorAll(':scope > *').length;
      const top = list.getBoundingClientRect().top - main.getBoundingClientRect().top + main.scrollTop;
      main.scrollTo({ top: top + (list.getBoundingClientRect().height * index) / n, behavior: 'instant' });
      await frames();
      await until(() => placeholdersInView() === 0, 3000);
      await frames(1);
      return count;
    };

    await frames();
    out.atTop = { drawn: drawn(), views: main.dataset.views };

    // "Show certificate" of a certificate far down, not fetched.
    main.scrollTo({ top: $('findings').offsetTop, behavior: 'instant' });
    await frames();
    const farId = hex(n - 500);
    const link = document.querySelector('#findings button.link');
    link.dataset.cert = farId;
    const before = fetches().length;
    link.click();
    await sleep(600);
    await frames();
    const far = document.getElementById(`cert-${farId}`);
    out.far = {
      call: fetches().slice(before).find((c) => c.method === 'Certificate'),
      open: far ? far.open : null,
      table: far ? !!far.querySelector('table') : null,
      top: far ? Math.round(far.getBoundingClientRect().top - main.getBoundingClientRect().top) : null,
      placeholders: placeholdersInView(),
    };

    // The convert dialog of a chain whose certificate is not fetched.
    await toRow('chains', Math.floor(n / 3));
    const card = inView('#chains > .chain')[0];
    const leaf = card.querySelector('button.convert').dataset.leaf;
    out.convertFetched = !!document.getElementById(`cert-${leaf}`);
    const beforeConvert = fetches().length;
    card.querySelector('button.convert').click();
    await until(() => $('convert-dialog').open, 2000);
    out.convert = {
      name: text(card.querySelector('h3')),
      subject: $('convert-subject').textContent,
      call: fetches().slice(beforeConvert).find((c) => c.method === 'Certificate'),
    };
    $('convert-cancel').click();

    // To the end: the last rows are fetched and drawn.
    for (let i = 0; i < 3; i++) {
      main.scrollTo({ top: main.scrollHeight, behavior: 'instant' });
      await frames();
      await until(() => placeholdersInView() === 0, 3000);
    }
    const certIds = Array.from(document.querySelectorAll('#certificates > details'), (d) => d.id);
    out.end = { last: certIds[certIds.length - 1], placeholders: placeholdersInView(), drawn: drawn() };
    await toRow('chains', n - 1);
    out.end.lastChain = Array.from(document.querySelectorAll('#chains > .chain h3'), text).pop();

    // A threshold click in the middle of the certificates keeps the place;
    // the rows in view come for the new View before it is drawn.
    await toRow('certificates', Math.floor(n / 2));
    const pinned = inView('#certificates > details')[1];
    const pinnedAt = () => {
      const e = document.getElementById(pinned.id);
      return e ? Math.round(e.getBoundingClientRect().top - main.getBoundingClientRect().top) : null;
    };
    const pill = (id) => text(document.getElementById(id).querySelector('.pill'));
    out.click = { id: pinned.id, top: pinnedAt(), pill: pill(pinned.id), views: main.dataset.views, generation: generation() };
    let drawnWith = null;
    const watcher = new MutationObserver(() => {
      if (drawnWith === null) drawnWith = { placeholders: placeholdersInView(), top: pinnedAt() };
    });
    watcher.observe(main, { attributes: true, attributeFilter: ['data-views'] });
    $('soon').value = '90';
    $('soon').dispatchEvent(new Event('change', { bubbles: true }));
    await settle();
    await frames();
    watcher.disconnect();
    out.clicked = { top: pinnedAt(), pill: pill(pinned.id), views: main.dataset.views, drawnWith, generation: generation() };

    // Rows asked for under one View and answered after the next one came
    // are dropped: held answers of two places, then a threshold click.
    const threshold = async (days) => {
      $('soon').value = String(days);
      $('soon').dispatchEvent(new Event('change', { bubbles: true }));
      await settle();
      await frames();
    };
    window.fakeShell.holdRows = true;
    const heldFrom = rowsCalls().length;
    // Rows 50 days from their end: "Expires in" at 90 days, "Valid" at 30.
    const far80 = Math.floor(n * 0.8) - (Math.floor(n * 0.8) % 100) + 50;
    for (const index of [far80, far80 - 300]) {
      const list = $('certificates');
      const top = list.getBoundingClientRect().top - main.getBoundingClientRect().top + main.scrollTop;
      main.scrollTo({ top: top + (list.getBoundingClientRect().height * index) / n, behavior: 'instant' });
      await frames();
    }
    const held = rowsCalls().slice(heldFrom);
    window.fakeShell.holdRows = false;
    await threshold(30);
    window.fakeShell.release();
    await sleep(100);
    await frames();
    const afterRelease = rowsCalls().length;
    await toRow('certificates', far80);
    const pills = inView('#certificates > details').map((d) => text(d.querySelector('.pill')));
    out.stale = {
      held: held.map((c) => c.args),
      refetched: rowsCalls().slice(afterRelease).map((c) => c.args),
      pills,
      generation: generation(),
    };
    out.rows = rowsCalls().map((c) => c.args);
    out.mostFetching = window.fakeShell.mostFetching;
    out.stateCalls = callsOf('State').length;
  },

  async close(out) {
    const first = document.querySelector('#files .remove');
    first.click();
    await settle();
    out.afterRemove = { count: text($('file-count')), call: callsOf('RemoveFile')[0] };
    $('clear').click();
    await settle();
    out.afterClear = {
      emptyShown: shown($('empty')),
      loadedShown: shown($('loaded')),
      clearShown: shown($('clear')),
      calls: calls().map((c) => c.method),
    };
  },
};

async function run() {
  const out = {};
  try {
    // The first View drawn (in the page form only once its rows came).
    await until(() => window.fakeShell === undefined || Number($('main').dataset.views) > 0);
    await settle();
    await scenarios[name](out);
  } catch (e) {
    out.exception = String(e && e.stack ? e.stack : e);
  }
  const pre = document.createElement('pre');
  pre.id = 'scenario-result';
  // Base64 of the UTF-8 JSON, so that the dumped document needs no unescaping.
  const bytes = new TextEncoder().encode(JSON.stringify(out));
  pre.textContent = btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
  document.body.append(pre);
}

// Screenshot helpers: ?show=cert opens and scrolls to the first certificate,
// ?show=chains scrolls to the chains, ?show=convert[-TARGET] opens the convert
// dialog of the www.example.test chain, ?show=convert-nokey that of a chain
// without a key.
async function show(what) {
  await until(() => Number($('main').dataset.views) > 0);
  await settle();
  if (what === 'cert') document.querySelector('#findings button.link').click();
  if (what === 'chains') document.getElementById('chains').scrollIntoView({ block: 'start' });
  if (what.startsWith('convert')) {
    openConvertFor(what === 'convert-nokey' ? 'legacy.example.test' : 'www.example.test');
    const target = what.split('-')[1];
    if (target && target !== 'nokey') chooseTarget(target === 'keypem' ? 'key-pem' : target);
    if (target === 'pfx') {
      $('pfx-password').value = 'abc';
      $('convert-save').click();
    }
  }
}

if (name) run();
else if (params.get('show')) show(params.get('show'));

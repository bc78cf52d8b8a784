// The page in headless Chromium against the stand-in backend of frontend/dev:
// scripted user sessions, each checked against what a user would see, in
// both forms of the answer (the page form, whose rows the page fetches, and
// the full View). Skipped when no Chromium is installed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { findChromium, runScenario } from '../dev/browser.mjs';
import { startServer } from '../dev/serve.mjs';

const chromium = findChromium();
const skip = chromium ? false : 'Chromium is not installed';
const samples = JSON.parse(readFileSync(new URL('../dev/sample-views.json', import.meta.url), 'utf8'));
const ws = samples.workspace;
const idOf = (name) => ws.files.find((f) => f.name === name).id;
const certId = (name) => ws.analysis.certificates.find((c) => c.subjectName === name).id;

let server;
let base;
const results = new Map();

// Every scenario runs once per form, a few at a time, before the checks.
const FORMS = ['page', 'full'];
const SCENARIOS = {
  empty: 'start=empty',
  render: 'start=workspace',
  busy: 'start=workspace&delay=100',
  unlock: 'start=workspace',
  convert: 'start=workspace',
  links: 'start=workspace',
  drop: 'start=empty',
  settings: 'start=workspace&delay=50',
  close: 'start=workspace',
  style: 'start=workspace',
  webkit: 'start=workspace&bridge=webkit',
  windowed: 'start=big&n=1000',
  keyboard: 'start=workspace',
  scaled: 'start=big&n=60000',
};
// [key, scenario, query]
const RUNS = [
  ['nobackend', 'nobackend', 'bridge=none'],
  ...Object.entries(SCENARIOS).flatMap(([name, query]) =>
    FORMS.map((form) => [`${name}/${form}`, name === 'webkit' ? 'unlock' : name, `${query}&form=${form}`]),
  ),
  // small pages of rows, answered a little later, so that calls overlap
  ['paged', 'paged', 'start=big&n=3000&rows=20&rowsDelay=20'],
];
const AT_ONCE = 8;

before(async () => {
  if (skip) return;
  ({ server, url: base } = await startServer(0));
  const queue = [...RUNS];
  const worker = async () => {
    for (let run = queue.shift(); run; run = queue.shift()) {
      const [key, scenario, query] = run;
      results.set(key, await runScenario(chromium, `${base}/dev/mock.html?scenario=${scenario}&${query}`));
    }
  };
  await Promise.all(Array.from({ length: AT_ONCE }, worker));
});

after(() => server && server.close());

function result(name, form) {
  const r = results.get(form ? `${name}/${form}` : name);
  assert.ok(r, `no result for ${name}`);
  assert.equal(r.exception, undefined, r.exception);
  return r;
}

const errorNotice = (text) => ({ text, className: 'notice error', hidden: false });
const okNotice = (text) => ({ text, className: 'notice ok', hidden: false });
const noNotice = { text: '', className: 'notice', hidden: true };

test('without the backend the start shows the notice and the empty state', { skip }, () => {
  const r = result('nobackend');
  // Chromium here runs on Linux.
  assert.deepEqual(r.notice, errorNotice('Desktop backend is unavailable. Run olvanta.'));
  assert.equal(r.emptyShown, true);
  assert.equal(r.loadedShown, false);
  assert.equal(r.status, 'Ready');
  assert.deepEqual(r.afterOpen, errorNotice('Desktop backend is unavailable. Run olvanta.'));
  assert.equal(r.dropHook, 'undefined', 'no drop subscription without the shell');
});

for (const form of FORMS) {
  test(`the empty state until a file is loaded (${form} form)`, { skip }, () => {
    const r = result('empty', form);
    assert.equal(r.emptyShown, true);
    assert.equal(r.loadedShown, false);
    assert.equal(r.clearShown, false);
    assert.equal(r.noticeHidden, true);
    assert.deepEqual(r.chips, ['.cer', '.crt', '.pem', '.der', '.pfx', '.p12', '.p7b', '.key']);
    assert.deepEqual(r.features, ['No network or accounts', 'Passwords stay in memory', 'Originals never modified']);
    assert.equal(r.stateCalls, 1);
    assert.deepEqual(r.afterOpen, { emptyShown: false, loadedShown: true, clearShown: true });
  });
}

for (const form of FORMS) {
  test(`a loaded workspace is drawn from the View (${form} form)`, { skip }, () => {
    const r = result('render', form);
    assert.deepEqual(
      r.files.map((f) => [f.name, f.className, f.subtitle]),
      [
        ['bundle.pfx', 'file password', 'Password protected'],
        ['broken.p7b', 'file error', 'Not loaded'],
        ['site-chain.pem', 'file ready', 'PEM · 3 certificates'],
        ['site.key', 'file ready', 'PEM · 0 certificates · 1 key'],
        ['old.crt', 'file ready', 'DER · 1 certificate'],
        ['dev.pem', 'file ready', 'PEM · 1 certificate'],
        ['stray.key', 'file ready', 'PEM · 0 certificates · 1 key'],
        ['notes-and-key.pem', 'file ready', 'PEM · 0 certificates'],
        ['roots.p7b', 'file ready', 'PKCS#7 · 1 certificate'],
      ],
    );
    assert.equal(r.files[1].error, 'The PKCS#7 file contains no certificates');
    assert.equal(r.files[0].form, true);
    assert.equal(r.files[0].removeLabel, 'Close bundle.pfx');
    assert.equal(r.fileCount, '9 files');
    assert.equal(r.focusId, `unlock-${idOf('bundle.pfx')}`, 'the first unlock field takes the focus');
    assert.equal(r.soon, '30');
    assert.equal(r.verdictClass, 'verdict error');
    assert.equal(r.verdictTitle, 'Problems need attention. Review findings and files that were not inspected.');
    assert.equal(r.verdictLine, '5 certificates · 2 private keys · checked 2025-05-07 09:05 UTC');
    assert.deepEqual(r.counts, ['3errors', '4warnings', '1notes', '2passed']);
    assert.equal(r.findingCount, '10 findings');
    assert.deepEqual(r.pills.map((p) => p.text), ['Error', 'Error', 'Error', 'Warning', 'Warning', 'Warning', 'Warning', 'Note', 'Passed', 'Passed']);
    assert.ok(r.pills.every((p) => p.shown === 'uppercase'));
    assert.equal(r.showLinks, 6);
    assert.deepEqual(r.chains.map((c) => [c.name, c.summaryClass]), [
      ['dev <b>box</b>', 'info-text'],
      ['legacy.example.test', 'warning-text'],
      ['www.example.test', 'ok-text'],
    ]);
    assert.deepEqual(r.chains[1].links, ['legacy.example.testEnd entity · expired', 'Issuer not providedAdd the intermediate certificate']);
    assert.equal(r.certCount, '5 certificates');
    assert.ok(r.certs.every((c) => !c.open));
    assert.deepEqual(r.certs.map((c) => c.pill), [
      'Valid · 274 days left', 'Valid · 1880 days left', 'Valid · 5786 days left', 'Expired 42 days ago', 'Expires in 12 days',
    ]);
    assert.equal(r.certs[0].id, `cert-${certId('www.example.test')}`);
    assert.equal(r.boldInApp, 0, 'markup in names stays text');
    assert.equal(r.keysShown, true);
    assert.deepEqual(r.keys, [
      'MatchesRSA 2048-bitFrom site.key · belongs to www.example.test',
      'No matchECDSA P-256 (256-bit)From stray.key · belongs to no provided certificate',
    ]);
    assert.deepEqual(r.limitations, ws.analysis.limitations);
    assert.equal(r.clearShown, true);
  });
}

for (const form of FORMS) {
  test(`a second action while one runs is dropped; busy state and status follow the action (${form} form)`, { skip }, () => {
    const r = result('busy', form);
    assert.deepEqual(r.during, { status: 'Opening…', busy: true });
    assert.deepEqual(r.calls, ['State', 'OpenFiles']);
    assert.deepEqual(r.after, { status: 'Ready', busy: false });
  });
}

for (const [name, form] of ['unlock', 'webkit'].flatMap((n) => FORMS.map((f) => [n, f]))) {
  test(`unlock: empty, wrong and right passwords (${name === 'webkit' ? 'WebKit handler' : 'injected object'}, ${form} form)`, { skip }, () => {
    const r = result(name, form);
    const pfx = idOf('bundle.pfx');
    assert.deepEqual(r.empty.notice, errorNotice('Enter the password for bundle.pfx'));
    assert.equal(r.empty.files[0].error, null);
    assert.equal(r.fieldEmptied, '', 'the field is emptied at once');
    assert.deepEqual(r.wrong.notice, noNotice, 'the file shows the error, not the notice');
    assert.equal(r.wrong.files[0].name, 'bundle.pfx');
    assert.equal(r.wrong.files[0].error, 'Incorrect password. Check the password and try again');
    assert.equal(r.wrong.focusedIsUnlock, true);
    assert.deepEqual(r.right.notice, noNotice);
    assert.ok(r.right.files.every((f) => f.name !== 'bundle.pfx' || f.className === 'file ready'));
    assert.equal(r.right.files.find((f) => f.name === 'bundle.pfx').subtitle, 'PKCS#12 · 2 certificates · 1 key');
    assert.equal(r.right.files.find((f) => f.name === 'bundle.pfx').protection, 'AES-256 · SHA-256 MAC · 2048 iterations');
    assert.ok(r.right.files.filter((f) => f.name !== 'bundle.pfx').every((f) => f.protection === null), 'only where the View has it');
    // A full View rejects the failed unlock, so the page asks for the state;
    // the page form answers the View with the error, and the page uses it.
    const again = form === 'full' ? [['State']] : [];
    assert.deepEqual(r.calls, [
      ['State'],
      ['Unlock', pfx, ''],
      ...again,
      ['Unlock', pfx, 'wrong-one'],
      ...again,
      ['Unlock', pfx, 'secret'],
    ]);
  });
}

for (const form of FORMS) {
  test(`convert dialog: options, fields, password rules, save, failure and cancel (${form} form)`, { skip }, () => {
    const r = result('convert', form);
    const www = certId('www.example.test');
    assert.equal(r.opened.open, true);
    assert.equal(r.opened.subject, 'www.example.test — chain of 3 certificates, matching private key loaded.');
    assert.deepEqual(r.opened.options.map((o) => [o.value, o.checked, o.disabled]), [
      ['pem-chain', true, false], ['der', false, false], ['p7b', false, false],
      ['pfx', false, false], ['pem-chain-key', false, false], ['key-pem', false, false], ['pfx-compat', false, false],
    ]);
    assert.deepEqual([r.opened.pfxShown, r.opened.cautionShown], [false, false]);
    assert.deepEqual([r.keyPem.pfxShown, r.keyPem.cautionShown], [false, true]);
    assert.deepEqual([r.pfx.pfxShown, r.pfx.cautionShown], [true, false]);
    assert.equal(r.short.error, 'Use at least 8 characters.');
    assert.deepEqual([r.short.password, r.short.confirm], ['abc', 'abc'], 'fields are kept');
    assert.equal(r.astralShort, 'Use at least 8 characters.');
    assert.equal(r.mismatch.error, 'The passwords do not match.');
    assert.equal(r.convertCallsBefore, 0);
    assert.deepEqual(r.saved.call, { method: 'Convert', args: [www, 'pfx', '😀'.repeat(8)] });
    assert.equal(r.saved.dialog.open, false);
    assert.deepEqual([r.saved.dialog.password, r.saved.dialog.confirm], ['', '']);
    assert.deepEqual(r.saved.notice, okNotice('Saved www.example.test.pfx. The original files were not changed.'));

    assert.equal(r.noKey.subject, 'legacy.example.test — chain of 1 certificate, no matching private key loaded.');
    assert.deepEqual(r.noKey.options.filter((o) => o.disabled).map((o) => o.value), ['pfx', 'pem-chain-key', 'key-pem', 'pfx-compat']);
    assert.deepEqual([r.compat.pfxShown, r.compat.cautionShown, r.compat.help, r.compat.compatHelp], [true, false, false, true]);
    assert.equal(r.compatShort, 'Use at least 8 characters.');
    assert.deepEqual(r.compatSaved.call, { method: 'Convert', args: [www, 'pfx-compat', 'compat-pass-1'] });
    assert.deepEqual(r.compatSaved.notice, okNotice('Saved www.example.test-compat.pfx. The original files were not changed.'));
    for (const o of r.noKey.options) {
      assert.equal(o.className, o.disabled ? 'target disabled' : 'target');
      assert.equal(o.detail.endsWith(' Requires the matching private key.'), o.disabled);
    }
    assert.deepEqual(r.noKeySaved.call, { method: 'Convert', args: [certId('legacy.example.test'), 'pem-chain', ''] });
    assert.equal(r.noKeySaved.open, false);

    assert.equal(r.exists.dialog.open, true);
    assert.equal(
      r.exists.dialog.error,
      'A file with this name already exists. Choose a new file name; existing files are never replaced',
    );
    assert.deepEqual([r.exists.dialog.password, r.exists.dialog.confirm], ['', '']);
    assert.deepEqual(r.exists.notice, r.noKeySaved.notice, 'the notice is untouched');

    assert.equal(r.cancelled.dialog.open, true);
    assert.deepEqual(r.cancelled.notice, r.noKeySaved.notice);

    assert.equal(r.closed.open, false);
    assert.equal(r.closed.password, '', 'Cancel empties the password fields');
    assert.equal(r.escaped.open, false);
    assert.deepEqual([r.escaped.password, r.escaped.confirm], ['', ''], 'closing empties the password fields');
  });
}

for (const form of FORMS) {
  test(`certificate links open and flash the entry; copy buttons write and relabel (${form} form)`, { skip }, () => {
    const r = result('links', form);
    assert.deepEqual(r.afterClick, { open: true, flash: true });
    assert.equal(r.afterFlash, false);
    assert.equal(r.copy.label, 'Copied');
    assert.equal(r.copy.clipboard, r.copy.value);
    assert.match(r.copy.value, /^([0-9A-F]{2}:)+[0-9A-F]{2}$/);
    assert.equal(r.copyLater, 'Copy');
    assert.deepEqual(r.copyFailed.notice, errorNotice('Cannot copy to the clipboard.'));
    assert.equal(r.copyFailed.label, 'Copy');
    assert.equal(r.chainLinkOpens, true);
  });
}

for (const form of FORMS) {
  test(`dropped paths go to AddFiles in order and rejected ones become a notice (${form} form)`, { skip }, () => {
    const r = result('drop', form);
    assert.deepEqual(r.hooks, ['function', 'function']);
    assert.deepEqual(r.calls, [[['/home/u/certs/a.pem', '/home/u/notes.txt']]]);
    assert.deepEqual(r.notice, errorNotice('Skipped: notes.txt: unsupported file type'));
    assert.equal(r.loadedShown, true);
    assert.equal(r.refreshCalls, 1);
    assert.deepEqual(r.noticeAfterRefresh, r.notice, 'a refresh keeps the notice');
  });
}

for (const form of FORMS) {
  test(`threshold select and report export (${form} form)`, { skip }, () => {
    const r = result('settings', form);
    assert.equal(r.during, 'Checking…');
    assert.deepEqual(r.call, { method: 'SetExpiringSoonDays', args: [7] });
    assert.equal(r.soon, '7');
    assert.deepEqual(r.report, okNotice('Saved certificate-report-2025-05-07.html. It contains no private keys or passwords.'));
    assert.deepEqual(r.reportCancelled, r.report, 'a cancelled save leaves the notice');
  });
}

for (const form of FORMS) {
  test(`removing a file and closing all (${form} form)`, { skip }, () => {
    const r = result('close', form);
    assert.deepEqual(r.afterRemove, { count: '8 files', call: { method: 'RemoveFile', args: [idOf('bundle.pfx')] } });
    assert.deepEqual(r.afterClear, {
      emptyShown: true,
      loadedShown: false,
      clearShown: false,
      calls: ['State', 'RemoveFile', 'Clear'],
    });
  });
}

for (const form of FORMS) {
  test(`every link button is 13 pixels and every pill at least 72 pixels wide (${form} form)`, { skip }, () => {
    const r = result('style', form);
    assert.deepEqual(r.linkSizes, ['13px'], 'finding links and chain link names alike');
    assert.ok(r.pillCount > 0);
    assert.deepEqual(r.pillMinWidths, ['72px'], 'the key pill of a chain included');
  });
}

for (const form of FORMS) {
  test(`a long workspace draws only the rows near the view, and every row can be reached (${form} form)`, { skip }, () => {
    const r = result('windowed', form);
    const drawn = (rows) => rows.certs + rows.findings + rows.chains;
    for (const rows of [r.atTop, r.atFindings, r.afterShow, r.afterRefresh.rows]) assert.ok(drawn(rows) < 60, JSON.stringify(rows));
    assert.ok(r.atFindings.findings > 0, 'the findings in view are drawn');
    assert.ok(r.scrollHeight > 1000 * 200, 'the page is as long as the whole lists');
    assert.deepEqual(r.shown, { open: true, flash: true, table: true, top: 8 }, '"Show certificate" on the last entry');
    assert.equal(r.lastDrawn, `cert-${(1000).toString(16).padStart(64, '0')}`, 'scrolled to the end, the last entry is there');
    assert.equal(r.seen, 1000, 'scrolling up a view at a time passes every entry');
    assert.equal(r.leftDocument, true, 'an entry scrolled far away is not in the document');
    assert.equal(r.reopened, true, 'and comes back open');
    assert.deepEqual([r.afterRefresh.open, r.afterRefresh.drawn], [0, true], 'a new View collapses every entry and keeps the place');
  });
}

for (const form of FORMS) {
  test(`keyboard flow: focus after a file leaves, after Close all and an unlock; Enter saves (${form} form)`, { skip }, () => {
    const r = result('keyboard', form);
    assert.equal(r.afterUnlock, 'row bundle.pfx', 'the unlocked file');
    // the row that took the place of the one that left
    assert.equal(r.afterFirst, `row ${r.order[1]}`);
    assert.equal(r.afterLast, 'add', 'no row after the last one: "Add files…"');
    assert.equal(r.afterAll, 'open', 'no file left: "Open files…"');
    assert.equal(r.afterClear, 'open');
    assert.deepEqual(r.converts, [['pfx', 'twelve chars'], ['pfx', 'twelve chars']], 'Enter in either field saves');
    assert.equal(r.enterShort, 'Use at least 8 characters.', 'with the same checks');
    assert.equal(r.dialogTabIndex, -1, 'the dialog itself is no Tab stop');
  });
}

for (const form of FORMS) {
  test(`a list longer than a page can scroll still reaches every row and scrolls one to one (${form} form)`, { skip }, () => {
    const r = result('scaled', form);
    // 60,000 chains would stand 9.6 million pixels high; the page gives them 8
    assert.ok(r.chainsHeight <= 8_000_000 + 20_000, String(r.chainsHeight));
    assert.equal(r.lastChain, 'host-59999.example.test', 'the end of the list is reached');
    assert.deepEqual(r.steps, Array(12).fill(-120), 'drawn rows move with the scroll');
    // In the page form the rows around the entry arrive after the jump and
    // the place is kept by scrolling at an offset of about 16 million
    // pixels, where the engine scrolls by whole pixels: within one of 8.
    const near = form === 'page' && r.shown && Math.abs(r.shown.top - 8) <= 1 ? 8 : r.shown && r.shown.top;
    assert.deepEqual(r.shown && { ...r.shown, top: near }, { open: true, top: 8 }, '"Show certificate" past the scaled list');
  });
}

test('the page form: rows fetched near the view, unfetched certificates reached, the place kept, stale rows dropped', { skip }, () => {
  const r = result('paged');
  const n = 3000;
  const hex = (i) => `cert-${i.toString(16).padStart(64, '0')}`;
  // "Show certificate" of a certificate not fetched: asked by id, opened at the top
  assert.deepEqual(r.far.call && r.far.call.args, [1, hex(n - 500).slice(5)]);
  assert.deepEqual([r.far.open, r.far.table, r.far.top, r.far.placeholders], [true, true, 8, 0]);
  // the convert dialog of a chain whose certificate is not fetched
  assert.equal(r.convertFetched, false);
  assert.equal(r.convert.call && r.convert.call.method, 'Certificate');
  assert.ok(r.convert.subject.startsWith(`${r.convert.name} — chain of `), r.convert.subject);
  // scrolled to the end, the last rows are drawn, with no placeholder in view
  assert.equal(r.end.last, hex(n));
  assert.equal(r.end.lastChain, `host-${n - 1}.example.test`);
  assert.equal(r.end.placeholders, 0);
  // the threshold click keeps the place; the rows in view came first
  assert.equal(r.clicked.top, r.click.top, 'the same row at the same place');
  assert.deepEqual([r.click.pill, r.clicked.pill], ['Valid · 5 days left', 'Expires in 5 days']);
  assert.deepEqual(r.clicked.drawnWith, { placeholders: 0, top: r.click.top }, 'drawn once, with its rows');
  assert.equal(Number(r.clicked.views), Number(r.click.views) + 1);
  assert.equal(r.clicked.generation, r.click.generation + 1);
  // rows answered for the View before are dropped and asked again
  assert.ok(r.stale.held.length > 0 && r.stale.held.every((a) => a[0] === r.stale.generation - 1), JSON.stringify(r.stale.held));
  assert.ok(r.stale.refetched.some((a) => a[0] === r.stale.generation && a[1] === 'certificates'), JSON.stringify(r.stale.refetched));
  assert.ok(r.stale.pills.length > 0 && r.stale.pills.every((p) => p.startsWith('Valid · ')), r.stale.pills.join());
  // batched calls of at most 500 rows, a few at once, never the whole list
  assert.ok(r.rows.every(([, , start, count]) => start >= 0 && count >= 1 && count <= 500));
  const fetched = r.rows.reduce((sum, a) => sum + a[3], 0);
  assert.ok(fetched < n, `${fetched} rows fetched of ${3 * n}`);
  assert.ok(r.mostFetching >= 2 && r.mostFetching <= 3, String(r.mostFetching));
  assert.equal(r.stateCalls, 1, 'no State call but the first');
});

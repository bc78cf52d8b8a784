// The markup builders and the decisions behind them, checked on the sample
// View and on small hand-made records.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  sortFiles,
  fileSubtitle,
  countOf,
  verdictLine,
  chainTone,
  chainMissingRow,
  keyOwnerText,
  convertSubtitle,
  targetOptions,
  targetFields,
} from '../dist/assets/text.js';
import * as markup from '../dist/assets/markup.js';

// The builders answer Markup; the checks below read its text.
const text = (build) => (...args) => String(build(...args));
const fileHtml = text(markup.fileHtml);
const verdictHtml = text(markup.verdictHtml);
const findingsHtml = text(markup.findingsHtml);
const chainHtml = text(markup.chainHtml);
const chainsHtml = text(markup.chainsHtml);
const certHtml = text(markup.certHtml);
const keyHtml = text(markup.keyHtml);
const targetsHtml = text(markup.targetsHtml);
const skeletonHtml = text(markup.skeletonHtml);

const samples = JSON.parse(readFileSync(new URL('../dev/sample-views.json', import.meta.url), 'utf8'));
const analysis = samples.workspace.analysis;

// Text content of a markup fragment, with the five escapes undone.
function textOf(html) {
  return html
    .replace(/<[^>]*>/g, '')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, '&');
}

test('files are drawn password first, then error, then ready, each group in load order', () => {
  const files = [
    { name: 'A', state: 'ready' },
    { name: 'B', state: 'error' },
    { name: 'C', state: 'password' },
    { name: 'D', state: 'ready' },
    { name: 'E', state: 'password' },
    { name: 'F', state: 'error' },
  ];
  assert.deepEqual(
    sortFiles(files).map((f) => f.name),
    ['C', 'E', 'B', 'F', 'A', 'D'],
  );
  assert.deepEqual(files.map((f) => f.name), ['A', 'B', 'C', 'D', 'E', 'F'], 'input untouched');
});

test('file subtitles', () => {
  const cases = [
    [{ state: 'ready', format: 'PEM', certificates: 3, keys: 0 }, 'PEM · 3 certificates'],
    [{ state: 'ready', format: 'PKCS#12', certificates: 1, keys: 1 }, 'PKCS#12 · 1 certificate · 1 key'],
    [{ state: 'ready', format: 'PKCS#12', certificates: 2, keys: 2 }, 'PKCS#12 · 2 certificates · 2 keys'],
    [{ state: 'ready', format: 'PEM', certificates: 0, keys: 1 }, 'PEM · 0 certificates · 1 key'],
    [{ state: 'password', format: '', certificates: 0, keys: 0 }, 'Password protected'],
    [{ state: 'error', format: '', certificates: 0, keys: 0 }, 'Not loaded'],
    [{ state: 'ready', format: 'DER' }, 'DER · 0 certificates'],
  ];
  for (const [file, want] of cases) assert.equal(fileSubtitle(file), want);
});

test('a password file carries an unlock form and its error; names are escaped everywhere', () => {
  const html = fileHtml({
    id: 'abc123',
    name: 'a<b>"c\'.pfx',
    state: 'password',
    error: 'Incorrect password. Check the password and try again',
    format: '',
    certificates: 0,
    keys: 0,
  });
  assert.ok(!html.includes('<b>'));
  assert.match(html, /<li class="file password" tabindex="-1">/);
  assert.match(html, /title="a&lt;b&gt;&quot;c&#39;\.pfx"><bdi>a&lt;b&gt;&quot;c&#39;\.pfx<\/bdi><\/strong>/);
  assert.match(html, /aria-label="Close a&lt;b&gt;&quot;c&#39;\.pfx"/);
  assert.match(html, /<form class="unlock" data-id="abc123">/);
  assert.match(html, /<label class="sr" for="unlock-abc123">Password for <bdi>a&lt;b&gt;&quot;c&#39;\.pfx<\/bdi><\/label>/);
  assert.match(html, /placeholder="PFX password" autocomplete="off"/);
  assert.match(html, />Open<\/button><\/form><p class="field-error">Incorrect password/);
  assert.match(html, /class="remove" data-id="abc123" title="Close"/);
  assert.match(html, />×<\/button>/);

  const fresh = fileHtml({ id: 'x', name: 'b.pfx', state: 'password', error: '', certificates: 0, keys: 0 });
  assert.ok(!fresh.includes('field-error'), 'no error line without an error');

  const broken = fileHtml({ id: 'y', name: 'c.p7b', state: 'error', error: 'File is empty', certificates: 0, keys: 0 });
  assert.ok(!broken.includes('<form'));
  assert.match(broken, /<p class="field-error">File is empty<\/p>/);

  const ready = fileHtml({ id: 'z', name: 'd.pem', state: 'ready', error: '', format: 'PEM', certificates: 1, keys: 0 });
  assert.ok(!ready.includes('<form') && !ready.includes('field-error'));
  assert.ok(!ready.includes('protection'), 'no protection line without the member');
});

test('a PKCS#12 file that was read shows how it is protected, in one line', () => {
  const file = { id: 'p', name: 'a.pfx', state: 'ready', error: '', format: 'PKCS#12', certificates: 1, keys: 1 };
  const line = (protection) => /<span class="muted protection">([^<]*)<\/span>/.exec(fileHtml({ ...file, protection }));
  assert.equal(line({ summary: 'AES-256 · SHA-256 MAC · 2048 iterations', mac: {} })[1], 'AES-256 · SHA-256 MAC · 2048 iterations');
  assert.equal(line({ summary: '<3DES> & SHA-1' })[1], '&lt;3DES&gt; &amp; SHA-1');
  for (const absent of [undefined, null, {}, { summary: '' }, { summary: 7 }, 'AES']) assert.equal(line(absent), null, JSON.stringify(absent));
  // it follows the subtitle, which stays the first muted line
  assert.match(fileHtml({ ...file, protection: { summary: 'x' } }), /<span class="muted">PKCS#12 · 1 certificate · 1 key<\/span><span class="muted protection">x<\/span><\/div>/);
});

test('verdict line and count boxes', () => {
  assert.equal(verdictLine(analysis), '5 certificates · 2 private keys · checked 2025-05-07 09:05 UTC');
  assert.equal(
    verdictLine({ certificates: [{}], keys: [{}], generatedAt: 'garbage' }),
    '1 certificate · 1 private key · checked ',
  );
  const boxes = (counts) =>
    [...verdictHtml({ verdictText: '', counts, certificates: [], keys: [] }).matchAll(
      /<div class="(\w+)"><strong>(\d+)<\/strong><span>(\w+)<\/span><\/div>/g,
    )].map((m) => `${m[1]}:${m[2]}:${m[3]}`);
  assert.deepEqual(boxes({ error: 2 }), ['error:2:errors', 'warning:0:warnings', 'info:0:notes', 'ok:0:passed']);
  assert.deepEqual(boxes({ ok: 1, info: 1 }), ['error:0:errors', 'warning:0:warnings', 'info:1:notes', 'ok:1:passed']);
  assert.deepEqual(boxes(undefined), ['error:0:errors', 'warning:0:warnings', 'info:0:notes', 'ok:0:passed']);
  assert.equal(countOf({ warning: 3 }, 'warning'), 3);
  assert.equal(countOf({}, 'warning'), 0);
  const html = verdictHtml({ ...analysis, verdictText: 'A <i>verdict</i>' });
  assert.match(html, /<p class="eyebrow">RESULT<\/p><h2>A &lt;i&gt;verdict&lt;\/i&gt;<\/h2>/);
});

test('findings: pill per severity, link only with a certificate, placeholder when empty', () => {
  assert.equal(findingsHtml([]), '<p class="muted">No findings.</p>');
  const html = findingsHtml(analysis.findings);
  const rows = html.split('<div class="finding ').slice(1);
  assert.equal(rows.length, analysis.findings.length);
  rows.forEach((row, i) => {
    const f = analysis.findings[i];
    const label = { error: 'Error', warning: 'Warning', info: 'Note', ok: 'Passed' }[f.severity];
    assert.ok(row.startsWith(`${f.severity}"><span class="pill ${f.severity}">${label}</span>`), row);
    assert.equal(row.includes('Show certificate'), Boolean(f.certificateId), f.title);
    if (f.certificateId) assert.ok(row.includes(`data-cert="${f.certificateId}"`));
  });
  assert.ok(html.includes('Expires soon: dev &lt;b&gt;box&lt;/b&gt; (Self-signed)'));
  assert.ok(!findingsHtml([{ severity: 'info', title: 't', detail: 'd', certificateId: '' }]).includes('Show certificate'));
});

test('chain status tones and the extra last row', () => {
  const cases = [
    ['complete', 'ok', null],
    ['root-not-provided', 'ok', ['Issuer not provided', 'Usually in the client trust store']],
    ['issuer-missing', 'warning', ['Issuer not provided', 'Add the intermediate certificate']],
    ['self-signed', 'info', null],
    ['root-only', 'info', null],
    ['future-status', 'info', null],
  ];
  for (const [status, tone, row] of cases) {
    assert.equal(chainTone(status), tone, status);
    const missing = chainMissingRow(status);
    assert.deepEqual(missing ? [missing.title, missing.note] : null, row, status);
    const html = chainHtml({ leafId: 'L', name: 'n', status, summary: 's', links: [{ certificateId: 'L', name: 'n', role: 'End entity', validity: 'valid' }] });
    assert.ok(html.includes(`<p class="${tone}-text">s</p>`), status);
    assert.equal(html.includes('<li class="missing"><span class="node"></span>'), row !== null, status);
  }
});

test('chain cards: links leaf first, key pill on the first link only, convert button with the leaf', () => {
  const www = analysis.chains.find((c) => c.name === 'www.example.test');
  const html = chainHtml(www);
  assert.match(html, new RegExp(`class="secondary small convert" data-leaf="${www.leafId}">Convert…</button>`));
  const links = html.split('<li>').slice(1);
  assert.equal(links.length, 3);
  assert.ok(links[0].includes('<span class="pill ok">key</span>'));
  assert.ok(!links[1].includes('pill') && !links[2].includes('pill'));
  assert.deepEqual(links.map(textOf), [
    'www.example.testEnd entity · validkey',
    'Example Issuing CA 1Intermediate CA · valid',
    'Example Root CARoot CA · valid',
  ]);
  const noKey = chainHtml({ ...www, keyId: undefined });
  assert.ok(!noKey.includes('>key<'));
  const soon = chainHtml({
    leafId: 'x', name: 'x', status: 'self-signed', summary: '',
    links: [{ certificateId: 'x', name: 'x', role: 'Self-signed', validity: 'not-yet-valid' }],
  });
  assert.ok(soon.includes('<span class="node error"></span>'));
  assert.ok(soon.includes('Self-signed · not yet valid'));
  assert.equal(chainsHtml([]), '<p class="muted">Open certificates to build chains.</p>');
});

function rowsOf(html) {
  return [...html.matchAll(/<tr><th scope="row">([^<]*)<\/th><td>(.*?)<\/td><\/tr>/g)].map((m) => [m[1], m[2]]);
}

test('certificate entries: collapsed, id "cert-" + id, rows in order, empty rows left out', () => {
  const www = analysis.certificates[0];
  const html = certHtml(www);
  assert.ok(html.startsWith(`<details class="cert" id="cert-${www.id}"><summary>`));
  assert.ok(!/<details[^>]* open/.test(html));
  assert.ok(html.includes('<span class="pill ok">Valid · 274 days left</span>'));
  assert.ok(html.includes('End entity · issued by <bdi>Example Issuing CA 1</bdi>'));
  const rows = rowsOf(html);
  assert.deepEqual(rows.map((r) => r[0]), [
    'Subject', 'Issuer', 'Valid from', 'Valid until', 'DNS names', 'IP addresses', 'Public key',
    'Signature algorithm', 'Key usage', 'Extended key usage', 'Serial number', 'SHA-1 fingerprint',
    'SHA-256 fingerprint', 'Subject key ID', 'Authority key ID', 'Found in',
  ]);
  const row = Object.fromEntries(rows);
  assert.equal(row['Valid from'], '2025-01-10 00:00 UTC');
  assert.equal(row['DNS names'], www.dnsNames.map((d) => `<span class="chip">${d}</span>`).join(''));
  assert.equal(
    row['SHA-256 fingerprint'],
    `<span class="mono">${www.sha256}</span> <button type="button" class="copy" title="Copy" data-copy="${www.sha256}">Copy</button>`,
  );
  for (const label of ['Subject', 'Issuer', 'Public key', 'Key usage', 'Found in']) {
    assert.ok(!row[label].includes('Copy'), label);
  }

  const bare = certHtml({
    id: 'b', subjectName: 'x', issuerName: '', role: 'End entity', validity: 'valid', daysRemaining: 1,
    subject: 'CN=x', issuer: '', notBefore: 'bad', notAfter: '2030-01-01T00:00:00Z',
    dnsNames: [], ipAddresses: [], emailAddresses: [], uris: [], keyUsage: [], extKeyUsage: [],
    keyDescription: 'Ed25519 (256-bit)', signatureAlgorithm: 'Ed25519', serialNumber: '01',
    sha1: 'AA', sha256: 'BB', subjectKeyId: '', authorityKeyId: '', sources: ['x.pem'],
  });
  assert.deepEqual(rowsOf(bare).map((r) => r[0]), [
    'Subject', 'Valid until', 'Public key', 'Signature algorithm', 'Serial number',
    'SHA-1 fingerprint', 'SHA-256 fingerprint', 'Found in',
  ]);

  const dev = certHtml(analysis.certificates.find((c) => c.role === 'Self-signed'));
  assert.ok(!dev.includes('<b>'), 'names with markup stay text');
  assert.ok(dev.includes('<strong><bdi>dev &lt;b&gt;box&lt;/b&gt;</bdi></strong>'));
  assert.ok(dev.includes('O=Dev &amp; Test'));
});

test('a copy button of a list value carries the elements joined with ", "', () => {
  // No list row is monospace today; the rule still holds if one becomes so.
  const html = certHtml({ id: 'c', serialNumber: ['01', '02'], sources: [] });
  assert.ok(html.includes('data-copy="01, 02"'));
});

test('private keys name the certificate they belong to, or none', () => {
  const certs = analysis.certificates;
  assert.equal(keyOwnerText(analysis.keys[0], certs), 'From site.key · belongs to www.example.test');
  assert.equal(keyOwnerText(analysis.keys[1], certs), 'From stray.key · belongs to no provided certificate');
  assert.equal(
    keyOwnerText({ source: 'k.key', certificateId: 'f'.repeat(64), matched: true }, certs),
    'From k.key · belongs to no provided certificate',
  );
  assert.ok(keyHtml(analysis.keys[0], certs).startsWith('<div class="key-row"><span class="pill ok">Matches</span>'));
  assert.ok(keyHtml(analysis.keys[1], certs).startsWith('<div class="key-row"><span class="pill error">No match</span>'));
  assert.ok(keyHtml({ description: '<x>', source: 'a&b', matched: false }, certs).includes('&lt;x&gt;'));
});

test('convert dialog: subtitle, options by key, fields by target', () => {
  const leaf = analysis.certificates.find((c) => c.subjectName === 'legacy.example.test');
  const chain = analysis.chains.find((c) => c.leafId === leaf.id);
  assert.equal(
    convertSubtitle(leaf, chain),
    'legacy.example.test — chain of 1 certificate, no matching private key loaded.',
  );
  const www = analysis.chains.find((c) => c.name === 'www.example.test');
  assert.equal(
    convertSubtitle(analysis.certificates[0], www),
    'www.example.test — chain of 3 certificates, matching private key loaded.',
  );
  assert.equal(
    convertSubtitle({ subjectName: 'Leaf A' }, { links: [{}, {}], keyId: '' }),
    'Leaf A — chain of 2 certificates, no matching private key loaded.',
  );

  const order = ['pem-chain', 'der', 'p7b', 'pfx', 'pem-chain-key', 'key-pem', 'pfx-compat'];
  const withKey = targetOptions(true);
  assert.deepEqual(withKey.map((o) => o.target), order);
  assert.ok(withKey.every((o) => !o.disabled && !o.detail.endsWith('Requires the matching private key.')));
  const without = targetOptions(false);
  assert.deepEqual(without.filter((o) => o.disabled).map((o) => o.target), ['pfx', 'pem-chain-key', 'key-pem', 'pfx-compat']);
  assert.deepEqual(withKey[6], {
    target: 'pfx-compat',
    label: 'PKCS#12 / PFX for older systems',
    detail: 'For Windows Server 2016, older macOS, Android and Java. Weaker encryption (3DES, SHA-1): use only where the default PFX is refused.',
    disabled: false,
  });
  for (const o of without) {
    assert.equal(o.detail.endsWith('. Requires the matching private key.'), o.disabled, o.target);
  }

  const html = targetsHtml(false);
  assert.ok(html.startsWith('<legend>Output format</legend>'));
  assert.match(html, /<input type="radio" name="target" value="pem-chain" checked>/);
  assert.match(html, /<label class="target disabled"><input type="radio" name="target" value="pfx" disabled>/);
  assert.equal((html.match(/ checked/g) || []).length, 1);

  assert.deepEqual(targetFields('pfx'), { pfx: true, compat: false, caution: false });
  assert.deepEqual(targetFields('pfx-compat'), { pfx: true, compat: true, caution: false });
  assert.deepEqual(targetFields('key-pem'), { pfx: false, compat: false, caution: true });
  assert.deepEqual(targetFields('pem-chain-key'), { pfx: false, compat: false, caution: true });
  for (const t of ['pem-chain', 'der', 'p7b']) assert.deepEqual(targetFields(t), { pfx: false, compat: false, caution: false });
});

test('skeleton holds every id the page relies on, in document order', () => {
  const html = skeletonHtml();
  const ids = [...html.matchAll(/ id="([^"]+)"/g)].map((m) => m[1]);
  const wanted = [
    'clear', 'open', 'notice', 'empty', 'open-empty', 'loaded', 'file-count', 'files', 'add', 'soon',
    'report-html', 'report-json', 'limitations', 'verdict', 'finding-count', 'findings', 'chains',
    'cert-count', 'certificates', 'keys-panel', 'keys', 'status', 'convert-dialog', 'convert-title',
    'convert-subject', 'targets', 'key-warning', 'pfx-fields', 'pfx-password', 'pfx-confirm',
    'convert-error', 'convert-save',
  ];
  assert.deepEqual(ids.filter((id) => wanted.includes(id)), wanted);
  assert.match(html, /<select id="soon"><option value="7">7 days<\/option><option value="14">14 days<\/option><option value="30">30 days<\/option><option value="60">60 days<\/option><option value="90">90 days<\/option><\/select>/);
  assert.match(html, /<div id="notice" class="notice" role="status" aria-live="polite" hidden><\/div>/);
  assert.match(html, /<button type="button" id="clear" class="ghost" hidden>Close all<\/button>\s*<button type="button" id="open" class="primary">Open files…<\/button>/);
  assert.match(html, /<p id="convert-error" class="field-error" role="alert"><\/p>/);
  assert.match(html, /<dialog id="convert-dialog" aria-labelledby="convert-title" tabindex="-1">/);
  assert.equal((html.match(/autocomplete="new-password"/g) || []).length, 2);
  assert.match(textOf(html), /KESTIVAR · v1\.0\.1/);
  assert.match(textOf(html), /Reports list certificates, fingerprints and findings\. Private keys and passwords are never included\./);
});

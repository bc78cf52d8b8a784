// The html`` tagged template: every interpolated value is escaped unless it
// is Markup, so a builder cannot forget to escape; and every builder, fed
// hostile text in every field, leaves that text as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as markup from '../dist/assets/markup.js';
import * as text from '../dist/assets/text.js';

const { html, raw, Markup, setMarkup } = markup;

test('interpolated values are escaped; Markup and raw pass unchanged; arrays are joined', () => {
  const cases = [
    [html`<b>${'<i>&"\''}</b>`, '<b>&lt;i&gt;&amp;&quot;&#39;</b>'],
    [html`<p title="${'" onmouseover="x'}">`, '<p title="&quot; onmouseover=&quot;x">'],
    [html`${undefined}|${null}|${0}|${42}|${false}`, '||0|42|false'],
    [html`<ul>${['<a>', html`<li>${'<b>'}</li>`]}</ul>`, '<ul>&lt;a&gt;<li>&lt;b&gt;</li></ul>'],
    [html`${[[1, '<'], []]}`, '1&lt;'],
    [html`<x>${raw('<br>')}</x>`, '<x><br></x>'],
    [html`${html`${html`${'&'}`}`}`, '&amp;', 'nested templates escape once'],
    // an object that merely looks like markup is not trusted
    [html`${{ text: '<b>', toString: () => '<b>' }}`, '&lt;b&gt;'],
    [html`plain`, 'plain'],
  ];
  for (const [built, want, note] of cases) {
    assert.ok(built instanceof Markup);
    assert.equal(String(built), want, note || want);
  }
});

test('setMarkup takes only what the template built', () => {
  const element = { innerHTML: '' };
  setMarkup(element, html`<b>${'<x>'}</b>`);
  assert.equal(element.innerHTML, '<b>&lt;x&gt;</b>');
  for (const value of ['<b>', { text: '<b>' }, null, undefined, 1]) {
    assert.throws(() => setMarkup(element, value), TypeError);
  }
  assert.equal(element.innerHTML, '<b>&lt;x&gt;</b>', 'a refused value leaves the element as it was');
});

// A value that would change the markup if any builder inserted it unescaped.
const EVIL = `<q-evil x='1' y="2">&amp;`;
const ESCAPED = '&lt;q-evil x=&#39;1&#39; y=&quot;2&quot;&gt;&amp;amp;';

// Every string and every string element in `value` replaced by EVIL.
function poison(value) {
  if (typeof value === 'string') return EVIL;
  if (Array.isArray(value)) return value.map(poison);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, poison(v)]));
  return value;
}

test('no builder lets a backend value through unescaped', () => {
  const samples = JSON.parse(readFileSync(new URL('../dev/sample-views.json', import.meta.url), 'utf8'));
  const ws = poison(samples.workspace);
  const a = ws.analysis;
  // keep the values that pick a branch, so that every branch is drawn
  const real = samples.workspace;
  const files = ws.files.map((f, i) => ({ ...f, state: real.files[i].state }));
  const chains = a.chains.map((c, i) => ({ ...c, status: real.analysis.chains[i].status }));
  const built = [
    ...files.map((f) => markup.fileHtml(f)),
    markup.limitationsHtml(a.limitations),
    markup.verdictHtml(a),
    markup.findingsHtml(a.findings),
    markup.chainsHtml(chains),
    markup.certificatesHtml(a.certificates),
    markup.keysHtml(a.keys, a.certificates),
  ];
  for (const m of built) {
    const text = String(m);
    assert.ok(!text.includes('<q-evil'), text.slice(0, 200));
    assert.ok(text.includes(ESCAPED), text.slice(0, 200));
  }
});

test('names are isolated and file names show their bidi controls', () => {
  const rlo = '\u202e';
  const file = String(markup.fileHtml({ id: 'i', name: `${rlo}gpj.pem`, state: 'password', error: '' }));
  assert.ok(!file.includes(rlo), 'no bidi control of a file name reaches the page');
  assert.match(file, /<strong title="\[U\+202E\]gpj\.pem"><bdi>\[U\+202E\]gpj\.pem<\/bdi><\/strong>/);
  assert.match(file, /aria-label="Close \[U\+202E\]gpj\.pem"/);
  assert.match(file, /Password for <bdi>\[U\+202E\]gpj\.pem<\/bdi>/);

  // certificate names keep their characters, each inside an isolate
  const cert = { id: 'c', subjectName: `a${rlo}b`, issuerName: `c${rlo}d`, role: 'End entity', validity: 'valid', sources: [`${rlo}x.pem`] };
  const entry = String(markup.certHtml(cert));
  assert.ok(entry.includes(`<strong><bdi>a${rlo}b</bdi></strong>`));
  assert.ok(entry.includes(`issued by <bdi>c${rlo}d</bdi>`));
  assert.ok(entry.includes('<span class="chip">[U+202E]x.pem</span>'), 'the file it was found in');
  const chain = String(markup.chainHtml({ name: `n${rlo}`, leafId: 'c', status: 'complete', links: [{ certificateId: 'c', name: `l${rlo}`, role: 'r', validity: 'valid' }] }));
  assert.ok(chain.includes(`<h3><bdi>n${rlo}</bdi></h3>`) && chain.includes(`<bdi>l${rlo}</bdi></button>`));
  const key = String(markup.keyOwnerHtml({ source: `${rlo}k.key`, certificateId: 'c' }, [cert]));
  assert.equal(key, `From <bdi>[U+202E]k.key</bdi> · belongs to <bdi>a${rlo}b</bdi>`);
  assert.equal(String(markup.convertSubtitleHtml(cert, { links: [{}], keyId: '' })), `<bdi>a${rlo}b</bdi> — chain of 1 certificate, no matching private key loaded.`);
  const finding = String(markup.findingHtml({ severity: 'warning', title: `File not inspected: ${rlo}gpj.pem`, detail: rlo }));
  assert.ok(finding.includes('File not inspected: [U+202E]gpj.pem') && !finding.includes(rlo));
});

test('the isolated forms read as the plain texts', () => {
  const samples = JSON.parse(readFileSync(new URL('../dev/sample-views.json', import.meta.url), 'utf8'));
  const { certificates, keys, chains } = samples.workspace.analysis;
  const textOf = (m) => String(m).replace(/<[^>]*>/g, '').replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'");
  for (const key of keys) assert.equal(textOf(markup.keyOwnerHtml(key, certificates)), text.keyOwnerText(key, certificates));
  for (const chain of chains) {
    const cert = certificates.find((c) => c.id === chain.leafId);
    if (cert) assert.equal(textOf(markup.convertSubtitleHtml(cert, chain)), text.convertSubtitle(cert, chain));
  }
});

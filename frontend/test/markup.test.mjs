// The html`` tagged template: every interpolated value is escaped unless it
// is Markup, so a builder cannot forget to escape; and every builder, fed
// hostile text in every field, leaves that text as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as markup from '../dist/assets/markup.js';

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

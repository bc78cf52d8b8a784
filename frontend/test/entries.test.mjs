// Certificate entries are drawn without their detail table, which the page
// adds when an entry is opened: the two parts make up the whole entry.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as markup from '../dist/assets/markup.js';

const text = (build) => (...args) => String(build(...args));
const certEntryHtml = text(markup.certEntryHtml);
const certHtml = text(markup.certHtml);
const certTableHtml = text(markup.certTableHtml);
const itemsHtml = (items, build) => String(markup.itemsHtml(items, build));

const samples = JSON.parse(readFileSync(new URL('../dev/sample-views.json', import.meta.url), 'utf8'));
const certificates = samples.workspace.analysis.certificates;

test('an entry without its table plus the table is the whole entry', () => {
  const odd = { ...certificates[0], subjectName: "a$&b$'c", subject: 'CN=$1 $$' };
  for (const cert of [...certificates, odd]) {
    const entry = certEntryHtml(cert);
    assert.ok(entry.endsWith('</summary></details>'));
    assert.ok(!entry.includes('<table'));
    assert.equal(certHtml(cert), entry.slice(0, -'</details>'.length) + certTableHtml(cert) + '</details>');
  }
  assert.ok(certHtml(odd).includes('CN=$1 $$'), 'replacement patterns stay text');
  assert.ok(certHtml(odd).includes('a$&amp;b$&#39;c'));
});

test('itemsHtml joins the markup of each item in order', () => {
  assert.equal(itemsHtml(certificates, markup.certEntryHtml), certificates.map(certEntryHtml).join(''));
  assert.equal(itemsHtml([], markup.certEntryHtml), '');
});

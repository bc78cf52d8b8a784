// Text helpers of the page script: escaping, plurals, dates, labels, password
// rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  escapeHtml,
  plural,
  formatUtc,
  severityLabel,
  validityTone,
  validityPhrase,
  passwordProblem,
  rejectedNotice,
  errorText,
  reportSavedText,
  copySavedText,
  visibleName,
} from '../dist/assets/text.js';

test('escapeHtml escapes the five markup characters and turns absent values into ""', () => {
  const cases = [
    ['<b>bold</b>', '&lt;b&gt;bold&lt;/b&gt;'],
    [`a & b "c" 'd'`, 'a &amp; b &quot;c&quot; &#39;d&#39;'],
    ['&amp;', '&amp;amp;'],
    [undefined, ''],
    [null, ''],
    [42, '42'],
    [0, '0'],
    [false, 'false'],
    ['plain · text — ✓', 'plain · text — ✓'],
  ];
  for (const [input, want] of cases) assert.equal(escapeHtml(input), want, String(input));
});

test('plural adds an s unless the number is exactly 1', () => {
  assert.equal(plural(0, 'file'), '0 files');
  assert.equal(plural(1, 'file'), '1 file');
  assert.equal(plural(2, 'private key'), '2 private keys');
  assert.equal(plural(-1, 'day'), '-1 days');
});

test('formatUtc writes RFC 3339 times in UTC to the minute, and "" for anything unreadable', () => {
  const cases = [
    ['2025-03-07T09:05:59Z', '2025-03-07 09:05 UTC'],
    ['2025-03-07T09:05:00Z', '2025-03-07 09:05 UTC'],
    ['2025-03-07t09:05:59.999999999z', '2025-03-07 09:05 UTC'],
    // offsets are converted to UTC, across day, month and year ends
    ['2025-03-07T01:30:00+02:00', '2025-03-06 23:30 UTC'],
    ['2024-12-31T23:59:59-01:15', '2025-01-01 01:14 UTC'],
    ['2025-01-01T00:10:00+00:30', '2024-12-31 23:40 UTC'],
    ['2024-02-29T12:00:00Z', '2024-02-29 12:00 UTC'],
    ['0001-01-01T00:00:00Z', '0001-01-01 00:00 UTC'],
    ['9999-12-31T23:59:59Z', '9999-12-31 23:59 UTC'],
    // a leap second keeps its minute
    ['2016-12-31T23:59:60Z', '2016-12-31 23:59 UTC'],
    ['', ''],
    ['not a date', ''],
    ['2025-03-07', ''],
    ['2025-03-07T09:05Z', ''],
    ['2025-03-07T09:05:59', ''],
    ['2025-03-07 09:05:59Z', ''],
    ['2025-13-01T00:00:00Z', ''],
    ['2025-02-29T00:00:00Z', ''],
    ['2025-04-31T00:00:00Z', ''],
    ['2025-03-07T24:00:00Z', ''],
    ['2025-03-07T09:60:00Z', ''],
    ['2025-03-07T09:05:59+2:00', ''],
    ['2025-03-07T09:05:59Z ', ''],
    [undefined, ''],
    [null, ''],
    [1741338359, ''],
  ];
  for (const [input, want] of cases) assert.equal(formatUtc(input), want, String(input));
});

test('severityLabel and validityTone map the value sets', () => {
  assert.deepEqual(
    ['error', 'warning', 'info', 'ok', 'other', 'constructor'].map(severityLabel),
    ['Error', 'Warning', 'Note', 'Passed', '', ''],
  );
  assert.deepEqual(
    ['valid', 'expiring-soon', 'expired', 'not-yet-valid', 'anything'].map(validityTone),
    ['ok', 'warning', 'error', 'error', 'error'],
  );
});

test('validityPhrase uses the singular day only where the wording allows it', () => {
  const cases = [
    ['expired', -1, 'Expired 1 day ago'],
    ['expired', 0, 'Expired 0 days ago'],
    ['expired', -42, 'Expired 42 days ago'],
    ['not-yet-valid', 400, 'Not yet valid'],
    ['expiring-soon', 1, 'Expires in 1 day'],
    ['expiring-soon', 0, 'Expires in 0 days'],
    ['expiring-soon', 12, 'Expires in 12 days'],
    ['valid', 1, 'Valid · 1 days left'],
    ['valid', 274, 'Valid · 274 days left'],
    ['something-else', 5, 'Valid · 5 days left'],
    ['valid', undefined, 'Valid ·  days left'],
  ];
  for (const [validity, days, want] of cases) {
    assert.equal(validityPhrase(validity, days), want, `${validity} ${days}`);
  }
});

test('passwordProblem counts code points and checks the length before the match', () => {
  const grin = '\u{1F600}';
  const cases = [
    ['', '', 'Use at least 8 characters.'],
    ['abc', 'abc', 'Use at least 8 characters.'],
    ['abcdefg', 'abcdefgh', 'Use at least 8 characters.'],
    // four astral characters are eight UTF-16 units but only four characters
    [grin.repeat(4), grin.repeat(4), 'Use at least 8 characters.'],
    [grin.repeat(8), grin.repeat(8), ''],
    ['abcdefgh', 'abcdefgh', ''],
    ['abcdefgh', 'abcdefgx', 'The passwords do not match.'],
    ['abcdefgh', '', 'The passwords do not match.'],
    ['pässwörd', 'pässwörd', ''],
  ];
  for (const [password, confirm, want] of cases) {
    assert.equal(passwordProblem(password, confirm), want, `${password}/${confirm}`);
  }
});

test('notice texts', () => {
  assert.equal(
    rejectedNotice(['notes.txt: unsupported file type', 'x.pem: not a readable file']),
    'Skipped: notes.txt: unsupported file type; x.pem: not a readable file',
  );
  assert.equal(
    reportSavedText('certificate-report-2025-03-07.html'),
    'Saved certificate-report-2025-03-07.html. It contains no private keys or passwords.',
  );
  assert.equal(copySavedText('a.pem'), 'Saved a.pem. The original files were not changed.');
});

test('errorText takes the message of error objects and the text form of anything else', () => {
  assert.equal(errorText(new Error('This file is no longer loaded')), 'This file is no longer loaded');
  assert.equal(errorText(new TypeError('bad')), 'bad');
  assert.equal(errorText({ message: 'from a host object' }), 'from a host object');
  assert.equal(errorText('plain text'), 'plain text');
  assert.equal(errorText(7), '7');
});

test('visibleName writes out every bidi control and leaves other text alone', () => {
  const cases = [
    ['\u202egpj.pem', '[U+202E]gpj.pem'],
    ['a\u202ab\u202bc\u202cd\u202de', 'a[U+202A]b[U+202B]c[U+202C]d[U+202D]e'],
    ['\u2066x\u2067y\u2068z\u2069', '[U+2066]x[U+2067]y[U+2068]z[U+2069]'],
    ['\u200e\u200f\u061c', '[U+200E][U+200F][U+061C]'],
    // letters of right-to-left scripts are no controls
    ['שלום.pem', 'שלום.pem'],
    ['شهادة.crt', 'شهادة.crt'],
    ['plain.pem', 'plain.pem'],
    // the zero-width joiners are not bidi controls
    ['a\u200db\u200c', 'a\u200db\u200c'],
    [undefined, ''],
    [null, ''],
  ];
  for (const [input, want] of cases) assert.equal(visibleName(input), want, JSON.stringify(input));
});

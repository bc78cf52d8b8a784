// Olvanta page script: draws the workspace View that the backend answers and
// runs the user's actions. It holds no certificate logic of its own.
//
// Shell bridge contract (see frontend/BRIDGE.md for the long form)
// ----------------------------------------------------------------
// Backend calls (`callBackend(method, ...args)` in the page), tried in this order:
//  1. Injected object: `window.olvanta.call(method, args)` where `method` is one
//     of State, OpenFiles, AddFiles, Unlock, RemoveFile, Clear,
//     SetExpiringSoonDays, Convert, ExportReport and `args` is the array of
//     positional arguments. It returns a Promise that resolves with the answer
//     (a parsed object, or its JSON text) or rejects with an Error whose message
//     is the backend's error message.
//  2. WebKit message handler with reply (WebKitGTK >= 2.40):
//     `window.webkit.messageHandlers.olvanta.postMessage({method, args})`.
//     The Promise it returns resolves with the JSON text of the answer and
//     rejects with the backend's error message.
//  3. Neither present: every call fails with
//     "Desktop backend is unavailable. Run Olvanta.exe."
// Shell runtime (present when 1 or 2 is):
//  - Clipboard: `window.olvanta.clipboard(text)` when that function exists,
//    else `window.webkit.messageHandlers.clipboard.postMessage(text)` when that
//    handler exists, else `navigator.clipboard.writeText(text)`. A write counts
//    as done when its Promise (or plain return) does not fail.
//  - Drops: the page defines `window.olvantaDrop(paths)`; the shell calls it
//    with the array of full paths of the files dropped on the window.
//  - Refresh: the page defines `window.olvantaRefresh()`; the shell calls it
//    after it took in files on its own (command line), and the page asks for
//    State again.
//
// The module also exports its pure helpers so that they can be tested without a
// document; the page itself starts only when a document is present.

// ---------------------------------------------------------------------------
// Fixed texts and tables

export const BACKEND_UNAVAILABLE = 'Desktop backend is unavailable. Run Olvanta.exe.';
export const READY = 'Ready';

const SEVERITY_LABELS = { error: 'Error', warning: 'Warning', info: 'Note', ok: 'Passed' };

const FILE_RANKS = { password: 0, error: 1, ready: 2 };

export const EXTENSIONS = ['.cer', '.crt', '.pem', '.der', '.pfx', '.p12', '.p7b', '.key'];

export const SOON_CHOICES = [7, 14, 30, 60, 90];

export const CONVERT_TARGETS = [
  {
    target: 'pem-chain',
    label: 'PEM certificate chain',
    detail: 'Leaf first, then issuers. For web servers and most tools.',
    needsKey: false,
  },
  {
    target: 'der',
    label: 'DER certificate (.cer)',
    detail: 'The selected certificate only, binary encoding.',
    needsKey: false,
  },
  {
    target: 'p7b',
    label: 'PKCS#7 chain (.p7b)',
    detail: 'Certificates only, for Windows and Java imports.',
    needsKey: false,
  },
  {
    target: 'pfx',
    label: 'PKCS#12 / PFX with private key',
    detail: 'Certificate, issuers and key, protected by a new password (AES-256).',
    needsKey: true,
  },
  {
    target: 'pem-chain-key',
    label: 'PEM chain + private key',
    detail: 'One file with the chain and an UNENCRYPTED private key.',
    needsKey: true,
  },
  {
    target: 'key-pem',
    label: 'Private key only (.key)',
    detail: 'UNENCRYPTED PKCS#8 PEM private key.',
    needsKey: true,
  },
];

const REQUIRES_KEY = ' Requires the matching private key.';
const MIN_PFX_PASSWORD = 8;

// ---------------------------------------------------------------------------
// Text helpers

// Turns any value into text (absent and null become "") and escapes it for
// element content and double- or single-quoted attribute values.
export function escapeHtml(value) {
  const text = value === undefined || value === null ? '' : String(value);
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

// "0 files", "1 file", "2 files".
export function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

const RFC3339 =
  /^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:([Zz])|([+-])(\d{2}):(\d{2}))$/;

function two(n) {
  return String(n).padStart(2, '0');
}

// Reads an RFC 3339 date-time (RFC 3339 section 5.6) and writes it as
// "YYYY-MM-DD hh:mm UTC" in UTC, seconds dropped. Anything unreadable gives "".
export function formatUtc(text) {
  if (typeof text !== 'string') return '';
  const m = RFC3339.exec(text);
  if (!m) return '';
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  const daysInMonth = new Date(Date.UTC(2000, month, 0)).getUTCDate();
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  const maxDay = month === 2 ? (leap ? 29 : 28) : daysInMonth;
  if (month < 1 || month > 12 || day < 1 || day > maxDay) return '';
  if (hour > 23 || minute > 59 || second > 60) return '';
  let offset = 0;
  if (!m[7]) {
    const oh = Number(m[9]);
    const om = Number(m[10]);
    if (oh > 23 || om > 59) return '';
    offset = (m[8] === '-' ? -1 : 1) * (oh * 60 + om);
  }
  // Seconds are left out before the shift; offsets are whole minutes, so the
  // result is the same as truncating after it.
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  date.setUTCHours(hour, minute - offset, 0, 0);
  const y = date.getUTCFullYear();
  const yearText = y < 0 ? `-${String(-y).padStart(4, '0')}` : String(y).padStart(4, '0');
  return (
    `${yearText}-${two(date.getUTCMonth() + 1)}-${two(date.getUTCDate())} ` +
    `${two(date.getUTCHours())}:${two(date.getUTCMinutes())} UTC`
  );
}

export function severityLabel(severity) {
  return Object.hasOwn(SEVERITY_LABELS, severity) ? SEVERITY_LABELS[severity] : '';
}

export function validityTone(validity) {
  if (validity === 'valid') return 'ok';
  if (validity === 'expiring-soon') return 'warning';
  return 'error';
}

function dayCount(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : '';
}

// Pill text of a certificate's validity.
export function validityPhrase(validity, daysRemaining) {
  const n = dayCount(daysRemaining);
  switch (validity) {
    case 'expired': {
      const m = n === '' ? '' : Math.abs(n);
      return `Expired ${m} ${m === 1 ? 'day' : 'days'} ago`;
    }
    case 'not-yet-valid':
      return 'Not yet valid';
    case 'expiring-soon':
      return `Expires in ${n} ${n === 1 ? 'day' : 'days'}`;
    default:
      return `Valid · ${n} days left`;
  }
}

// Tone of a chain's summary line.
export function chainTone(status) {
  if (status === 'complete' || status === 'root-not-provided') return 'ok';
  if (status === 'issuer-missing') return 'warning';
  return 'info';
}

// The extra last row of a chain's link list, or null.
export function chainMissingRow(status) {
  if (status === 'root-not-provided') {
    return { title: 'Issuer not provided', note: 'Usually in the client trust store' };
  }
  if (status === 'issuer-missing') {
    return { title: 'Issuer not provided', note: 'Add the intermediate certificate' };
  }
  return null;
}

export function fileRank(state) {
  return Object.hasOwn(FILE_RANKS, state) ? FILE_RANKS[state] : FILE_RANKS.ready;
}

// The files in drawing order: waiting for a password, then failed, then ready;
// files of one state keep their order.
export function sortFiles(files) {
  return files
    .map((file, index) => ({ file, index }))
    .sort((a, b) => fileRank(a.file.state) - fileRank(b.file.state) || a.index - b.index)
    .map((entry) => entry.file);
}

export function fileSubtitle(file) {
  if (file.state === 'password') return 'Password protected';
  if (file.state === 'error') return 'Not loaded';
  const format = file.format === undefined || file.format === null ? '' : String(file.format);
  const certificates = countValue(file.certificates);
  const keys = countValue(file.keys);
  let text = `${format} · ${plural(certificates, 'certificate')}`;
  if (keys !== 0) text += ` · ${plural(keys, 'key')}`;
  return text;
}

// A count from the data; a missing one is 0.
function countValue(value) {
  return typeof value === 'number' ? value : 0;
}

// A severity count; a missing one is 0.
export function countOf(counts, severity) {
  return countValue(counts ? counts[severity] : undefined);
}

function list(value) {
  return Array.isArray(value) ? value : [];
}

export function verdictLine(analysis) {
  return (
    `${plural(list(analysis.certificates).length, 'certificate')} · ` +
    `${plural(list(analysis.keys).length, 'private key')} · checked ${formatUtc(analysis.generatedAt)}`
  );
}

// The line under a private key: its source and the certificate it belongs to.
export function keyOwnerText(key, certificates) {
  const id = key.certificateId;
  const owner = id ? list(certificates).find((cert) => cert.id === id) : undefined;
  const source = key.source === undefined || key.source === null ? '' : String(key.source);
  const tail = owner
    ? ` · belongs to ${owner.subjectName ?? ''}`
    : ' · belongs to no provided certificate';
  return `From ${source}${tail}`;
}

export function chainHasKey(chain) {
  return typeof chain.keyId === 'string' && chain.keyId !== '';
}

// The convert dialog's subtitle for a chain leaf.
export function convertSubtitle(cert, chain) {
  const keyText = chainHasKey(chain)
    ? ', matching private key loaded'
    : ', no matching private key loaded';
  return (
    `${cert.subjectName ?? ''} — chain of ` +
    `${plural(list(chain.links).length, 'certificate')}${keyText}.`
  );
}

// The dialog's options, with targets that need a key disabled when the chain
// has none.
export function targetOptions(hasKey) {
  return CONVERT_TARGETS.map((t) => {
    const disabled = t.needsKey && !hasKey;
    return {
      target: t.target,
      label: t.label,
      detail: disabled ? t.detail + REQUIRES_KEY : t.detail,
      disabled,
    };
  });
}

// Which optional parts of the convert dialog a target shows.
export function targetFields(target) {
  return {
    pfx: target === 'pfx',
    caution: target === 'pem-chain-key' || target === 'key-pem',
  };
}

// Checks a new PFX password and its confirmation; the length is counted in
// Unicode code points. Answers the problem text, or "" when there is none.
export function passwordProblem(password, confirmation) {
  if ([...password].length < MIN_PFX_PASSWORD) return 'Use at least 8 characters.';
  if (password !== confirmation) return 'The passwords do not match.';
  return '';
}

export function rejectedNotice(rejected) {
  return `Skipped: ${rejected.join('; ')}`;
}

export function errorText(failure) {
  if (failure instanceof Error) return failure.message;
  if (failure && typeof failure === 'object' && typeof failure.message === 'string') {
    return failure.message;
  }
  return String(failure);
}

export function reportSavedText(filename) {
  return `Saved ${filename}. It contains no private keys or passwords.`;
}

export function copySavedText(filename) {
  return `Saved ${filename}. The original files were not changed.`;
}

// ---------------------------------------------------------------------------
// Markup. Every value from the backend passes through escapeHtml; numbers that
// the page counts itself are inserted as they are.

export function brandMark(size, className) {
  return (
    `<svg class="${className}" width="${size}" height="${size}" viewBox="0 0 48 48" ` +
    'aria-hidden="true" focusable="false">' +
    '<rect x="4" y="4" width="40" height="40" rx="10" fill="#17263a"/>' +
    '<rect x="11" y="11" width="22" height="27" rx="3" fill="#e7edf6"/>' +
    '<path d="M15 18h14M15 23h14M15 28h8" stroke="#6d84a3" stroke-width="2.2" ' +
    'stroke-linecap="round" fill="none"/>' +
    '<circle cx="33" cy="32" r="10" fill="#17263a"/>' +
    '<circle cx="33" cy="32" r="8.5" fill="#dfad68"/>' +
    '<path d="M29.2 32l2.6 2.6l4.6 -5" fill="none" stroke="#17263a" stroke-width="2.4" ' +
    'stroke-linecap="round" stroke-linejoin="round"/>' +
    '</svg>'
  );
}

function panelHeading(title, extra) {
  return `<div class="panel-heading"><h2>${title}</h2>${extra || ''}</div>`;
}

export function skeletonHtml() {
  const chips = EXTENSIONS.map((ext) => `<span>${ext}</span>`).join('');
  const soon = SOON_CHOICES.map((d) => `<option value="${d}">${d} days</option>`).join('');
  return `
<header class="topbar">
  <div class="brand">
    ${brandMark(42, 'brand-mark')}
    <div class="brand-text">
      <strong>Olvanta</strong>
      <span class="maker">KESTIVAR <span class="dim">·</span> v1.0.1</span>
    </div>
  </div>
  <div class="offline"><span class="offline-dot"></span>Offline · nothing leaves this PC</div>
  <div class="top-actions">
    <button type="button" id="clear" class="ghost" hidden>Close all</button>
    <button type="button" id="open" class="primary">Open files…</button>
  </div>
</header>
<div id="notice" class="notice" role="status" aria-live="polite" hidden></div>
<main id="main">
  <section id="empty" class="empty">
    ${brandMark(84, 'large-icon')}
    <p class="eyebrow">CERTIFICATES, WITHOUT THE GUESSWORK</p>
    <h1>Inspect, check and convert certificates offline.</h1>
    <p class="lead">See subject, issuer, validity, SAN and fingerprints. Check the chain and whether the private key matches.<br>Convert a copy between PEM, DER, P7B and PFX.</p>
    <button type="button" id="open-empty" class="primary">Open certificate files…</button>
    <p class="drop-hint">Or drop one or more files anywhere in this window</p>
    <div class="formats">${chips}</div>
    <ul class="empty-features">
      <li>No network or accounts</li>
      <li>Passwords stay in memory</li>
      <li>Originals never modified</li>
    </ul>
    <p class="limits">Not in v1.0: revocation checks (OCSP/CRL), downloading missing certificates (AIA), trust-store validation, CSR generation, signing and editing.</p>
  </section>
  <section id="loaded" class="workspace" hidden>
    <aside class="side">
      <section class="panel">
        ${panelHeading('Files', '<span id="file-count" class="tiny"></span>')}
        <ul id="files" class="files"></ul>
        <button type="button" id="add" class="secondary full">Add files…</button>
        <p class="help">Add the certificate, its intermediates and the private key together to check the chain and the key match.</p>
      </section>
      <section class="panel">
        ${panelHeading('Settings')}
        <label class="field-label" for="soon">Warn when a certificate expires within</label>
        <select id="soon">${soon}</select>
      </section>
      <section class="panel">
        ${panelHeading('Report')}
        <p class="help">Reports list certificates, fingerprints and findings. Private keys and passwords are never included.</p>
        <div class="row">
          <button type="button" id="report-html" class="secondary">Save HTML…</button>
          <button type="button" id="report-json" class="secondary">Save JSON…</button>
        </div>
      </section>
      <section class="panel limits-panel">
        ${panelHeading('Not checked')}
        <ul id="limitations"></ul>
      </section>
    </aside>
    <div class="content">
      <section id="verdict" class="verdict info"></section>
      <section class="panel">
        ${panelHeading('Findings', '<span id="finding-count" class="tiny"></span>')}
        <div id="findings"></div>
      </section>
      <section class="panel">
        ${panelHeading('Chains', '<span class="tiny">Built only from the files you opened</span>')}
        <div id="chains"></div>
      </section>
      <section class="panel">
        ${panelHeading('Certificates', '<span id="cert-count" class="tiny"></span>')}
        <div id="certificates"></div>
      </section>
      <section id="keys-panel" class="panel">
        ${panelHeading('Private keys', '<span class="tiny">Key material is never displayed</span>')}
        <div id="keys"></div>
      </section>
    </div>
  </section>
</main>
<footer class="footer">
  <span>No telemetry · No uploads · No automatic downloads</span>
  <span id="status">${READY}</span>
</footer>
<dialog id="convert-dialog" aria-labelledby="convert-title">
  <h2 id="convert-title">Convert a copy</h2>
  <p id="convert-subject" class="muted"></p>
  <fieldset id="targets"></fieldset>
  <div id="key-warning" class="caution" hidden>The private key will be written <strong>unencrypted</strong>. Anyone with this file can use the key. Store it securely and delete copies you do not need.</div>
  <div id="pfx-fields" hidden>
    <label class="field-label" for="pfx-password">New PFX password</label>
    <input id="pfx-password" type="password" autocomplete="new-password">
    <label class="field-label" for="pfx-confirm">Confirm password</label>
    <input id="pfx-confirm" type="password" autocomplete="new-password">
    <p class="help">Encrypted with AES-256 (compatible with Windows 10 1709+, OpenSSL 1.1.1+ and Java 11+). The password is not stored.</p>
  </div>
  <p id="convert-error" class="field-error" role="alert"></p>
  <div class="dialog-actions">
    <button type="button" id="convert-cancel" class="ghost">Cancel</button>
    <button type="button" id="convert-save" class="primary">Save copy…</button>
  </div>
  <p class="tiny">A new file is always created. Existing files and the original are never overwritten.</p>
</dialog>`;
}

export function fileHtml(file) {
  const name = escapeHtml(file.name);
  const id = escapeHtml(file.id);
  const state = escapeHtml(file.state);
  let below = '';
  if (file.state === 'password') {
    below =
      `<form class="unlock" data-id="${id}">` +
      `<label class="sr" for="unlock-${id}">Password for ${name}</label>` +
      `<input id="unlock-${id}" type="password" placeholder="PFX password" autocomplete="off">` +
      '<button type="submit" class="primary small">Open</button>' +
      '</form>';
    if (file.error) below += `<p class="field-error">${escapeHtml(file.error)}</p>`;
  } else if (file.state === 'error') {
    below = `<p class="field-error">${escapeHtml(file.error)}</p>`;
  }
  return (
    `<li class="file ${state}">` +
    '<div class="file-head">' +
    '<span class="file-dot"></span>' +
    `<div class="file-name"><strong title="${name}">${name}</strong>` +
    `<span class="muted">${escapeHtml(fileSubtitle(file))}</span></div>` +
    `<button type="button" class="remove" data-id="${id}" title="Close" ` +
    `aria-label="Close ${name}">×</button>` +
    '</div>' +
    below +
    '</li>'
  );
}

export function limitationsHtml(limitations) {
  return list(limitations)
    .map((text) => `<li>${escapeHtml(text)}</li>`)
    .join('');
}

export function verdictHtml(analysis) {
  const counts = analysis.counts;
  const box = (tone, word) =>
    `<div class="${tone}"><strong>${countOf(counts, tone)}</strong><span>${word}</span></div>`;
  return (
    '<div class="verdict-text">' +
    '<p class="eyebrow">RESULT</p>' +
    `<h2>${escapeHtml(analysis.verdictText)}</h2>` +
    `<p class="muted">${escapeHtml(verdictLine(analysis))}</p>` +
    '</div>' +
    '<div class="counts">' +
    box('error', 'errors') +
    box('warning', 'warnings') +
    box('info', 'notes') +
    box('ok', 'passed') +
    '</div>'
  );
}

export function findingHtml(finding) {
  const severity = escapeHtml(finding.severity);
  const link = finding.certificateId
    ? `<button type="button" class="link" data-cert="${escapeHtml(finding.certificateId)}">` +
      'Show certificate</button>'
    : '';
  return (
    `<div class="finding ${severity}">` +
    `<span class="pill ${severity}">${escapeHtml(severityLabel(finding.severity))}</span>` +
    '<div class="finding-text">' +
    `<strong>${escapeHtml(finding.title)}</strong>` +
    `<p>${escapeHtml(finding.detail)}</p>` +
    link +
    '</div>' +
    '</div>'
  );
}

export function findingsHtml(findings) {
  const rows = list(findings);
  if (rows.length === 0) return '<p class="muted">No findings.</p>';
  return rows.map(findingHtml).join('');
}

export function chainHtml(chain) {
  const links = list(chain.links);
  const items = links.map((link, index) => {
    const validity = link.validity === undefined || link.validity === null ? '' : String(link.validity);
    const keyPill = index === 0 && chainHasKey(chain) ? '<span class="pill ok">key</span>' : '';
    return (
      '<li>' +
      `<span class="node ${validityTone(link.validity)}"></span>` +
      '<div class="link-text">' +
      `<button type="button" class="link strong" data-cert="${escapeHtml(link.certificateId)}">` +
      `${escapeHtml(link.name)}</button>` +
      `<span class="muted">${escapeHtml(link.role)} · ${escapeHtml(validity.replace(/-/g, ' '))}</span>` +
      '</div>' +
      keyPill +
      '</li>'
    );
  });
  const missing = chainMissingRow(chain.status);
  if (missing) {
    items.push(
      '<li class="missing">' +
        '<span class="node"></span>' +
        '<div class="link-text">' +
        `<strong>${missing.title}</strong>` +
        `<span class="muted">${missing.note}</span>` +
        '</div>' +
        '</li>',
    );
  }
  return (
    '<article class="chain">' +
    '<div class="chain-head">' +
    '<div>' +
    `<h3>${escapeHtml(chain.name)}</h3>` +
    `<p class="${chainTone(chain.status)}-text">${escapeHtml(chain.summary)}</p>` +
    '</div>' +
    `<button type="button" class="secondary small convert" data-leaf="${escapeHtml(chain.leafId)}">` +
    'Convert…</button>' +
    '</div>' +
    `<ol class="chain-links">${items.join('')}</ol>` +
    '</article>'
  );
}

export function chainsHtml(chains) {
  const cards = list(chains);
  if (cards.length === 0) return '<p class="muted">Open certificates to build chains.</p>';
  return cards.map(chainHtml).join('');
}

// Rows of a certificate's detail table: label, field, and whether the value is
// monospace with a copy button.
const CERT_ROWS = [
  ['Subject', 'subject', false],
  ['Issuer', 'issuer', false],
  ['Valid from', 'notBefore', false, formatUtc],
  ['Valid until', 'notAfter', false, formatUtc],
  ['DNS names', 'dnsNames', false],
  ['IP addresses', 'ipAddresses', false],
  ['Email addresses', 'emailAddresses', false],
  ['URIs', 'uris', false],
  ['Public key', 'keyDescription', false],
  ['Signature algorithm', 'signatureAlgorithm', false],
  ['Key usage', 'keyUsage', false],
  ['Extended key usage', 'extKeyUsage', false],
  ['Serial number', 'serialNumber', true],
  ['SHA-1 fingerprint', 'sha1', true],
  ['SHA-256 fingerprint', 'sha256', true],
  ['Subject key ID', 'subjectKeyId', true],
  ['Authority key ID', 'authorityKeyId', true],
  ['Found in', 'sources', false],
];

function certRow(label, value, mono) {
  let cell;
  if (Array.isArray(value)) {
    cell = value.map((item) => `<span class="chip">${escapeHtml(item)}</span>`).join('');
  } else {
    cell = escapeHtml(value);
  }
  if (mono) {
    const copyValue = Array.isArray(value) ? value.join(', ') : value;
    cell =
      `<span class="mono">${cell}</span> ` +
      `<button type="button" class="copy" title="Copy" data-copy="${escapeHtml(copyValue)}">Copy</button>`;
  }
  return `<tr><th scope="row">${label}</th><td>${cell}</td></tr>`;
}

// A certificate entry without its detail table. The page draws entries this
// way and adds the table when an entry is first opened (certTableHtml), so a
// workspace of thousands of certificates draws at once.
export function certEntryHtml(cert) {
  const tone = validityTone(cert.validity);
  return (
    `<details class="cert" id="cert-${escapeHtml(cert.id)}">` +
    '<summary>' +
    `<span class="node ${tone}"></span>` +
    '<span class="cert-title">' +
    `<strong>${escapeHtml(cert.subjectName)}</strong>` +
    `<span class="muted">${escapeHtml(cert.role)} · issued by ${escapeHtml(cert.issuerName)}</span>` +
    '</span>' +
    `<span class="pill ${tone}">${escapeHtml(validityPhrase(cert.validity, cert.daysRemaining))}</span>` +
    '</summary>' +
    '</details>'
  );
}

// The detail table of a certificate entry.
export function certTableHtml(cert) {
  const rows = [];
  for (const [label, field, mono, format] of CERT_ROWS) {
    let value = cert[field];
    if (format) value = format(value);
    if (value === undefined || value === null) continue;
    if (Array.isArray(value) ? value.length === 0 : String(value) === '') continue;
    rows.push(certRow(label, value, mono));
  }
  return `<table><tbody>${rows.join('')}</tbody></table>`;
}

// The complete entry, as it stands once opened.
export function certHtml(cert) {
  const entry = certEntryHtml(cert);
  const end = '</details>';
  return entry.slice(0, -end.length) + certTableHtml(cert) + end;
}

// The markup of several entries of one list, each drawn by `html`.
export function itemsHtml(items, html) {
  return items.map(html).join('');
}

export function certificatesHtml(certificates) {
  return list(certificates).map(certHtml).join('');
}

export function keyHtml(key, certificates) {
  const pill = key.matched
    ? '<span class="pill ok">Matches</span>'
    : '<span class="pill error">No match</span>';
  return (
    '<div class="key-row">' +
    pill +
    '<div class="key-text">' +
    `<strong>${escapeHtml(key.description)}</strong>` +
    `<p class="muted">${escapeHtml(keyOwnerText(key, certificates))}</p>` +
    '</div>' +
    '</div>'
  );
}

export function keysHtml(keys, certificates) {
  return list(keys)
    .map((key) => keyHtml(key, certificates))
    .join('');
}

export function targetsHtml(hasKey) {
  const options = targetOptions(hasKey).map(
    (option, index) =>
      `<label class="target${option.disabled ? ' disabled' : ''}">` +
      `<input type="radio" name="target" value="${option.target}"` +
      `${index === 0 ? ' checked' : ''}${option.disabled ? ' disabled' : ''}>` +
      '<span class="target-text">' +
      `<strong>${escapeHtml(option.label)}</strong>` +
      `<span class="muted">${escapeHtml(option.detail)}</span>` +
      '</span>' +
      '</label>',
  );
  return `<legend>Output format</legend>${options.join('')}`;
}

// ---------------------------------------------------------------------------
// Shell bridge

function asError(failure) {
  return failure instanceof Error ? failure : new Error(errorText(failure));
}

function parseAnswer(answer) {
  if (typeof answer === 'string') return JSON.parse(answer);
  if (answer === undefined || answer === null) throw new Error(BACKEND_UNAVAILABLE);
  return answer;
}

// The page's access to the desktop shell, over the window object `win`.
export function createBridge(win) {
  const injected = () => {
    const o = win ? win.olvanta : undefined;
    return o && typeof o.call === 'function' ? o : null;
  };
  const handler = (name) => {
    const handlers = win && win.webkit && win.webkit.messageHandlers;
    const h = handlers ? handlers[name] : undefined;
    return h && typeof h.postMessage === 'function' ? h : null;
  };

  return {
    // True when the shell runtime (drops, clipboard) is there.
    shellPresent() {
      return injected() !== null || handler('olvanta') !== null;
    },

    // Calls one backend method; resolves with its parsed answer, rejects with
    // an Error carrying the backend's message.
    async call(method, ...args) {
      const o = injected();
      const h = o ? null : handler('olvanta');
      if (!o && !h) throw new Error(BACKEND_UNAVAILABLE);
      let answer;
      try {
        answer = o ? await o.call(method, args) : await h.postMessage({ method, args });
      } catch (failure) {
        throw asError(failure);
      }
      return parseAnswer(answer);
    },

    // Writes text to the clipboard: the shell's write when it offers one,
    // otherwise the web view's own clipboard.
    async clipboardWrite(text) {
      const o = injected();
      if (o && typeof o.clipboard === 'function') {
        await o.clipboard(text);
        return;
      }
      const h = handler('clipboard');
      if (h) {
        await h.postMessage(text);
        return;
      }
      const clipboard = win && win.navigator ? win.navigator.clipboard : undefined;
      if (!clipboard || typeof clipboard.writeText !== 'function') {
        throw new Error('No clipboard');
      }
      await clipboard.writeText(text);
    },
  };
}

// ---------------------------------------------------------------------------
// The page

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

  doc.getElementById('app').innerHTML = skeletonHtml();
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
  function drawList(element, items, html) {
    element.innerHTML = itemsHtml(items.slice(0, FIRST_SLICE), html);
    if (items.length > FIRST_SLICE) {
      slices.pending.push({ element, items, html, next: FIRST_SLICE });
      scheduleSlice();
    }
  }

  function appendSlice(job, end) {
    const template = doc.createElement('template');
    template.innerHTML = itemsHtml(job.items.slice(job.next, end), job.html);
    job.element.append(template.content);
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
    const template = doc.createElement('template');
    template.innerHTML = certTableHtml(cert);
    entry.append(template.content);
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
    $('files').innerHTML = sortFiles(files).map(fileHtml).join('');

    const active = doc.activeElement;
    if (!active || active === doc.body || active === doc.documentElement) {
      const field = doc.querySelector('form.unlock input');
      if (field) field.focus();
    }

    $('limitations').innerHTML = limitationsHtml(analysis.limitations);

    const verdict = $('verdict');
    verdict.className = `verdict ${analysis.verdict === undefined ? '' : analysis.verdict}`.trim();
    verdict.innerHTML = verdictHtml(analysis);

    const findings = list(analysis.findings);
    $('finding-count').textContent = plural(findings.length, 'finding');
    if (findings.length === 0) $('findings').innerHTML = findingsHtml(findings);
    else drawList($('findings'), findings, findingHtml);

    const chains = list(analysis.chains);
    if (chains.length === 0) $('chains').innerHTML = chainsHtml(chains);
    else drawList($('chains'), chains, chainHtml);

    const certificates = list(analysis.certificates);
    $('cert-count').textContent = plural(certificates.length, 'certificate');
    slices.certificates = new Map(certificates.map((cert) => [`cert-${cert.id}`, cert]));
    drawList($('certificates'), certificates, certEntryHtml);
    if (whole) finishSlices();

    const keys = list(analysis.keys);
    $('keys-panel').hidden = keys.length === 0;
    $('keys').innerHTML = keysHtml(keys, certificates);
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
    $('targets').innerHTML = targetsHtml(chainHasKey(chain));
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

if (typeof window !== 'undefined' && typeof document !== 'undefined') {
  startPage(window, document);
}

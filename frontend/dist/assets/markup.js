// Markup of the page, built only through the `html` tagged template: every
// value placed in a template is escaped unless it is markup that a template
// built (a Markup) or that `raw` marks as such. Text that the page counts
// itself (numbers) is escaped too, which leaves it as it is.
import {
  EXTENSIONS,
  READY,
  SOON_CHOICES,
  chainHasKey,
  chainMissingRow,
  chainTone,
  countOf,
  escapeHtml,
  fileSubtitle,
  formatUtc,
  plural,
  list,
  keyOwnerText,
  protectionText,
  severityLabel,
  targetOptions,
  validityPhrase,
  validityTone,
  verdictLine,
  visibleName,
} from './text.js';

// Markup text that is safe to insert as it is.
export class Markup {
  constructor(text) {
    this.text = text;
  }

  toString() {
    return this.text;
  }
}

// Marks already-built markup text as safe. Only for text that no backend value
// reached unescaped.
export function raw(text) {
  return new Markup(String(text));
}

function part(value) {
  if (value instanceof Markup) return value.text;
  if (Array.isArray(value)) return value.map(part).join('');
  return escapeHtml(value);
}

// The tagged template: `html\`<b>${name}</b>\`` escapes `name`. Arrays are
// joined, each element treated the same way; Markup is inserted unchanged.
export function html(strings, ...values) {
  let text = strings[0];
  for (let i = 0; i < values.length; i++) text += part(values[i]) + strings[i + 1];
  return new Markup(text);
}

// Sets the content of `element` to built markup; anything else is refused, so
// no string can reach innerHTML without passing the template.
export function setMarkup(element, markup) {
  if (!(markup instanceof Markup)) throw new TypeError('markup must be built by html``');
  element.innerHTML = markup.text;
}

// A document fragment of built markup, for appending.
export function fragment(doc, markup) {
  const template = doc.createElement('template');
  setMarkup(template, markup);
  return template.content;
}

// A name inserted into the page, isolated so that no character in it can
// reorder the text around it (UAX #9 isolates).
export function nameHtml(value) {
  return html`<bdi>${value}</bdi>`;
}

// A file name: isolated, and its bidi controls shown as "[U+202E]".
export function fileNameHtml(value) {
  return nameHtml(visibleName(value));
}

export function brandMark(size, className) {
  return html`<svg class="${className}" width="${size}" height="${size}" viewBox="0 0 48 48" aria-hidden="true" focusable="false"><rect x="4" y="4" width="40" height="40" rx="10" fill="#17263a"/><rect x="11" y="11" width="22" height="27" rx="3" fill="#e7edf6"/><path d="M15 18h14M15 23h14M15 28h8" stroke="#6d84a3" stroke-width="2.2" stroke-linecap="round" fill="none"/><circle cx="33" cy="32" r="10" fill="#17263a"/><circle cx="33" cy="32" r="8.5" fill="#dfad68"/><path d="M29.2 32l2.6 2.6l4.6 -5" fill="none" stroke="#17263a" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/></svg>`;
}

function panelHeading(title, extra) {
  return html`<div class="panel-heading"><h2>${title}</h2>${extra || ''}</div>`;
}

export function skeletonHtml() {
  const chips = EXTENSIONS.map((ext) => html`<span>${ext}</span>`);
  const soon = SOON_CHOICES.map((d) => html`<option value="${d}">${d} days</option>`);
  return html`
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
        ${panelHeading('Files', html`<span id="file-count" class="tiny"></span>`)}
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
        ${panelHeading('Findings', html`<span id="finding-count" class="tiny"></span>`)}
        <div id="findings"></div>
      </section>
      <section class="panel">
        ${panelHeading('Chains', html`<span class="tiny">Built only from the files you opened</span>`)}
        <div id="chains"></div>
      </section>
      <section class="panel">
        ${panelHeading('Certificates', html`<span id="cert-count" class="tiny"></span>`)}
        <div id="certificates"></div>
      </section>
      <section id="keys-panel" class="panel">
        ${panelHeading('Private keys', html`<span class="tiny">Key material is never displayed</span>`)}
        <div id="keys"></div>
      </section>
    </div>
  </section>
</main>
<footer class="footer">
  <span>No telemetry · No uploads · No automatic downloads</span>
  <span id="status">${READY}</span>
</footer>
<dialog id="convert-dialog" aria-labelledby="convert-title" tabindex="-1">
  <h2 id="convert-title">Convert a copy</h2>
  <p id="convert-subject" class="muted"></p>
  <fieldset id="targets"></fieldset>
  <div id="key-warning" class="caution" hidden>The private key will be written <strong>unencrypted</strong>. Anyone with this file can use the key. Store it securely and delete copies you do not need.</div>
  <div id="pfx-fields" hidden>
    <label class="field-label" for="pfx-password">New PFX password</label>
    <input id="pfx-password" type="password" autocomplete="new-password">
    <label class="field-label" for="pfx-confirm">Confirm password</label>
    <input id="pfx-confirm" type="password" autocomplete="new-password">
    <p id="pfx-help" class="help">Encrypted with AES-256 (compatible with Windows 10 1709+, OpenSSL 1.1.1+ and Java 11+). The password is not stored.</p>
    <p id="pfx-compat-help" class="help" hidden>Encrypted with 3DES and a SHA-1 MAC, for systems that refuse the default PFX. The password is not stored.</p>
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
  const { id } = file;
  const name = visibleName(file.name);
  const summary = protectionText(file);
  const protection = summary ? html`<span class="muted protection">${summary}</span>` : '';
  let below = '';
  if (file.state === 'password') {
    below = html`<form class="unlock" data-id="${id}"><label class="sr" for="unlock-${id}">Password for ${nameHtml(name)}</label><input id="unlock-${id}" type="password" placeholder="PFX password" autocomplete="off"><button type="submit" class="primary small">Open</button></form>`;
    if (file.error) below = html`${below}<p class="field-error">${visibleName(file.error)}</p>`;
  } else if (file.state === 'error') {
    below = html`<p class="field-error">${visibleName(file.error)}</p>`;
  }
  return html`<li class="file ${file.state}" tabindex="-1"><div class="file-head"><span class="file-dot"></span><div class="file-name"><strong title="${name}">${nameHtml(name)}</strong><span class="muted">${fileSubtitle(file)}</span>${protection}</div><button type="button" class="remove" data-id="${id}" title="Close" aria-label="Close ${name}">×</button></div>${below}</li>`;
}

export function filesHtml(files) {
  return html`${list(files).map(fileHtml)}`;
}

export function limitationsHtml(limitations) {
  return html`${list(limitations).map((text) => html`<li>${text}</li>`)}`;
}

export function verdictHtml(analysis, certificates = list(analysis.certificates).length) {
  const counts = analysis.counts;
  const box = (tone, word) =>
    html`<div class="${tone}"><strong>${countOf(counts, tone)}</strong><span>${word}</span></div>`;
  return html`<div class="verdict-text"><p class="eyebrow">RESULT</p><h2>${analysis.verdictText}</h2><p class="muted">${verdictLine(analysis, certificates)}</p></div><div class="counts">${box('error', 'errors')}${box('warning', 'warnings')}${box('info', 'notes')}${box('ok', 'passed')}</div>`;
}

export function findingHtml(finding) {
  const severity = finding.severity;
  const link = finding.certificateId
    ? html`<button type="button" class="link" data-cert="${finding.certificateId}">Show certificate</button>`
    : '';
  return html`<div class="finding ${severity}"><span class="pill ${severity}">${severityLabel(severity)}</span><div class="finding-text"><strong>${visibleName(finding.title)}</strong><p>${visibleName(finding.detail)}</p>${link}</div></div>`;
}

export function findingsHtml(findings) {
  const rows = list(findings);
  if (rows.length === 0) return html`<p class="muted">No findings.</p>`;
  return html`${rows.map(findingHtml)}`;
}

export function chainHtml(chain) {
  const items = list(chain.links).map((link, index) => {
    const validity = link.validity === undefined || link.validity === null ? '' : String(link.validity);
    const keyPill = index === 0 && chainHasKey(chain) ? html`<span class="pill ok">key</span>` : '';
    return html`<li><span class="node ${validityTone(link.validity)}"></span><div class="link-text"><button type="button" class="link strong" data-cert="${link.certificateId}">${nameHtml(link.name)}</button><span class="muted">${link.role} · ${validity.replace(/-/g, ' ')}</span></div>${keyPill}</li>`;
  });
  const missing = chainMissingRow(chain.status);
  if (missing) {
    items.push(
      html`<li class="missing"><span class="node"></span><div class="link-text"><strong>${missing.title}</strong><span class="muted">${missing.note}</span></div></li>`,
    );
  }
  return html`<article class="chain"><div class="chain-head"><div><h3>${nameHtml(chain.name)}</h3><p class="${chainTone(chain.status)}-text">${chain.summary}</p></div><button type="button" class="secondary small convert" data-leaf="${chain.leafId}">Convert…</button></div><ol class="chain-links">${items}</ol></article>`;
}

export function chainsHtml(chains) {
  const cards = list(chains);
  if (cards.length === 0) return html`<p class="muted">Open certificates to build chains.</p>`;
  return html`${cards.map(chainHtml)}`;
}

// Rows of a certificate's detail table: label, field, whether the value is
// monospace with a copy button, and how the value is written.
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
  ['Found in', 'sources', false, undefined, visibleName],
];

function certRow(label, value, mono, show = (v) => v) {
  let cell = Array.isArray(value)
    ? html`${value.map((item) => html`<span class="chip">${show(item)}</span>`)}`
    : html`${show(value)}`;
  if (mono) {
    const copyValue = Array.isArray(value) ? value.join(', ') : value;
    cell = html`<span class="mono">${cell}</span> <button type="button" class="copy" title="Copy" data-copy="${copyValue}">Copy</button>`;
  }
  return html`<tr><th scope="row">${label}</th><td>${cell}</td></tr>`;
}

function certSummaryHtml(cert) {
  const tone = validityTone(cert.validity);
  return html`<summary><span class="node ${tone}"></span><span class="cert-title"><strong>${nameHtml(cert.subjectName)}</strong><span class="muted">${cert.role} · issued by ${nameHtml(cert.issuerName)}</span></span><span class="pill ${tone}">${validityPhrase(cert.validity, cert.daysRemaining)}</span></summary>`;
}

// A certificate entry without its detail table. The page draws entries this
// way and adds the table when an entry is first opened (certTableHtml), so a
// workspace of thousands of certificates draws at once.
export function certEntryHtml(cert) {
  return html`<details class="cert" id="cert-${cert.id}">${certSummaryHtml(cert)}</details>`;
}

// The detail table of a certificate entry.
export function certTableHtml(cert) {
  const rows = [];
  for (const [label, field, mono, format, show] of CERT_ROWS) {
    let value = cert[field];
    if (format) value = format(value);
    if (value === undefined || value === null) continue;
    if (Array.isArray(value) ? value.length === 0 : String(value) === '') continue;
    rows.push(certRow(label, value, mono, show));
  }
  return html`<table><tbody>${rows}</tbody></table>`;
}

// The complete entry, as it stands once opened.
export function certHtml(cert) {
  return html`<details class="cert" id="cert-${cert.id}">${certSummaryHtml(cert)}${certTableHtml(cert)}</details>`;
}

// The markup of several entries of one list, each drawn by `build`.
export function itemsHtml(items, build) {
  return html`${items.map((item) => build(item))}`;
}

export function certificatesHtml(certificates) {
  return html`${list(certificates).map(certHtml)}`;
}

export function keyHtml(key, certificates) {
  const pill = key.matched
    ? html`<span class="pill ok">Matches</span>`
    : html`<span class="pill error">No match</span>`;
  return html`<div class="key-row">${pill}<div class="key-text"><strong>${key.description}</strong><p class="muted">${keyOwnerHtml(key, certificates)}</p></div></div>`;
}

// keyOwnerText with the file name and the certificate's name isolated.
export function keyOwnerHtml(key, certificates) {
  const id = key.certificateId;
  const owner = id ? list(certificates).find((cert) => cert.id === id) : undefined;
  const tail = owner
    ? html` · belongs to ${nameHtml(owner.subjectName ?? '')}`
    : ' · belongs to no provided certificate';
  return html`From ${fileNameHtml(key.source)}${tail}`;
}

// The convert dialog's subtitle (convertSubtitle), with the name isolated.
export function convertSubtitleHtml(cert, chain) {
  const keyText = chainHasKey(chain) ? ', matching private key loaded' : ', no matching private key loaded';
  return html`${nameHtml(cert.subjectName ?? '')} — chain of ${plural(list(chain.links).length, 'certificate')}${keyText}.`;
}

export function keysHtml(keys, certificates) {
  return html`${list(keys).map((key) => keyHtml(key, certificates))}`;
}

export function targetsHtml(hasKey) {
  const options = targetOptions(hasKey).map(
    (option, index) =>
      html`<label class="target${option.disabled ? ' disabled' : ''}"><input type="radio" name="target" value="${option.target}"${index === 0 ? raw(' checked') : ''}${option.disabled ? raw(' disabled') : ''}><span class="target-text"><strong>${option.label}</strong><span class="muted">${option.detail}</span></span></label>`,
  );
  return html`<legend>Output format</legend>${options}`;
}

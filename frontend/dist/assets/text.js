// Fixed texts of the page and the pure helpers that turn the backend's
// values into text: plurals, dates, labels, tones, the password rule. Nothing
// here touches a document, so every helper runs under Node as it does in the
// window.

// ---------------------------------------------------------------------------
// Fixed texts and tables

// Shown for every call when the page runs without the program; it names the
// program as the platform calls it.
export const BACKEND_UNAVAILABLE_WINDOWS = 'Desktop backend is unavailable. Run Olvanta.exe.';
export const BACKEND_UNAVAILABLE_LINUX = 'Desktop backend is unavailable. Run olvanta.';

// The text for the platform that `nav` (a navigator) reports.
export function backendUnavailable(nav) {
  const platform = nav ? `${nav.platform || ''} ${nav.userAgent || ''}` : '';
  return /\bWin/.test(platform) ? BACKEND_UNAVAILABLE_WINDOWS : BACKEND_UNAVAILABLE_LINUX;
}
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
  {
    target: 'pfx-compat',
    label: 'PKCS#12 / PFX for older systems',
    detail:
      'For Windows Server 2016, older macOS, Android and Java. Weaker encryption (3DES, SHA-1): use only where the default PFX is refused.',
    needsKey: true,
  },
];

// The targets that write a PKCS#12 file under a new password.
const PFX_TARGETS = ['pfx', 'pfx-compat'];

export function needsNewPassword(target) {
  return PFX_TARGETS.includes(target);
}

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

// A list from the data; anything else is the empty list.
export function list(value) {
  return Array.isArray(value) ? value : [];
}

// `certificates` is the number of certificates when the answer holds only
// some of them (the page form); the length of the list otherwise.
export function verdictLine(analysis, certificates = list(analysis.certificates).length) {
  return (
    `${plural(certificates, 'certificate')} · ` +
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
    pfx: needsNewPassword(target),
    compat: target === 'pfx-compat',
    caution: target === 'pem-chain-key' || target === 'key-pem',
  };
}

// The one line that says how a loaded PKCS#12 file is protected, or "" for
// files without it.
export function protectionText(file) {
  const p = file ? file.protection : undefined;
  return p && typeof p === 'object' && typeof p.summary === 'string' ? p.summary : '';
}

// Checks a new PFX password and its confirmation; the length is counted in
// Unicode code points. Answers the problem text, or "" when there is none.
export function passwordProblem(password, confirmation) {
  if ([...password].length < MIN_PFX_PASSWORD) return 'Use at least 8 characters.';
  if (password !== confirmation) return 'The passwords do not match.';
  return '';
}

// Characters that reorder the text around them in Unicode's bidirectional
// algorithm (UAX #9): the embeddings, overrides and isolates, and the marks.
const BIDI_CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

// A file name with its bidi controls written out visibly ("[U+202E]"), so a
// name such as "\u202egpj.pem" cannot pass for "mep.jpg".
export function visibleName(value) {
  const text = value === undefined || value === null ? '' : String(value);
  return text.replace(BIDI_CONTROLS, (c) => `[U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}]`);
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

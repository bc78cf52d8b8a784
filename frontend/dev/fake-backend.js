// A stand-in for the desktop shell, for looking at the page in a browser and
// for the browser tests. It answers the nine backend methods from the sample
// views in sample-views.json and keeps a log of every call.
//
// Query parameters of the page:
//   start=empty|workspace|big  the View answered at first (default workspace);
//                          big: n certificates (n=N, default 10000), each
//                          with a finding and a chain
//   delay=MS               answer every call after MS milliseconds (default 0)
//   bridge=injected|webkit|none
//                          install window.olvanta (default), a WebKit message
//                          handler pair, or nothing at all
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const bridge = params.get('bridge') || 'injected';
  if (bridge === 'none') return;
  const delay = Number(params.get('delay') || 0);
  const start = params.get('start') || 'workspace';

  const log = [];
  const fake = { calls: log, clipboard: null, cancelSave: false, failClipboard: false };
  window.fakeShell = fake;

  const loaded = fetch('/dev/sample-views.json').then((r) => r.json());
  let view = null;
  let samples = null;

  const copy = (v) => JSON.parse(JSON.stringify(v));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const supported = ['.cer', '.crt', '.pem', '.der', '.pfx', '.p12', '.p7b', '.p7c', '.key'];

  function answer(extra) {
    return Object.assign(copy(view), { rejected: [] }, extra || {});
  }

  function emptyView() {
    const v = copy(samples.empty);
    v.expiringSoonDays = view ? view.expiringSoonDays : 30;
    return v;
  }

  function recount(v) {
    const counts = {};
    for (const f of v.analysis.findings) counts[f.severity] = (counts[f.severity] || 0) + 1;
    v.analysis.counts = counts;
  }

  const methods = {
    State() {
      return answer();
    },
    OpenFiles() {
      if (view.files.length === 0) view = copy(samples.workspace);
      return answer();
    },
    AddFiles(paths) {
      const rejected = [];
      let taken = 0;
      for (const path of paths) {
        const name = path.split(/[\\/]/).pop();
        const dot = name.lastIndexOf('.');
        const ext = dot < 0 ? '' : name.slice(dot).toLowerCase();
        if (!supported.includes(ext)) rejected.push(`${name}: unsupported file type`);
        else taken++;
      }
      if (taken > 0 && view.files.length === 0) view = copy(samples.workspace);
      return answer({ rejected });
    },
    Unlock(id, password) {
      const file = view.files.find((f) => f.id === id);
      if (!file) throw new Error('This file is no longer loaded');
      if (file.state !== 'password') return answer();
      if (password === '') throw new Error(`Enter the password for ${file.name}`);
      if (password !== 'secret') {
        file.error = 'Incorrect password. Check the password and try again';
        throw new Error(file.error);
      }
      Object.assign(file, { state: 'ready', error: '', format: 'PKCS#12', certificates: 2, keys: 1 });
      file.protection = { summary: 'AES-256 · SHA-256 MAC · 2048 iterations' };
      view.analysis.findings = view.analysis.findings.filter((f) => f.title !== `File not inspected: ${file.name}`);
      recount(view);
      return answer();
    },
    RemoveFile(id) {
      view.files = view.files.filter((f) => f.id !== id);
      if (view.files.length === 0) view = emptyView();
      return answer();
    },
    Clear() {
      view = emptyView();
      return answer();
    },
    SetExpiringSoonDays(days) {
      if (Number.isInteger(days) && days >= 1 && days <= 365) {
        view.expiringSoonDays = days;
        view.analysis.expiringSoonDays = days;
      }
      return answer();
    },
    Convert(leaf, target, password) {
      const cert = view.analysis.certificates.find((c) => c.id === leaf);
      if (!cert) throw new Error('The selected certificate is no longer loaded');
      if (password === 'exists-already') {
        throw new Error(
          'A file with this name already exists. Choose a new file name; existing files are never replaced',
        );
      }
      if (fake.cancelSave) return { cancelled: true, filename: '' };
      const names = {
        'pem-chain': '-chain.pem',
        'pem-chain-key': '-chain-with-key.pem',
        'key-pem': '.key',
        der: '.cer',
        p7b: '-chain.p7b',
        pfx: '.pfx',
        'pfx-compat': '-compat.pfx',
      };
      return { cancelled: false, filename: cert.subjectName + names[target] };
    },
    ExportReport(format) {
      if (format !== 'html' && format !== 'json') throw new Error(`Unknown report format "${format}"`);
      if (fake.cancelSave) return { cancelled: true, filename: '' };
      return { cancelled: false, filename: `certificate-report-2025-05-07.${format}` };
    },
  };

  // A workspace of `n` certificates made from the sample's first one, each
  // with a finding and a chain of its own (?start=big&n=N).
  function bigView(n) {
    const v = copy(samples.workspace);
    const [cert] = v.analysis.certificates;
    const [finding] = v.analysis.findings;
    const [chain] = v.analysis.chains;
    const hex = (i) => i.toString(16).padStart(64, '0');
    v.analysis.certificates = [];
    v.analysis.findings = [];
    v.analysis.chains = [];
    for (let i = 0; i < n; i++) {
      const id = hex(i + 1);
      const name = `host-${i}.example.test`;
      v.analysis.certificates.push({ ...cert, id, subjectName: name, daysRemaining: i });
      v.analysis.findings.push({ ...finding, certificateId: id, title: `Finding ${i}: ${name}` });
      v.analysis.chains.push({ ...chain, leafId: id, name, links: chain.links.map((l, j) => (j === 0 ? { ...l, certificateId: id, name } : l)) });
    }
    return v;
  }

  async function call(method, args) {
    if (!samples) {
      samples = await loaded;
      if (start === 'big') view = bigView(Number(params.get('n') || 10000));
      else view = copy(start === 'empty' ? samples.empty : samples.workspace);
    }
    log.push({ method, args: copy(args) });
    if (delay > 0) await sleep(delay);
    if (!Object.hasOwn(methods, method)) throw new Error(`Unknown method ${method}`);
    // The real shell carries answers as JSON text.
    return JSON.stringify(methods[method](...args));
  }

  async function clipboard(text) {
    if (fake.failClipboard) throw new Error('clipboard refused');
    fake.clipboard = text;
  }

  if (bridge === 'webkit') {
    window.webkit = {
      messageHandlers: {
        // A WebKit reply handler rejects with the error message text.
        olvanta: {
          postMessage: (message) =>
            call(message.method, message.args).catch((e) => Promise.reject(e.message)),
        },
        clipboard: { postMessage: (text) => clipboard(text) },
      },
    };
  } else {
    window.olvanta = { call, clipboard };
  }
})();

// A stand-in for the desktop shell, for looking at the page in a browser and
// for the browser tests. It answers the backend methods from the sample
// views in sample-views.json and keeps a log of every call. Its Views are in
// the page form (frontend/BRIDGE.md: the first `rows` rows of each list, the
// rest by Rows and Certificate) unless form=full asks for the full form.
//
// Query parameters of the page:
//   start=empty|workspace|big  the View answered at first (default workspace);
//                          big: n certificates (n=N, default 10000), each
//                          with a finding and a chain
//   delay=MS               answer every call after MS milliseconds (default 0)
//   bridge=injected|webkit|none
//                          install window.olvanta (default), a WebKit message
//                          handler pair, or nothing at all
//   form=page|full         the page form (default) or the full View
//   rows=N                 rows of each list in a page-form answer (default 4)
//   rowsDelay=MS           answer Rows and Certificate after MS milliseconds
// window.fakeShell.holdRows = true keeps the answers of Rows calls made from
// then on (each made at its call, as a backend would) until
// window.fakeShell.release().
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const bridge = params.get('bridge') || 'injected';
  if (bridge === 'none') return;
  const delay = Number(params.get('delay') || 0);
  const start = params.get('start') || 'workspace';
  const paged = params.get('form') !== 'full';
  const pageRows = Number(params.get('rows') || 4);
  const rowsDelay = Number(params.get('rowsDelay') || 0);

  const log = [];
  // fetching: Rows and Certificate calls running now; mostFetching: the most at once.
  const fake = { calls: log, clipboard: null, cancelSave: false, failClipboard: false, holdRows: false, held: [], fetching: 0, mostFetching: 0 };
  fake.release = () => fake.held.splice(0).forEach((go) => go());
  window.fakeShell = fake;

  const loaded = fetch('/dev/sample-views.json').then((r) => r.json());
  let view = null;
  let samples = null;

  const copy = (v) => JSON.parse(JSON.stringify(v));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const supported = ['.cer', '.crt', '.pem', '.der', '.pfx', '.p12', '.p7b', '.p7c', '.key'];

  // The View answered last and its generation (the page form).
  let kept = null;
  let generation = 0;

  // The answer of a View-answering method; `error` is the message of a
  // command that failed but changed the state (the page form answers it
  // with the View; the full form rejects).
  function answer(extra, error) {
    const full = Object.assign(copy(view), { rejected: [] }, extra || {});
    if (!paged) {
      if (error !== undefined) throw new Error(error);
      return full;
    }
    generation++;
    kept = full;
    const out = copy(full);
    const a = out.analysis;
    const info = { generation, certificates: 0, chains: 0, findings: 0, keyOwners: [] };
    if (a) {
      for (const name of ['certificates', 'chains', 'findings']) {
        info[name] = a[name].length;
        a[name] = a[name].slice(0, pageRows);
      }
      for (const key of a.keys) {
        const id = key.certificateId;
        if (!id || info.keyOwners.some((o) => o.certificateId === id)) continue;
        const cert = full.analysis.certificates.find((c) => c.id === id);
        if (cert) info.keyOwners.push({ certificateId: id, subjectName: cert.subjectName });
      }
    }
    out.page = info;
    if (error !== undefined) out.error = error;
    return out;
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
      if (password === '') return answer({}, `Enter the password for ${file.name}`);
      if (password !== 'secret') {
        file.error = 'Incorrect password. Check the password and try again';
        return answer({}, file.error);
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
        // The big workspace follows the threshold as the backend does.
        if (start === 'big') {
          for (const c of view.analysis.certificates) {
            c.validity = c.daysRemaining < 0 ? 'expired' : c.daysRemaining <= days ? 'expiring-soon' : 'valid';
          }
        }
      }
      return answer();
    },
    // The page form's rows: [generation, list, start, count].
    Rows(...args) {
      const [g, name, from, count] = args;
      const names = ['certificates', 'chains', 'findings'];
      if (args.length !== 4 || !Number.isInteger(g) || !names.includes(name) || !Number.isInteger(from) || from < 0 ||
        !Number.isInteger(count) || count < 1 || count > 500) {
        throw new Error('Invalid arguments for Rows');
      }
      if (!kept || g !== generation) return { generation, list: name, start: from, rows: null };
      const rows = kept.analysis ? kept.analysis[name].slice(from, from + count) : [];
      return { generation, list: name, start: from, rows };
    },
    // [generation, certificateId]: the certificate's position and entry.
    Certificate(...args) {
      const [g, id] = args;
      if (args.length !== 2 || !Number.isInteger(g) || typeof id !== 'string') {
        throw new Error('Invalid arguments for Certificate');
      }
      if (!kept || g !== generation) return { generation, index: -1, certificate: null, stale: true };
      const certificates = kept.analysis ? kept.analysis.certificates : [];
      const index = certificates.findIndex((c) => c.id === id);
      return { generation, index, certificate: index < 0 ? null : certificates[index] };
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
      v.analysis.certificates.push({ ...cert, id, subjectName: name, validity: 'valid', daysRemaining: i % 100 });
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
    const fetching = method === 'Rows' || method === 'Certificate';
    if (delay > 0 && !fetching) await sleep(delay);
    if (!Object.hasOwn(methods, method)) throw new Error(`Unknown method ${method}`);
    if (!paged && fetching) throw new Error(`Unknown method ${method}`);
    // The real shell carries answers as JSON text.
    const text = JSON.stringify(methods[method](...args));
    if (!fetching) return text;
    fake.fetching++;
    fake.mostFetching = Math.max(fake.mostFetching, fake.fetching);
    try {
      if (rowsDelay > 0) await sleep(rowsDelay);
      if (method === 'Rows' && fake.holdRows) await new Promise((resolve) => fake.held.push(resolve));
      return text;
    } finally {
      fake.fetching--;
    }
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

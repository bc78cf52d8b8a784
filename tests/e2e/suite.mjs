// End-to-end tests of the desktop program in its real web view, driven
// through WebKitWebDriver under Xvfb. run.sh sets up the display, the driver
// and the files, then runs this file:
//
//   DRIVER_URL  the driver's address          BINARY  olvanta-automation
//   DRIVER_PID  the driver's process id       FILES   folder of fixtures.py
//   OUT         folder for saved copies       SHOTS   folder for screenshots
//   DRAG_SOURCE the drag_source helper   SHIPPED olvanta (no automation)
//   SPARE_PORT  a free port for a second driver
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';

import { Session, sleep } from './webdriver.mjs';

const env = process.env;
const FILES = env.FILES;
const OUT = env.OUT;
const SHOTS = env.SHOTS;
const file = (name) => path.join(FILES, name);
const PFX_PASSWORD = 'olvanta-example';

// --- the X side: dialogs, drags, clipboard

function xdotool(...args) {
  // Its X errors about windows that closed meanwhile are of no interest.
  return execFileSync('xdotool', args.map(String), { timeout: 10_000, stdio: ['ignore', 'pipe', 'ignore'] })
    .toString()
    .trim();
}

async function waitForWindow(title, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const ids = xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n');
      if (ids[0]) return ids[ids.length - 1];
    } catch {
      // not there yet
    }
    if (Date.now() > end) throw new Error(`no window "${title}"`);
    await sleep(100);
  }
}

async function windowGone(id, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    let visible = [];
    try {
      visible = xdotool('search', '--onlyvisible', '--name', '.').split('\n');
    } catch {
      // no window matched
    }
    if (!visible.includes(id)) return;
    await sleep(100);
  }
  throw new Error(`window ${id} stayed open`);
}

// Focuses a GTK file dialog and types into it one character at a time.
async function focusDialog(title) {
  const id = await waitForWindow(title);
  await sleep(400); // let the dialog realise its widgets and take the focus
  xdotool('windowfocus', '--sync', id);
  await sleep(100);
  return id;
}

function typeText(text) {
  xdotool('type', '--delay', '40', text);
}

// The open dialog: the location field (Ctrl+L), the path, Return.
async function answerOpenDialog(filePath) {
  const id = await focusDialog('Open certificate files');
  xdotool('key', 'ctrl+l');
  await sleep(200);
  typeText(filePath);
  await sleep(200);
  xdotool('key', 'Return');
  await windowGone(id);
}

// The save dialog: keeps the proposed name and puts `folder` in front of it.
async function answerSaveDialog(title, folder) {
  const id = await focusDialog(title);
  xdotool('key', 'Home');
  typeText(folder.endsWith('/') ? folder : folder + '/');
  await sleep(200);
  xdotool('key', 'Return');
  await windowGone(id);
}

async function cancelDialog(title) {
  const id = await focusDialog(title);
  xdotool('key', 'Escape');
  await windowGone(id);
}

// Drags `paths` from a small X drag source (drag_source.c) onto the window.
async function dragFiles(paths, to = { x: 700, y: 500 }) {
  const from = { x: 1540, y: 50 };
  const helper = spawn(env.DRAG_SOURCE, [from.x - 50, from.y - 50, ...paths], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  helper.stdout.on('data', (d) => (output += d));
  try {
    const end = Date.now() + 10_000;
    while (!output.includes('ready')) {
      if (Date.now() > end) throw new Error('the drag source did not start');
      await sleep(50);
    }
    xdotool('mousemove', from.x, from.y);
    await sleep(100);
    xdotool('mousedown', '1');
    const steps = 20;
    for (let i = 1; i <= steps; i++) {
      const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
      xdotool('mousemove', x, y);
      await sleep(25);
    }
    await sleep(300);
    xdotool('mouseup', '1');
    while (!output.includes('dropped')) {
      if (Date.now() > end) throw new Error('the drop did not finish');
      await sleep(50);
    }
  } finally {
    helper.kill();
  }
}

function clipboard() {
  return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 5_000 }).toString();
}

// --- the page

const state = (s) =>
  s.exec(`
    const text = (sel) => { const e = document.querySelector(sel); return e ? e.textContent : null; };
    const shown = (id) => { const e = document.getElementById(id); return !!e && !e.hidden; };
    return {
      empty: shown('empty'), loaded: shown('loaded'),
      notice: shown('notice') ? text('#notice') : '',
      noticeClass: document.getElementById('notice').className,
      status: text('#status'),
      files: [...document.querySelectorAll('#files li.file')].map((li) => ({
        name: li.querySelector('strong').textContent,
        subtitle: li.querySelector('.file-name .muted').textContent,
        state: li.classList[1],
        error: (li.querySelector('.field-error') || {}).textContent || '',
      })),
      verdict: text('#verdict h2'),
      findings: [...document.querySelectorAll('#findings .finding strong')].map((e) => e.textContent),
      chains: [...document.querySelectorAll('#chains .chain')].map((c) => ({
        name: c.querySelector('h3').textContent,
        summaryClass: c.querySelector('.chain-head p').className,
        links: [...c.querySelectorAll('.chain-links li')].map((li) => li.textContent),
      })),
      certs: document.querySelectorAll('#certificates details.cert').length,
      location: location.href,
    };`);

const waitForFiles = (s, n, what = `${n} files`) =>
  s.waitFor(
    'return document.querySelectorAll("#files li.file").length === arguments[0] && document.getElementById("status").textContent === "Ready";',
    what,
    15_000,
    n,
  );

const waitReady = (s) =>
  s.waitFor('return document.getElementById("status").textContent === "Ready" && !document.body.classList.contains("busy");', 'the page to be idle');

// Answers the epoch milliseconds at which the program's process started.
function processStart(driverPid) {
  const ticks = 100; // USER_HZ on Linux
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[1]) !== driverPid || !stat.includes('(olvanta-automat')) continue;
    const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
    const startedAgo = uptime - Number(fields[19]) / ticks;
    return Date.now() - startedAgo * 1000;
  }
  return null;
}

// --- a tiny runner

const results = [];
const measures = [];
const startups = []; // process start to first paint, ms
let current = null; // the session of the running test

// After a failure: no file dialog and no convert dialog stays open, so the
// next test starts from a usable window.
async function tidyUp() {
  for (const title of ['Open certificate files', 'Save converted copy', 'Save report']) {
    try {
      const id = xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')[0];
      if (id) {
        xdotool('windowfocus', '--sync', id);
        xdotool('key', 'Escape');
      }
    } catch {
      // no such dialog
    }
  }
  if (current) {
    await sleep(300);
    await current
      .exec('const d = document.getElementById("convert-dialog"); if (d && d.open) d.close(); return true;')
      .catch(() => {});
  }
}

async function test(name, body) {
  const t0 = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok    ${name} (${Date.now() - t0} ms)`);
  } catch (err) {
    results.push({ name, ok: false });
    console.log(`FAIL  ${name}\n      ${String(err && err.stack ? err.stack : err).split('\n').slice(0, 12).join('\n      ')}`);
    await tidyUp();
  }
}

async function withSession(args, body) {
  const s = await Session.start(env.DRIVER_URL, env.BINARY, args);
  current = s;
  try {
    await s.waitFor('return document.getElementById("status") !== null && window.olvantaRefresh !== undefined;', 'the page');
    await body(s);
  } finally {
    await s.close();
  }
}

const textIn = (s, css) => s.text(css);

// --- session 1: an empty start, then the dialog, a drop, keys, PFX, convert, report

async function emptyStart() {
  const t0 = Date.now();
  const s = await Session.start(env.DRIVER_URL, env.BINARY, []);
  const started = processStart(Number(env.DRIVER_PID)) ?? t0;
  current = s;
  try {
    await test('start-up: window, empty state, first paint', async () => {
      const paint = await s.waitFor(
        `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
         return p && document.getElementById('empty') ? performance.timeOrigin + p.startTime : 0;`,
        'the first paint',
      );
      startups.push(paint - started);
      await s.waitFor('return document.getElementById("empty") && !document.getElementById("empty").hidden && document.getElementById("status").textContent === "Ready";', 'empty state');
      const st = await state(s);
      assert.equal(st.empty, true);
      assert.equal(st.loaded, false);
      assert.equal(await s.exec('return document.title'), 'Olvanta');
      assert.equal(st.location, 'app://localhost/index.html');
      const rect = await s.cmd('GET', '/window/rect');
      assert.deepEqual([rect.width, rect.height], [1380, 900]);
      assert.equal(
        await s.exec('return getComputedStyle(document.body).backgroundColor'),
        'rgb(13, 19, 29)',
      );
      await s.screenshot(path.join(SHOTS, 'empty-state.png'));
    });

    await test('accessibility of the empty state (axe-core)', () => axeCheck(s, 'empty state'));

    await test('window: minimum size 1000×660', async () => {
      await s.cmd('POST', '/window/rect', { width: 700, height: 400 });
      const small = await s.cmd('GET', '/window/rect');
      assert.ok(small.width >= 1000 && small.height >= 660, JSON.stringify(small));
      await s.cmd('POST', '/window/rect', { width: 1380, height: 900 });
    });

    await test('page origin: module script, same-origin fetch, CSP blocks inline script, navigation refused', async () => {
      const r = await s.execAsync(`
        const done = arguments[arguments.length - 1];
        (async () => {
          const css = await fetch('/assets/app.css');
          const modules = {};
          for (const m of ['app', 'text', 'markup', 'bridge', 'page']) {
            const r = await fetch('/assets/' + m + '.js');
            modules[m] = r.status + ' ' + r.headers.get('content-type');
          }
          const missing = await fetch('/assets/none.js').then((x) => x.status, () => 'refused');
          const violations = [];
          document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
          const el = document.createElement('script');
          el.textContent = 'window.__inlineRan = true';
          document.head.appendChild(el);
          let other = 'refused';
          try { other = (await fetch('https://example.com/')).status; } catch {}
          await new Promise((r) => setTimeout(r, 100));
          const opened = window.open('https://example.com/');
          done({ css: css.status, type: css.headers.get('content-type'), missing, modules, inline: window.__inlineRan === true,
                 violations, other, opened: opened === null ? null : 'window',
                 module: document.querySelector('script[type=module]').src });
        })();`);
      assert.equal(r.css, 200);
      assert.match(r.type, /^text\/css/);
      assert.notEqual(r.missing, 200);
      assert.equal(r.inline, false, 'inline script must not run');
      assert.ok(r.violations.includes('script-src-elem'), r.violations.join());
      assert.ok(r.violations.includes('connect-src'), r.violations.join());
      assert.equal(r.other, 'refused');
      assert.equal(r.module, 'app://localhost/assets/app.js');
      for (const [m, answer] of Object.entries(r.modules)) assert.match(answer, /^200 text\/javascript/, m);
      await s.exec('location.href = "https://example.com/"; return true;');
      await sleep(500);
      assert.equal(await s.exec('return location.href'), 'app://localhost/index.html');
      const handles = await s.cmd('GET', '/window/handles');
      assert.equal(handles.length, 1);
    });

    await test('open through the dialog', async () => {
      await s.click('#open-empty');
      await answerOpenDialog(file('www.example.test.crt'));
      await waitForFiles(s, 1);
      const st = await state(s);
      assert.deepEqual(st.files.map((f) => [f.name, f.subtitle]), [['www.example.test.crt', 'PEM · 1 certificate']]);
      assert.equal(st.notice, '');
    });

    await test('two quick clicks open one dialog; cancelled, it still redraws the view', async () => {
      await s.click('#add');
      await s.click('#open');
      await waitForWindow('Open certificate files');
      await sleep(500);
      const dialogs = xdotool('search', '--onlyvisible', '--name', '^Open certificate files$').split('\n');
      assert.equal(dialogs.length, 1, 'one open dialog');
      assert.equal(await s.text('#status'), 'Opening…');
      await cancelDialog('Open certificate files');
      await waitReady(s);
      assert.equal((await state(s)).files.length, 1);
    });

    await test('a real drop of three files (one unsupported)', async () => {
      await dragFiles([file('example-issuing-ca.der'), file('example-root-ca.crt'), file('notes.txt')]);
      await waitForFiles(s, 3);
      const st = await state(s);
      assert.equal(st.location, 'app://localhost/index.html', 'the web view must not open a dropped file');
      assert.deepEqual(st.files.map((f) => f.name), ['www.example.test.crt', 'example-issuing-ca.der', 'example-root-ca.crt']);
      assert.equal(st.notice, 'Skipped: notes.txt: unsupported file type');
      assert.equal(st.noticeClass, 'notice error');
      assert.equal(st.chains.length, 1);
      assert.equal(st.chains[0].summaryClass, 'ok-text');
      assert.equal(st.chains[0].links.length, 3);
      await s.exec('window.scrollTo(0, 0); return true;');
      await s.screenshot(path.join(SHOTS, 'workspace-complete-chain.png'));
    });

    await test('accessibility of the workspace and the convert dialog (axe-core)', async () => {
      await axeCheck(s, 'workspace');
      await s.click('#chains button.convert');
      await axeCheck(s, 'convert dialog');
      await s.click('#convert-cancel');
    });

    await test('convert dialog: without the key the key targets are disabled', async () => {
      await s.click('#chains button.convert');
      const d = await convertDialog(s);
      assert.equal(d.open, true);
      assert.equal(d.subtitle, 'www.example.test — chain of 3 certificates, no matching private key loaded.');
      assert.deepEqual(d.disabled, ['pfx', 'pem-chain-key', 'key-pem', 'pfx-compat']);
      assert.equal(d.checked, 'pem-chain');
      // The engine draws the radio buttons and the select in the dark scheme.
      assert.deepEqual(await s.exec('return [document.querySelector("#targets input"), document.getElementById("soon")].map((e) => getComputedStyle(e).colorScheme)'), ['dark', 'dark']);
      for (const t of d.options.filter((o) => o.disabled)) assert.ok(t.detail.endsWith(' Requires the matching private key.'), t.detail);
      for (const t of d.options.filter((o) => !o.disabled)) assert.ok(!t.detail.includes('Requires'), t.detail);
      await s.exec('document.getElementById("convert-dialog").focus(); return true;');
      await s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }] });
      await s.waitFor('return !document.getElementById("convert-dialog").open;', 'Escape to close the dialog');
    });

    await test('a private key file: the chain has its key', async () => {
      await s.exec('window.olvantaDrop(arguments[0]); return true;', [file('www.example.test.key')]);
      await waitForFiles(s, 4);
      const keys = await s.exec('return [...document.querySelectorAll("#keys .key-row")].map((k) => k.textContent)');
      assert.equal(keys.length, 1);
      assert.match(keys[0], /^Matches/);
      assert.match(keys[0], /belongs to www\.example\.test$/);
      assert.equal(await s.exec('return document.querySelector("#chains .chain-links .pill.ok").textContent'), 'key');
    });

    await test('a PFX file: a wrong and then the right password', async () => {
      await s.exec('window.olvantaDrop(arguments[0]); return true;', [file('client-alice.pfx')]);
      await waitForFiles(s, 5);
      let st = await state(s);
      assert.equal(st.files[0].name, 'client-alice.pfx', 'a file waiting for its password comes first');
      assert.equal(st.files[0].subtitle, 'Password protected');
      const protectionOf = (name) => s.exec(`const li = [...document.querySelectorAll('li.file')].find((l) => l.querySelector('strong').textContent === arguments[0]);
        const p = li && li.querySelector('.protection'); return p ? p.textContent : null;`, name);
      assert.equal(await protectionOf('client-alice.pfx'), null, 'no protection line before the file is read');
      // The calls the page makes for it: with the view in the answer (the
      // page form), no State call after the failed unlock.
      await s.exec(`const h = window.webkit.messageHandlers.olvanta;
        const post = h.postMessage.bind(h);
        window.__handler = h;
        window.__calls = [];
        h.postMessage = (message) => {
          const entry = { method: message.method };
          window.__calls.push(entry);
          return post(message).then((answer) => {
            entry.paged = typeof answer === 'string' && answer.includes('"page":{"generation":');
            entry.error = entry.paged && /"error":"(?:[^"\\\\]|\\\\.)+"}$/.test(answer);
            return answer;
          });
        };
        return true;`);
      await s.type('form.unlock input', 'wrong password');
      await s.click('form.unlock button');
      await waitReady(s);
      st = await state(s);
      assert.equal(st.files[0].state, 'password');
      assert.notEqual(st.files[0].error, '', 'the wrong password leaves its message under the form');
      assert.equal(st.notice, '');
      const calls = await s.exec('return window.__calls');
      assert.equal(calls[0].method, 'Unlock');
      if (calls[0].paged) {
        assert.equal(calls[0].error, true, 'the view comes with the error');
        assert.deepEqual(calls.map((c) => c.method), ['Unlock'], 'and the page asks for nothing more');
      } else assert.deepEqual(calls.map((c) => c.method), ['Unlock', 'State'], 'a bare rejection: the page asks for the state');
      assert.equal(await s.exec('return document.activeElement === document.querySelector("form.unlock input")'), true);
      assert.equal(await s.exec('return document.querySelector("form.unlock input").value'), '');
      await s.type('form.unlock input', PFX_PASSWORD);
      await s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: '\uE007' }, { type: 'keyUp', value: '\uE007' }] }] });
      await s.waitFor('return document.querySelector("form.unlock") === null && document.getElementById("status").textContent === "Ready";', 'the unlock');
      st = await state(s);
      const pfx = st.files.find((f) => f.name === 'client-alice.pfx');
      assert.deepEqual([pfx.state, pfx.subtitle], ['ready', 'PKCS#12 · 2 certificates · 1 key']);
      // What openssl pkcs12 -info says of it: MAC sha256 at 2048, both encryptions PBES2 AES-256 at 100000.
      assert.equal(await protectionOf('client-alice.pfx'), 'AES-256 · SHA-256 MAC · 2048 to 100000 iterations');
      assert.equal(await protectionOf('www.example.test.crt'), null, 'no protection line for other files');
      assert.equal(await s.exec('const a = document.activeElement; return a.matches("li.file") ? a.querySelector("strong").textContent : a.tagName'), 'client-alice.pfx', 'the focus is on the unlocked file');
      assert.equal(st.chains.length, 2);
    });

    await test('convert dialog: option rules and a saved PFX that openssl opens', async () => {
      await openConvertFor(s, 'www.example.test');
      let d = await convertDialog(s);
      assert.equal(d.subtitle, 'www.example.test — chain of 3 certificates, matching private key loaded.');
      assert.deepEqual(d.disabled, []);
      assert.deepEqual(d.options.map((o) => o.target), ['pem-chain', 'der', 'p7b', 'pfx', 'pem-chain-key', 'key-pem', 'pfx-compat']);
      assert.deepEqual([d.pfxShown, d.cautionShown], [false, false]);
      for (const [target, pfx, caution] of [
        ['key-pem', false, true],
        ['pfx', true, false],
        ['pem-chain-key', false, true],
        ['der', false, false],
        ['pfx', true, false],
      ]) {
        await s.click(`#targets input[value="${target}"]`);
        d = await convertDialog(s);
        assert.deepEqual([d.checked, d.pfxShown, d.cautionShown], [target, pfx, caution], target);
      }
      await s.screenshot(path.join(SHOTS, 'convert-dialog.png'));

      const trySave = async (password, confirm) => {
        await s.exec('document.getElementById("pfx-password").value = ""; document.getElementById("pfx-confirm").value = ""; return true;');
        await s.type('#pfx-password', password);
        await s.type('#pfx-confirm', confirm);
        await s.click('#convert-save');
        await sleep(150);
        return convertDialog(s);
      };
      d = await trySave('abc', 'abc');
      assert.equal(d.error, 'Use at least 8 characters.');
      assert.deepEqual([d.password, d.confirm, d.status], ['abc', 'abc', 'Ready'], 'no backend call, both fields kept');
      d = await trySave('1234567', '1234567');
      assert.equal(d.error, 'Use at least 8 characters.');
      // Eight code points in 16 UTF-16 units. WebDriver cannot type
      // characters outside the Basic Multilingual Plane, so they are set.
      const astral = '\u{1F512}'.repeat(8);
      await s.exec(`for (const [id, v] of [['pfx-password', arguments[0]], ['pfx-confirm', arguments[0] + 'x']]) {
        const f = document.getElementById(id); f.value = v; f.dispatchEvent(new Event('input', { bubbles: true })); }
        document.getElementById('convert-save').click(); return true;`, astral);
      await sleep(150);
      d = await convertDialog(s);
      assert.equal(d.error, 'The passwords do not match.', 'eight code points pass the length rule');
      await s.click('#targets input[value="der"]');
      assert.equal((await convertDialog(s)).error, '', 'a new choice empties the error line');
      await s.click('#targets input[value="pfx"]');

      // Cancelling the save dialog keeps the convert dialog, with empty fields.
      d = await trySaveThenDialog(s, 'New pfx pass 1', () => cancelDialog('Save converted copy'));
      assert.deepEqual([d.open, d.password, d.confirm, d.notice], [true, '', '', '']);

      const password = 'New pfx pass 1';
      d = await trySaveThenDialog(s, password, () => answerSaveDialog('Save converted copy', OUT));
      assert.equal(d.open, false);
      assert.equal(d.notice, 'Saved www.example.test.pfx. The original files were not changed.');
      const saved = path.join(OUT, 'www.example.test.pfx');
      const info = execFileSync('openssl', ['pkcs12', '-info', '-nodes', '-in', saved, '-passin', `pass:${password}`], {
        stdio: ['ignore', 'pipe', 'pipe'],
      }).toString();
      assert.match(info, /subject=.*CN ?= ?www\.example\.test/);
      assert.match(info, /subject=.*CN ?= ?Example Issuing CA/);
      assert.match(info, /BEGIN PRIVATE KEY/);

      // The same name again: the writer refuses, the dialog stays open.
      await openConvertFor(s, 'www.example.test');
      await s.click('#targets input[value="pfx"]');
      d = await trySaveThenDialog(s, password, () => answerSaveDialog('Save converted copy', OUT));
      assert.equal(d.open, true);
      assert.equal(d.error, 'A file with this name already exists. Choose a new file name; existing files are never replaced');
      await s.click('#convert-cancel');
    });

    await test('convert: every other target, each file read back by openssl', async () => {
      const openssl = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
      const leafKey = openssl('x509', '-in', file('www.example.test.crt'), '-noout', '-pubkey');
      const certs = (text) => [...text.matchAll(/^subject=.*CN ?= ?(.*)$/gm)].map((m) => m[1]);
      const cases = [
        ['pem-chain', 'www.example.test-chain.pem', (f) =>
          assert.deepEqual(certs(openssl('storeutl', '-certs', '-noout', '-text', f).replace(/^ +Subject: /gm, 'subject=')),
            ['www.example.test', 'Example Issuing CA', 'Example Root CA'])],
        ['der', 'www.example.test.cer', (f) =>
          assert.deepEqual(certs(openssl('x509', '-inform', 'DER', '-in', f, '-noout', '-subject')), ['www.example.test'])],
        ['p7b', 'www.example.test-chain.p7b', (f) =>
          assert.deepEqual(certs(openssl('pkcs7', '-inform', 'DER', '-in', f, '-print_certs', '-noout')),
            ['www.example.test', 'Example Issuing CA', 'Example Root CA'])],
        ['pem-chain-key', 'www.example.test-chain-with-key.pem', (f) => {
          assert.equal(openssl('pkey', '-in', f, '-pubout'), leafKey);
          assert.equal(readFileSync(f, 'utf8').match(/BEGIN CERTIFICATE/g).length, 3);
        }],
        ['key-pem', 'www.example.test.key', (f) => {
          assert.equal(openssl('pkey', '-in', f, '-pubout'), leafKey);
          assert.match(readFileSync(f, 'utf8'), /^-----BEGIN PRIVATE KEY-----/);
        }],
      ];
      for (const [target, name, check] of cases) {
        await openConvertFor(s, 'www.example.test');
        await s.click(`#targets input[value="${target}"]`);
        await s.click('#convert-save');
        await answerSaveDialog('Save converted copy', OUT);
        await waitReady(s);
        const d = await convertDialog(s);
        assert.equal(d.notice, `Saved ${name}. The original files were not changed.`, `${target}: ${d.error}`);
        check(path.join(OUT, name));
      }

      // The PFX for older systems: 3DES and a SHA-1 MAC, as openssl reads it.
      const compat = path.join(OUT, 'compat');
      mkdirSync(compat);
      await openConvertFor(s, 'www.example.test');
      await s.click('#targets input[value="pfx-compat"]');
      const d = await trySaveThenDialog(s, 'Compat pass 1', () => answerSaveDialog('Save converted copy', compat));
      assert.equal(d.notice, 'Saved www.example.test.pfx. The original files were not changed.', d.error);
      const info = spawnSync('openssl', ['pkcs12', '-info', '-noout', '-in', path.join(compat, 'www.example.test.pfx'), '-passin', 'pass:Compat pass 1']);
      assert.equal(info.status, 0, info.stderr.toString());
      const said = info.stderr.toString() + info.stdout.toString();
      assert.match(said, /MAC: sha1, Iteration 2048/);
      assert.match(said, /pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048/);
    });

    await test('report: saved under its default name, and the notice', async () => {
      await s.click('#report-html');
      await answerSaveDialog('Save report', OUT);
      await waitReady(s);
      const st = await state(s);
      const m = /^Saved (certificate-report-\d{4}-\d{2}-\d{2}\.html)\. It contains no private keys or passwords\.$/.exec(st.notice);
      assert.ok(m, st.notice);
      assert.equal(st.noticeClass, 'notice ok');
      const report = readFileSync(path.join(OUT, m[1]), 'utf8');
      assert.match(report, /^<!doctype html>/i);
      assert.ok(!report.includes('PRIVATE KEY'));
      // A cancelled report save keeps the notice.
      await s.click('#report-json');
      await cancelDialog('Save report');
      await waitReady(s);
      assert.equal((await state(s)).notice, st.notice);
    });

    await test('Close all gives the empty state back', async () => {
      await s.click('#clear');
      await s.waitFor('return !document.getElementById("empty").hidden', 'the empty state');
      const st = await state(s);
      assert.deepEqual([st.empty, st.loaded, st.notice], [true, false, '']);
      assert.equal(await s.exec('return document.activeElement.id'), 'open', 'the focus is on "Open files…"');
    });
  } finally {
    await s.close();
  }
}

// No serious or critical violations of axe-core's rules in what is shown.
async function axeCheck(s, what) {
  if (!(await s.exec('return typeof window.axe === "object"'))) {
    const require = createRequire(import.meta.url);
    await s.exec(`${readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8')}\nreturn true;`);
  }
  const found = await s.execAsync(`
    const done = arguments[arguments.length - 1];
    axe.run(document, { resultTypes: ['violations'] }).then(
      (r) => done(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
                 .map((v) => v.id + ': ' + v.help + ' (' + v.nodes.length + ')')),
      (e) => done(['axe failed: ' + e]));`);
  assert.deepEqual(found, [], `${what}: ${found.join('; ')}`);
}

async function convertDialog(s) {
  return s.exec(`
    const d = document.getElementById('convert-dialog');
    const options = [...document.querySelectorAll('#targets input[name=target]')];
    const notice = document.getElementById('notice');
    return {
      open: d.open,
      subtitle: document.getElementById('convert-subject').textContent,
      options: options.map((o) => ({ target: o.value, disabled: o.disabled,
        detail: o.closest('label').querySelector('.muted').textContent })),
      disabled: options.filter((o) => o.disabled).map((o) => o.value),
      checked: (options.find((o) => o.checked) || {}).value,
      pfxShown: !document.getElementById('pfx-fields').hidden,
      cautionShown: !document.getElementById('key-warning').hidden,
      error: document.getElementById('convert-error').textContent,
      password: document.getElementById('pfx-password').value,
      confirm: document.getElementById('pfx-confirm').value,
      status: document.getElementById('status').textContent,
      notice: notice.hidden ? '' : notice.textContent,
    };`);
}

async function openConvertFor(s, chainName) {
  const buttons = await s.findAll('#chains .chain');
  const names = await s.exec('return [...document.querySelectorAll("#chains .chain h3")].map((h) => h.textContent)');
  const i = names.indexOf(chainName);
  assert.ok(i >= 0, `no chain ${chainName} in ${names}`);
  assert.ok(buttons.length > i);
  const convert = await s.findAll('#chains .chain button.convert');
  await s.click(convert[i]);
  await s.waitFor('return document.getElementById("convert-dialog").open', 'the convert dialog');
}

async function trySaveThenDialog(s, password, answer) {
  await s.exec('document.getElementById("pfx-password").value = ""; document.getElementById("pfx-confirm").value = ""; return true;');
  await s.type('#pfx-password', password);
  await s.type('#pfx-confirm', password);
  await s.click('#convert-save');
  await answer();
  await waitReady(s);
  return convertDialog(s);
}

// --- session 2: files on the command line

async function commandLineStart() {
  const args = [file('www.example.test.crt'), file('legacy.example.test.crt'), file('missing.crt'), file('broken.crt')];
  await withSession(args, async (s) => {
    await test('start with command-line files: shown without a click, a missing one dropped silently', async () => {
      await waitForFiles(s, 3);
      const st = await state(s);
      assert.deepEqual(st.files.map((f) => [f.name, f.state]), [
        ['broken.crt', 'error'],
        ['www.example.test.crt', 'ready'],
        ['legacy.example.test.crt', 'ready'],
      ]);
      assert.equal(st.files[0].subtitle, 'Not loaded');
      assert.notEqual(st.files[0].error, '');
      assert.equal(st.notice, '');
      await s.screenshot(path.join(SHOTS, 'error-file.png'));
    });

    await test('a missing issuer: the connector line stops short of the empty ring', async () => {
      const gap = await s.exec(`
        const ring = document.querySelector('#chains li.missing .node');
        const before = ring.closest('li').previousElementSibling;
        const line = getComputedStyle(before, '::after');
        ring.closest('.chain').scrollIntoView({ block: 'center', behavior: 'instant' });
        return [line.content, ring.getBoundingClientRect().top - (before.getBoundingClientRect().bottom - parseFloat(line.bottom)), getComputedStyle(ring).borderTopStyle];`);
      assert.equal(gap[0], '""', 'the link before the ring has its line');
      assert.ok(gap[1] >= 3, `the line ends ${gap[1]} px above the ring`);
      assert.equal(gap[2], 'dashed');
      await sleep(300);
      await s.screenshot(path.join(SHOTS, 'chain-missing-issuer.png'));
      await s.exec('document.getElementById("main").scrollTo({ top: 0, behavior: "instant" }); return true;');
    });

    await test('"Show certificate" opens the entry and flashes it', async () => {
      const link = await s.exec(`
        const b = [...document.querySelectorAll('#findings button.link')].find((x) => x.closest('.finding').textContent.includes('Expired'));
        return b ? b.textContent + '|' + b.dataset.cert : null;`);
      assert.ok(link, 'an expired finding with its link');
      const [label, id] = link.split('|');
      assert.equal(label, 'Show certificate');
      assert.equal(await s.exec('return document.getElementById("cert-" + arguments[0]).open', id), false);
      const buttons = await s.findAll('#findings button.link');
      const ids = await s.exec('return [...document.querySelectorAll("#findings button.link")].map((b) => b.dataset.cert)');
      await s.click(buttons[ids.indexOf(id)]);
      const t0 = Date.now();
      const entry = await s.exec('const e = document.getElementById("cert-" + arguments[0]); return [e.open, e.classList.contains("flash")]', id);
      assert.deepEqual(entry, [true, true]);
      await sleep(700);
      const [top, atEnd] = await s.exec(`
        const top = document.getElementById('cert-' + arguments[0]).getBoundingClientRect().top;
        const main = document.getElementById('main');
        return [top - main.getBoundingClientRect().top, main.scrollTop + main.clientHeight >= main.scrollHeight - 2];`, id);
      assert.ok(Math.abs(top) < 40 || (atEnd && top > 0 && top < 900), `scrolled to the top of the view (top ${top})`);
      await s.waitFor('return !document.getElementById("cert-" + arguments[0]).classList.contains("flash")', 'the flash to end', 5000, id);
      const took = Date.now() - t0;
      assert.ok(took > 900 && took < 2500, `flash for ${took} ms`);
    });

    await test('copy button and the clipboard', async () => {
      const copy = await s.exec(`
        const e = [...document.querySelectorAll('details.cert')].find((d) => d.open);
        const row = [...e.querySelectorAll('tr')].find((r) => r.querySelector('th').textContent === 'SHA-256 fingerprint');
        return row.querySelector('button.copy').dataset.copy;`);
      assert.match(copy, /^([0-9A-F]{2}:){31}[0-9A-F]{2}$/);
      const buttons = await s.findAll('details.cert[open] button.copy');
      const values = await s.exec('return [...document.querySelectorAll("details.cert[open] button.copy")].map((b) => b.dataset.copy)');
      await s.click(buttons[values.indexOf(copy)]);
      await s.waitFor('return [...document.querySelectorAll("details.cert[open] button.copy")].some((b) => b.textContent === "Copied")', '"Copied"');
      assert.equal(clipboard(), copy);
      await s.waitFor('return [...document.querySelectorAll("details.cert[open] button.copy")].every((b) => b.textContent === "Copy")', '"Copy" again', 4000);
    });

    await test('threshold select: 60 days warns about a certificate 45 days from its end', async () => {
      await s.exec('window.olvantaDrop(arguments[0]); return true;', [file('soon.crt')]);
      await waitForFiles(s, 4);
      const pill = () => s.exec(`
        const d = [...document.querySelectorAll('details.cert')].find((x) => x.querySelector('strong').textContent === 'soon.example.test');
        return d.querySelector('.pill').textContent + '|' + d.querySelector('.pill').className;`);
      assert.equal(await s.exec('return document.getElementById("soon").value'), '30');
      assert.match(await pill(), /^Valid · 45 days left\|pill ok$/);
      await s.type('#soon', '6'); // type-ahead: "60 days"
      await s.waitFor('return document.getElementById("soon").value === "60" && document.getElementById("status").textContent === "Ready" && [...document.querySelectorAll("#findings strong")].some((e) => e.textContent.startsWith("Expires soon"))', 'the redraw at 60 days');
      assert.match(await pill(), /^Expires in 45 days\|pill warning$/);
      await s.type('#soon', '\uE011'); // Home: the first option, "7 days"
      await s.waitFor('return document.getElementById("soon").value === "7" && ![...document.querySelectorAll("#findings strong")].some((e) => e.textContent.startsWith("Expires soon"))', 'the redraw at 7 days');
      assert.match(await pill(), /^Valid · 45 days left\|pill ok$/);
    });

    await test('a hostile certificate name is shown as text', async () => {
      await s.exec('window.olvantaDrop(arguments[0]); return true;', [file('hostile.crt')]);
      await waitForFiles(s, 5);
      const summaries = await s.findAll('#certificates > details > summary');
      const titles = await s.exec('return [...document.querySelectorAll("#certificates > details > summary")].map((e) => e.textContent)');
      await s.click(summaries[titles.findIndex((t) => t.includes('onerror'))]);
      const r = await s.exec(`
        return {
          images: document.querySelectorAll('#app img').length,
          bold: document.querySelectorAll('#certificates b, #chains b, #findings b').length,
          injected: window.__olvantaInjected === 1,
          names: [...document.querySelectorAll('#certificates details.cert .cert-title strong')].map((e) => e.textContent),
          subject: [...document.querySelectorAll('#certificates td')].map((t) => t.textContent).find((t) => t.includes('Bold')),
        };`);
      await sleep(300);
      assert.equal(r.images, 0);
      assert.equal(r.bold, 0);
      assert.equal(r.injected, false);
      assert.equal(await s.exec('return window.__olvantaInjected === 1'), false);
      assert.ok(r.names.includes('<img src=x onerror="window.__olvantaInjected=1">'), r.names.join(' | '));
      assert.ok(r.subject.includes('<b\\>Bold & Co\\</b\\>'), r.subject);
    });

    await test('keyboard only: closing every file with Tab and Enter, the focus following', async () => {
      const key = (value) => s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
      const focused = () => s.exec(`const a = document.activeElement;
        if (a.matches('li.file')) return 'row ' + a.querySelector('strong').textContent;
        return a.id || (a.classList.contains('remove') ? 'remove ' + a.getAttribute('aria-label') : a.tagName);`);
      await s.exec('document.querySelector("#files li.file").focus(); return true;');
      let count = (await state(s)).files.length;
      const seen = [];
      while (count > 0) {
        const row = await focused();
        assert.match(row, /^row /, `the focus is on a file row (${row})`);
        await key('\uE004'); // Tab: the row's "×"
        const close = await focused();
        assert.equal(close, `remove Close ${row.slice(4)}`);
        await key('\uE007'); // Enter
        count--;
        if (count > 0) await waitForFiles(s, count);
        else await s.waitFor('return !document.getElementById("empty").hidden && document.getElementById("status").textContent === "Ready"', 'the empty state');
        seen.push(await focused());
        if (seen[seen.length - 1] === 'add') {
          // the last row left: back to the first row with Shift+Tab... from the top
          await s.exec('document.querySelector("#files li.file").focus(); return true;');
        }
      }
      assert.equal(seen.pop(), 'open', 'no file left: "Open files…"');
      assert.ok(seen.every((f) => f.startsWith('row ') || f === 'add'), seen.join());
      await axeCheck(s, 'empty state after the keyboard walk');
    });
  });
}

// --- session 3: speed

// Process start to the first paint of the page, from the process's start
// time in /proc and the page's first-contentful-paint entry.
async function startupTime() {
  const t0 = Date.now();
  const s = await Session.start(env.DRIVER_URL, env.BINARY, []);
  const started = processStart(Number(env.DRIVER_PID)) ?? t0;
  try {
    const paint = await s.waitFor(
      `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
       return p ? performance.timeOrigin + p.startTime : 0;`,
      'the first paint',
    );
    return paint - started;
  } finally {
    await s.close();
  }
}

async function speed() {
  await test('performance: process start to first paint', async () => {
    for (let i = 0; i < 4; i++) startups.push(await startupTime());
    const sorted = [...startups].sort((a, b) => a - b);
    measures.push([`process start to first paint (median of ${sorted.length}; fastest ${Math.round(sorted[0])} ms)`, sorted[Math.floor(sorted.length / 2)], 600]);
  });
  await test('performance: 1,000 certificates from the answer to the drawn page', async () => {
    await withSession([], async (s) => {
      await waitReady(s);
      await watchAnswers(s);
      await s.exec('window.olvantaDrop(arguments[0]); return true;', [file('bundle-1000.pem')]);
      const first = await s.waitFor('return window.__drawn.find((d) => d.method === "AddFiles")', 'the 1,000 certificates', 60_000);
      await s.screenshot(path.join(SHOTS, 'thousand-certificates.png'));
      // Only the rows near the view are in the document.
      assert.ok(first.rows < 200, `${first.rows} rows drawn`);
      // Again through State, over the 1,000 already drawn.
      const redraws = [];
      for (let i = 0; i < 3; i++) {
        await s.exec('window.__drawn = []; window.olvantaRefresh(); return true;');
        redraws.push(await s.waitFor('return window.__drawn.find((d) => d.method === "State")', 'the State redraw', 60_000));
      }
      const median = redraws.map((r) => r.drawn).sort((a, b) => a - b)[1];
      const size = `${(first.size / 1e6).toFixed(1)} MB answer`;
      measures.push([`AddFiles answer with 1,000 certificates to drawn page (${size})`, first.drawn, 300]);
      measures.push(['State answer with 1,000 certificates to drawn page, over 1,000 drawn (median of 3)', median, 300]);
      measures.push(['  ... of which JSON.parse (median of 3)', redraws.map((r) => r.parse).sort((a, b) => a - b)[1], null]);
      // Scrolled to the end, a redraw keeps the place: the last entry stays.
      // (rows of the page form are fetched first: no placeholder is left)
      const lastId = await s.execAsync(`const done = arguments[arguments.length - 1];
        const main = document.getElementById('main');
        main.scrollTo({ top: main.scrollHeight, behavior: "instant" });
        const end = Date.now() + 10000;
        const check = () => {
          if (document.querySelector('#certificates > .row-placeholder') && Date.now() < end) return setTimeout(check, 50);
          done([...document.querySelectorAll('#certificates > details')].pop().id);
        };
        setTimeout(check, 300);`);
      assert.match(lastId, /^cert-[0-9a-f]{64}$/);
      await s.exec('window.__drawn = []; window.olvantaRefresh(); return true;');
      const deep = await s.waitFor('return window.__drawn.find((d) => d.method === "State")', 'the redraw scrolled down', 60_000);
      assert.ok(deep.rows < 200, `${deep.rows} rows drawn`);
      assert.equal(await s.exec('return document.getElementById(arguments[0]) !== null', lastId), true, 'the last entry is still drawn');
      measures.push(['  ... the same, scrolled to the end', deep.drawn, null]);
      if (first.paged) {
        // The page form: the rows came by Rows calls of at most 500 rows,
        // far fewer than the lists hold.
        const fetched = await s.exec('return window.__fetched.filter((f) => f.method === "Rows").map((f) => f.args)');
        assert.ok(fetched.length > 0, 'rows were fetched');
        assert.ok(fetched.every(([, , start, count]) => start >= 0 && count >= 1 && count <= 500), JSON.stringify(fetched));
        const rows = fetched.reduce((sum, a) => sum + a[3], 0);
        assert.ok(rows < 3000, `${rows} rows fetched`);
      }
      // Opening an entry adds its table.
      const summaries = await s.findAll('#certificates > details > summary');
      await s.click(summaries[summaries.length - 1]);
      const rows = await s.exec('return document.getElementById(arguments[0]).querySelectorAll("tr").length', lastId);
      assert.ok(rows >= 10, `${rows} rows`);
      if (first.paged) {
        // The link of a chain half way down to its certificate, which the
        // page has not fetched since the last View: Certificate finds it,
        // and the entry opens at the top of the view as any other.
        const id = await s.execAsync(`const done = arguments[arguments.length - 1];
          const main = document.getElementById('main');
          const chains = document.getElementById('chains');
          const top = chains.getBoundingClientRect().top - main.getBoundingClientRect().top + main.scrollTop;
          main.scrollTo({ top: top + chains.offsetHeight / 2, behavior: 'instant' });
          const end = Date.now() + 10000;
          const pick = () => {
            const view = main.getBoundingClientRect();
            const card = [...document.querySelectorAll('#chains > .chain')].find((c) => c.getBoundingClientRect().top >= view.top);
            if (!card && Date.now() < end) return setTimeout(pick, 50);
            const link = card.querySelector('.chain-links button.link');
            const id = link.dataset.cert;
            link.click();
            done(id);
          };
          setTimeout(pick, 300);`);
        await s.waitFor('const e = document.getElementById("cert-" + arguments[0]); return !!e && e.open && e.classList.contains("flash")', 'the entry of the chain link', 10_000, id);
        await sleep(700);
        const top = await s.exec('const main = document.getElementById("main"); return document.getElementById("cert-" + arguments[0]).getBoundingClientRect().top - main.getBoundingClientRect().top', id);
        assert.ok(Math.abs(top) < 40, `the entry at the top of the view (${top})`);
        const asked = await s.exec('return window.__fetched.filter((f) => f.method === "Certificate").map((f) => f.args[1])');
        assert.ok(asked.includes(id), 'asked for by Certificate');
      }
      measures.push(['scrolling the 1,000 entries: longest frame', await scrollFrames(s), 50]);
    });
  });
  if (env.WORKSPACE) await workspaceTimings(env.WORKSPACE);
}

// Notes when each backend answer arrives and when its drawing is on screen
// (the frame after the page drew it: a page-form answer is drawn once the
// rows in view came): window.__drawn gets one entry per View answer with
// its size, the time the page's JSON.parse took and the rows drawn;
// window.__fetched one per Rows or Certificate call, with its size.
async function watchAnswers(s) {
  await s.exec(`
    const h = window.webkit.messageHandlers.olvanta;
    const post = h.postMessage.bind(h);
    // Held, or the handler object may be collected and made anew without
    // the wrapper.
    window.__handler = h;
    window.__drawn = [];
    window.__fetched = [];
    const main = document.getElementById('main');
    const views = () => Number(main.dataset.views || 0);
    const parse = JSON.parse;
    let parsed = 0;
    JSON.parse = (text, ...rest) => {
      const t = performance.now();
      try { return parse(text, ...rest); } finally { parsed += performance.now() - t; }
    };
    h.postMessage = (message) => post(message).then((answer) => {
      if (message.method === 'Rows' || message.method === 'Certificate') {
        window.__fetched.push({ method: message.method, size: answer.length, args: message.args.slice(0, 4) });
        return answer;
      }
      const t0 = performance.now();
      const seen = views();
      parsed = 0;
      const entry = { method: message.method, size: answer.length, sent: window.__sent || 0 };
      const done = () => {
        entry.drawn = performance.now() - t0;
        entry.parse = parsed;
        entry.end = performance.now();
        entry.rows = document.querySelectorAll('#certificates > details, #findings > .finding, #chains > .chain').length;
        // The page form ends with its "page" member (and an "error").
        entry.paged = answer.slice(-65536).includes('"page":{"generation":');
        window.__drawn.push(entry);
      };
      const wait = () => requestAnimationFrame(() => (views() > seen ? requestAnimationFrame(done) : wait()));
      wait();
      return answer;
    });
    return true;`);
}

// Scrolls the page down from the top by most of a view per frame, for at
// most 100 frames or 10 seconds, and answers the longest frame in
// milliseconds, beside the longest of 30 frames without scrolling before it
// (what the machine's load alone costs).
async function scrollFrames(s) {
  const [idle, scrolling] = await s.execAsync(`
    const done = arguments[arguments.length - 1];
    const main = document.getElementById('main');
    main.scrollTo({ top: 0, behavior: 'instant' });
    let last = performance.now();
    let longest = 0;
    let idle = 0;
    let steps = 0;
    let start = 0;
    const wait = () => {
      const now = performance.now();
      idle = Math.max(idle, now - last);
      last = now;
      if (++steps < 30) return requestAnimationFrame(wait);
      steps = 0;
      start = now;
      requestAnimationFrame(step);
    };
    const step = () => {
      const now = performance.now();
      if (steps > 0) longest = Math.max(longest, now - last);
      last = now;
      if (main.scrollTop + main.clientHeight >= main.scrollHeight - 1 || steps++ >= 100 || now - start > 10_000) {
        return done([idle, longest]);
      }
      main.scrollBy({ top: main.clientHeight * 0.8, behavior: 'instant' });
      requestAnimationFrame(step);
    };
    requestAnimationFrame(wait);`);
  measures.push(['longest of 30 frames without scrolling, just before the scroll below (the load alone)', idle, null]);
  return scrolling;
}

// The peak resident memory of the web processes of the program, in bytes.
function webProcessPeak(driverPid) {
  let peak = 0;
  const visit = (pid) => {
    for (const child of childrenOf(pid)) {
      try {
        const status = readFileSync(`/proc/${child}/status`, 'utf8');
        if (/^Name:\s*WebKitWebProces/m.test(status)) {
          const kb = Number((/^VmHWM:\s*(\d+)/m.exec(status) || [0, 0])[1]);
          peak = Math.max(peak, kb * 1024);
        }
      } catch {
        // gone meanwhile
      }
      visit(child);
    }
  };
  visit(driverPid);
  return peak;
}

// The workspace at its limits (WORKSPACE: the folder of ws-00.pem ..
// ws-31.pem that tests/testdata/generate.sh --workspace writes): 4 bundles
// opened and drawn, a threshold click over them, then all 32.
async function workspaceTimings(folder) {
  const bundles = readdirSync(folder).filter((n) => /^ws-\d+\.pem$/.test(n)).sort().map((n) => path.join(folder, n));
  await test('performance: the workspace at its limits', async () => {
    await withSession([], async (s) => {
      await waitReady(s);
      await watchAnswers(s);
      const open = async (paths, what, ms) => {
        await s.exec('window.__drawn = []; window.__sent = performance.now(); window.olvantaDrop(arguments[0]); return true;', paths);
        const d = await s.waitFor('return window.__drawn.find((d) => d.method === "AddFiles")', what, ms);
        return { ...d, total: d.end - d.sent };
      };
      const four = await open(bundles.slice(0, 4), '4 bundles', 120_000);
      measures.push([`4 bundles opened and drawn (${(four.size / 1e6).toFixed(0)} MB answer; parse ${Math.round(four.parse)} ms, answer to drawn ${Math.round(four.drawn)} ms)`, four.total, 5000]);
      await s.exec('window.__drawn = []; window.__sent = performance.now(); const e = document.getElementById("soon"); e.value = "60"; e.dispatchEvent(new Event("change")); return true;');
      const click = await s.waitFor('return window.__drawn.find((d) => d.method === "SetExpiringSoonDays")', 'the threshold click', 120_000);
      measures.push(['threshold click over 4 bundles answered and drawn', click.end - click.sent, 1500]);
      measures.push(['scrolling 4 bundles: longest frame', await scrollFrames(s), 50]);
      const all = await open(bundles.slice(4), '32 bundles', 280_000);
      measures.push([`32 bundles loaded and drawn (${(all.size / 1e6).toFixed(0)} MB answer; parse ${Math.round(all.parse)} ms)`, all.total, 60_000]);
      measures.push(['scrolling 32 bundles: longest frame', await scrollFrames(s), 50]);
      measures.push(['web process peak memory over the 32 bundles', webProcessPeak(Number(env.DRIVER_PID)) / 2 ** 20, 1536, 'MiB']);
    });
  });
}

// --- the shipped program

async function shipped() {
  await test('without a display: the start-up error on standard error, a non-zero exit', async () => {
    const { DISPLAY, WAYLAND_DISPLAY, ...rest } = process.env;
    const r = spawnSync(env.SHIPPED, [file('www.example.test.crt')], { env: rest, timeout: 20_000 });
    assert.notEqual(r.status, 0);
    assert.match(r.stderr.toString(), /^Olvanta could not start: .+\n$/);
  });

  await test('the shipped olvanta does not let WebDriver drive it', async () => {
    // A driver of its own: a session that cannot start keeps it waiting.
    const port = Number(env.SPARE_PORT);
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { stdio: 'ignore' });
    try {
      await sleep(500);
      const answer = await fetch(`http://127.0.0.1:${port}/session`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: env.SHIPPED, args: [] } } } }),
        signal: AbortSignal.timeout(6000),
      }).then((r) => r.json(), (err) => ({ refused: String(err.name) }));
      assert.ok(answer.refused || !answer.value.sessionId, JSON.stringify(answer));
    } finally {
      for (const pid of childrenOf(driver.pid)) process.kill(pid, 'SIGKILL');
      driver.kill('SIGKILL');
    }
  });
}

async function noInspector() {
  await test('the shipped olvanta opens no remote inspector, whatever the environment says', async () => {
    const port = Number(env.SPARE_PORT);
    const program = spawn(env.SHIPPED, [], {
      env: { ...process.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port + 1}` },
      stdio: 'ignore',
    });
    try {
      await sleep(2500);
      assert.equal(program.exitCode, null, 'the program runs');
      for (const p of [port, port + 1]) {
        const reached = await fetch(`http://127.0.0.1:${p}/`, { signal: AbortSignal.timeout(2000) }).then(() => true, () => false);
        assert.equal(reached, false, `something listens on ${p}`);
      }
    } finally {
      program.kill('SIGKILL');
    }
  });
}

// The process ids of the children of `parent`.
function childrenOf(parent) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === parent) out.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// --- nothing stored between runs

// Every file below `dir`, as paths relative to it (folders end in "/" when empty).
function filesBelow(dir, prefix = '') {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const rel = prefix + entry.name;
    if (entry.isDirectory()) {
      const inner = filesBelow(path.join(dir, entry.name), rel + '/');
      out.push(...(inner.length ? inner : [rel + '/']));
    } else {
      out.push(rel);
    }
  }
  return out.sort();
}

// The sessions above ran on a fresh HOME (run.sh makes it), opened and saved
// through the real dialogs and closed. Afterwards HOME holds what run.sh made,
// the caches of the system's own libraries (fonts, GPU shaders, media
// plug-ins) and the empty folders and empty recent-files list GTK makes when
// it finds none, nothing the program stored: no path in the recent-files
// list, no web data, no cache of its own.
async function nothingStored() {
  await test('nothing stored between runs: HOME holds nothing of ours after the sessions', async () => {
    await sleep(1000); // web processes end after their window
    const systemCaches = /^\.cache\/(fontconfig|mesa_shader_cache|mesa_shader_cache_db|gstreamer-1\.0)\//;
    const recent = '.local/share/recently-used.xbel';
    const left = filesBelow(env.HOME).filter((f) => !f.endsWith('/') && !systemCaches.test(f) && f !== recent);
    assert.deepEqual(left, []);
    const folders = filesBelow(env.HOME).filter((f) => f.endsWith('/') && /olvanta|webkit/i.test(f));
    assert.deepEqual(folders, []);
    if (existsSync(path.join(env.HOME, recent))) {
      const list = readFileSync(path.join(env.HOME, recent), 'utf8');
      assert.doesNotMatch(list, /<bookmark[\s>]/, `the recent-files list holds entries:\n${list}`);
    }
  });
}

// --- run

try {
  await emptyStart();
  await commandLineStart();
  await speed();
  await shipped();
  await noInspector();
  await nothingStored();
} catch (err) {
  // A session that could not start: counted, and the summary still printed.
  results.push({ name: 'sessions', ok: false });
  console.log(`FAIL  a session could not run: ${err && err.stack ? err.stack : err}`);
}

console.log('');
console.log(`load average during the run: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${os.cpus().length} cores`);
for (const [what, value, target, unit = 'ms'] of measures) {
  const goal = target === null ? '' : ` (target < ${target} ${unit})${value < target ? '' : '  OVER TARGET'}`;
  console.log(`time  ${what}: ${Math.round(value)} ${unit}${goal}`);
}
const passed = results.filter((r) => r.ok).length;
const failed = results.length - passed;
writeFileSync(path.join(SHOTS, '..', 'e2e-results.json'), JSON.stringify({ results, measures }, null, 2));
console.log(`screenshots in ${SHOTS}`);
if (!existsSync(SHOTS)) console.log('(no screenshots written)');
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);

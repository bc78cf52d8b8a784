// The shell bridge over stand-in window objects: the injected object, the
// WebKit message handlers and the absent shell.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createBridge } from '../dist/assets/bridge.js';
import { BACKEND_UNAVAILABLE_LINUX as BACKEND_UNAVAILABLE, BACKEND_UNAVAILABLE_WINDOWS, backendUnavailable } from '../dist/assets/text.js';

const VIEW = { files: [], analysis: {}, expiringSoonDays: 30, rejected: [] };

test('without a shell every call fails with the fixed message and no shell runtime is seen', async () => {
  for (const win of [{}, { webkit: {} }, { webkit: { messageHandlers: {} } }, { olvanta: {} }]) {
    const bridge = createBridge(win);
    assert.equal(bridge.shellPresent(), false);
    await assert.rejects(bridge.call('State'), { message: BACKEND_UNAVAILABLE });
  }
});

test('the injected object gets the method name and the argument array', async () => {
  const seen = [];
  const win = {
    olvanta: {
      call: async (method, args) => {
        seen.push([method, args]);
        return method === 'State' ? JSON.stringify(VIEW) : VIEW;
      },
    },
  };
  const bridge = createBridge(win);
  assert.equal(bridge.shellPresent(), true);
  assert.deepEqual(await bridge.call('State'), VIEW, 'JSON text is parsed');
  assert.deepEqual(await bridge.call('Unlock', 'id1', 'pw'), VIEW, 'objects pass through');
  await bridge.call('AddFiles', ['/a.pem', '/b.pem']);
  assert.deepEqual(seen, [
    ['State', []],
    ['Unlock', ['id1', 'pw']],
    ['AddFiles', [['/a.pem', '/b.pem']]],
  ]);
});

test('backend failures reach the page as errors carrying the backend message', async () => {
  const failures = [
    new Error('This file is no longer loaded'),
    'This file is no longer loaded',
    { message: 'This file is no longer loaded' },
  ];
  for (const failure of failures) {
    const injected = createBridge({ olvanta: { call: () => Promise.reject(failure) } });
    await assert.rejects(injected.call('Unlock', 'x', ''), (e) => e instanceof Error && e.message === 'This file is no longer loaded');
    const webkit = createBridge({ webkit: { messageHandlers: { olvanta: { postMessage: () => Promise.reject(failure) } } } });
    await assert.rejects(webkit.call('Unlock', 'x', ''), (e) => e instanceof Error && e.message === 'This file is no longer loaded');
  }
  const thrown = createBridge({ olvanta: { call: () => { throw new Error('sync'); } } });
  await assert.rejects(thrown.call('State'), { message: 'sync' });
});

test('the WebKit handler gets {method, args} and answers JSON text', async () => {
  const posted = [];
  const win = {
    webkit: {
      messageHandlers: {
        olvanta: {
          postMessage: async (message) => {
            posted.push(message);
            return JSON.stringify({ cancelled: false, filename: 'a.pem' });
          },
        },
      },
    },
  };
  const bridge = createBridge(win);
  assert.equal(bridge.shellPresent(), true);
  assert.deepEqual(await bridge.call('Convert', 'leaf', 'pfx', 'secret12'), { cancelled: false, filename: 'a.pem' });
  assert.deepEqual(posted, [{ method: 'Convert', args: ['leaf', 'pfx', 'secret12'] }]);
});

test('an empty or unparsable reply is a failure', async () => {
  const none = createBridge({ webkit: { messageHandlers: { olvanta: { postMessage: () => undefined } } } });
  await assert.rejects(none.call('State'), { message: BACKEND_UNAVAILABLE });
  const garbled = createBridge({ olvanta: { call: async () => '{not json' } });
  await assert.rejects(garbled.call('State'), SyntaxError);
});

test('the injected object wins over the WebKit handler', async () => {
  const win = {
    olvanta: { call: async () => VIEW },
    webkit: { messageHandlers: { olvanta: { postMessage: () => assert.fail('handler used') } } },
  };
  assert.deepEqual(await createBridge(win).call('State'), VIEW);
});

test('clipboard: the shell write first, then the web view clipboard; failures propagate', async () => {
  const written = [];
  const nav = { clipboard: { writeText: async (t) => written.push(['navigator', t]) } };

  await createBridge({ olvanta: { call() {}, clipboard: async (t) => written.push(['olvanta', t]) }, navigator: nav }).clipboardWrite('A');
  await createBridge({
    webkit: { messageHandlers: { olvanta: { postMessage() {} }, clipboard: { postMessage: (t) => written.push(['webkit', t]) } } },
    navigator: nav,
  }).clipboardWrite('B');
  await createBridge({ olvanta: { call() {} }, navigator: nav }).clipboardWrite('C');
  await createBridge({ navigator: nav }).clipboardWrite('D');
  assert.deepEqual(written, [['olvanta', 'A'], ['webkit', 'B'], ['navigator', 'C'], ['navigator', 'D']]);

  // Whatever the write answers counts as done.
  await createBridge({ olvanta: { call() {}, clipboard: () => false } }).clipboardWrite('E');

  await assert.rejects(createBridge({}).clipboardWrite('x'));
  await assert.rejects(
    createBridge({ olvanta: { call() {}, clipboard: async () => { throw new Error('denied'); } } }).clipboardWrite('x'),
    { message: 'denied' },
  );
  await assert.rejects(
    createBridge({ navigator: { clipboard: { writeText: () => Promise.reject(new Error('not allowed')) } } }).clipboardWrite('x'),
  );
});

test('without a shell the message names the program as the platform calls it', async () => {
  const cases = [
    [{ platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)' }, BACKEND_UNAVAILABLE_WINDOWS],
    [{ platform: '', userAgent: 'Mozilla/5.0 (Windows NT 10.0)' }, BACKEND_UNAVAILABLE_WINDOWS],
    [{ platform: 'Linux x86_64', userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' }, BACKEND_UNAVAILABLE],
    [{ platform: 'Linux x86_64', userAgent: 'Mozilla/5.0 (X11; Linux x86_64) Darwin' }, BACKEND_UNAVAILABLE],
    [undefined, BACKEND_UNAVAILABLE],
  ];
  for (const [navigator, want] of cases) {
    assert.equal(backendUnavailable(navigator), want);
    await assert.rejects(createBridge({ navigator }).call('State'), { message: want });
  }
  assert.equal(BACKEND_UNAVAILABLE_WINDOWS, 'Desktop backend is unavailable. Run Olvanta.exe.');
  assert.equal(BACKEND_UNAVAILABLE, 'Desktop backend is unavailable. Run olvanta.');
});

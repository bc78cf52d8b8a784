// The page's access to the desktop shell (frontend/BRIDGE.md is the contract):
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
//  3. Neither present: every call fails with backendUnavailable(): "…Run
//     olvanta." on Linux, "…Run Olvanta.exe." on Windows.
// Shell runtime (present when 1 or 2 is):
//  - Clipboard: `window.olvanta.clipboard(text)` when that function exists,
//    else `window.webkit.messageHandlers.clipboard.postMessage(text)` when that
//    handler exists, else `navigator.clipboard.writeText(text)`. A write counts
//    as done when its Promise (or plain return) does not fail.
//  - Drops and refresh: the page defines `window.olvantaDrop(paths)` and
//    `window.olvantaRefresh()` (page.js).
import { backendUnavailable, errorText } from './text.js';

function asError(failure) {
  return failure instanceof Error ? failure : new Error(errorText(failure));
}

function parseAnswer(answer, unavailable) {
  if (typeof answer === 'string') return JSON.parse(answer);
  if (answer === undefined || answer === null) throw new Error(unavailable);
  return answer;
}

// The page's access to the desktop shell, over the window object `win`.
export function createBridge(win) {
  const unavailable = backendUnavailable(win ? win.navigator : undefined);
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
      if (!o && !h) throw new Error(unavailable);
      let answer;
      try {
        answer = o ? await o.call(method, args) : await h.postMessage({ method, args });
      } catch (failure) {
        throw asError(failure);
      }
      return parseAnswer(answer, unavailable);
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

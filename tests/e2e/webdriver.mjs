// A small W3C WebDriver client over fetch, enough to drive olvanta-automation
// through WebKitWebDriver.
import { writeFileSync } from 'node:fs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const COMMAND_TIMEOUT_MS = 30_000;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function request(url, method, body) {
  const response = await fetch(url, {
    method,
    headers: { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(COMMAND_TIMEOUT_MS),
  });
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(`${method} ${url}: HTTP ${response.status}: ${text.slice(0, 200)}`);
  }
  if (!response.ok) {
    const v = json.value || {};
    throw new Error(`${method} ${url}: ${v.error || response.status}: ${v.message || ''}`);
  }
  return json.value;
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  // Starts the program under the driver with `args` as its command line.
  static async start(driver, binary, args = []) {
    const value = await request(`${driver}/session`, 'POST', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } },
      },
    });
    return new Session(driver, value.sessionId);
  }

  cmd(method, path, body) {
    return request(`${this.driver}/session/${this.id}${path}`, method, body);
  }

  // Runs `script` (a function body) in the page and answers its result.
  exec(script, ...args) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  // Runs `script` with a callback as its last argument.
  execAsync(script, ...args) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return value[ELEMENT];
  }

  async findAll(css) {
    const value = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return value.map((v) => v[ELEMENT]);
  }

  // Clicks an element (a CSS selector or an element id) at its centre, as
  // the user would, after scrolling it to the middle of its scroll box.
  async click(cssOrElement) {
    const id = cssOrElement.startsWith('node-') ? cssOrElement : await this.find(cssOrElement);
    const element = { [ELEMENT]: id };
    await this.exec('arguments[0].scrollIntoView({ block: "center", behavior: "instant" }); return true;', element);
    await this.cmd('POST', `/element/${id}/click`, {});
  }

  async type(css, text) {
    const id = await this.find(css);
    await this.cmd('POST', `/element/${id}/value`, { text });
  }

  text(css) {
    return this.exec('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', css);
  }

  // Waits until `script` answers a truthy value; answers that value.
  async waitFor(script, what, timeoutMs = 10_000, ...args) {
    const end = Date.now() + timeoutMs;
    let last;
    for (;;) {
      last = await this.exec(script, ...args);
      if (last) return last;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  // Waits for two animation frames, so what the last change drew is on screen.
  frames() {
    return this.execAsync(
      'const done = arguments[arguments.length - 1];' +
        'requestAnimationFrame(() => requestAnimationFrame(() => done(true)));',
    );
  }

  async screenshot(file) {
    await this.frames();
    const png = await this.cmd('GET', '/screenshot');
    writeFileSync(file, Buffer.from(png, 'base64'));
  }

  async close() {
    try {
      await this.cmd('DELETE', '');
    } catch {
      // the program may be gone already
    }
  }
}

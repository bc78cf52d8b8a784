// Runs the page in headless Chromium against the stand-in backend: scripted
// sessions (frontend/dev/scenarios.js) and screenshots.
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accessSync, constants } from 'node:fs';

const CANDIDATES = ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'];

// The path of a Chromium executable, or null.
export function findChromium() {
  for (const path of [process.env.CHROMIUM, ...CANDIDATES]) {
    if (!path) continue;
    try {
      accessSync(path, constants.X_OK);
      return path;
    } catch {
      // try the next one
    }
  }
  return null;
}

function flags(profile, extra) {
  return [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--hide-scrollbars',
    '--force-prefers-reduced-motion',
    `--user-data-dir=${profile}`,
    ...extra,
  ];
}

async function runChromium(chromium, extra, url) {
  const profile = await mkdtemp(join(tmpdir(), 'olvanta-page-'));
  try {
    return await new Promise((resolve, reject) => {
      execFile(
        chromium,
        [...flags(profile, extra), url],
        { timeout: 60000, maxBuffer: 64 * 1024 * 1024 },
        (error, stdout) => (error ? reject(error) : resolve(stdout)),
      );
    });
  } finally {
    await rm(profile, { recursive: true, force: true });
  }
}

// Loads `url` (a page with scenarios.js) and answers the scenario's result.
export async function runScenario(chromium, url) {
  const dom = await runChromium(chromium, ['--virtual-time-budget=30000', '--dump-dom'], url);
  const match = /<pre id="scenario-result">([A-Za-z0-9+/=]*)<\/pre>/.exec(dom);
  if (!match) throw new Error(`no scenario result in the page at ${url}`);
  return JSON.parse(Buffer.from(match[1], 'base64').toString('utf8'));
}

// Takes a screenshot of `url` into `file`.
export async function screenshot(chromium, url, file, size = '1380,900') {
  await runChromium(
    chromium,
    ['--virtual-time-budget=4000', `--screenshot=${file}`, `--window-size=${size}`],
    url,
  );
}

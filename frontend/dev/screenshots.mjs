// Writes screenshots of the page with the stand-in backend into a folder:
//   node frontend/dev/screenshots.mjs [folder]
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { findChromium, screenshot } from './browser.mjs';
import { startServer } from './serve.mjs';

const out = resolve(process.argv[2] || 'frontend-screenshots');
const chromium = findChromium();
if (!chromium) {
  console.error('Chromium is not installed (apt-get install chromium)');
  process.exit(1);
}
await mkdir(out, { recursive: true });
const { server, url } = await startServer(0);
const shots = [
  ['empty', 'start=empty', '1380,900'],
  ['workspace', 'start=workspace', '1380,900'],
  ['workspace-full', 'start=workspace', '1380,2400'],
  ['certificate', 'show=cert', '1380,900'],
  ['chains', 'show=chains', '1380,900'],
  ['convert', 'show=convert', '1380,900'],
  ['convert-pfx', 'show=convert-pfx', '1380,900'],
  ['convert-key', 'show=convert-keypem', '1380,900'],
  ['convert-nokey', 'show=convert-nokey', '1380,900'],
  ['narrow', 'start=workspace', '1000,660'],
  ['no-backend', 'bridge=none', '1380,900'],
];
try {
  for (const [name, query, size] of shots) {
    const file = join(out, `${name}.png`);
    await screenshot(chromium, `${url}/dev/mock.html?${query}`, file, size);
    console.log(file);
  }
} finally {
  server.close();
}

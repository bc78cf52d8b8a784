// Serves the built page at / and the development files at /dev/, so the page
// can be opened in a browser with the stand-in backend at /dev/mock.html.
//   node frontend/dev/serve.mjs [port]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const dist = join(here, '..', 'dist');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
};

function resolvePath(urlPath) {
  const path = decodeURIComponent(urlPath.split('?')[0]);
  const [root, rest] = path.startsWith('/dev/') ? [here, path.slice(5)] : [dist, path.slice(1)];
  const file = normalize(join(root, rest || 'index.html'));
  return file.startsWith(root.endsWith(sep) ? root : root + sep) ? file : null;
}

// Starts the server on 127.0.0.1; resolves with { server, url }.
export function startServer(port = 0) {
  const server = createServer(async (req, res) => {
    const file = resolvePath(req.url || '/');
    try {
      if (!file) throw new Error('outside');
      const body = await readFile(file);
      res.writeHead(200, {
        'content-type': TYPES[extname(file)] || 'application/octet-stream',
        'cache-control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}` });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const { url } = await startServer(Number(process.argv[2] || 8765));
  console.log(`Serving ${url}/ (page) and ${url}/dev/mock.html (stand-in backend)`);
}

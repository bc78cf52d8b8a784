// The built page as the program embeds it: one document, one module script,
// one style sheet, and the document's fixed head.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const dist = fileURLToPath(new URL('../dist/', import.meta.url));

function walk(dir, prefix = '') {
  return readdirSync(dir).flatMap((name) =>
    statSync(join(dir, name)).isDirectory() ? walk(join(dir, name), `${prefix}${name}/`) : [`${prefix}${name}`],
  );
}

test('dist holds exactly the document, one script and one style sheet', () => {
  assert.deepEqual(walk(dist).sort(), ['assets/app.css', 'assets/app.js', 'index.html']);
});

test('the document head is fixed and the body is one empty container', () => {
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  assert.match(html, /^<!doctype html>\n<html lang="en">/);
  assert.match(html, /<meta charset="UTF-8">/);
  assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1\.0">/);
  assert.match(html, /<title>Olvanta<\/title>/);
  const csp = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html);
  assert.equal(
    csp && csp[1],
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'",
  );
  const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
  assert.equal(scripts.length, 1);
  assert.equal(scripts[0][1].trim(), 'type="module" src="/assets/app.js"');
  assert.equal(scripts[0][2], '', 'no inline script');
  const sheets = [...html.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)].map((m) => m[1]);
  assert.deepEqual(sheets, ['/assets/app.css']);
  assert.match(html, /<body>\s*<div id="app"><\/div>\s*<\/body>/);
});

test('the script loads nothing from outside and never evaluates text as code', () => {
  const js = readFileSync(join(dist, 'assets', 'app.js'), 'utf8');
  assert.doesNotMatch(js, /\bimport\s*[({'"]/, 'no imports');
  assert.doesNotMatch(js, /\beval\(|new Function|setTimeout\(\s*['"`]/);
  assert.doesNotMatch(js, /https?:\/\//);
  const css = readFileSync(join(dist, 'assets', 'app.css'), 'utf8');
  assert.doesNotMatch(css, /@import|url\(/);
});

test('every innerHTML assignment goes through a markup builder', () => {
  // Markup from backend data is only built by the exported *Html functions,
  // which escape every value; the page never assigns raw strings.
  const js = readFileSync(join(dist, 'assets', 'app.js'), 'utf8');
  const sinks = [...js.matchAll(/\.innerHTML\s*=\s*([^;]+);/g)].map((m) => m[1].trim());
  assert.ok(sinks.length > 0);
  for (const sink of sinks) {
    assert.match(sink, /^(skeletonHtml\(\)|\w+Html\(|sortFiles\(files\)\.map\(fileHtml\))/, sink);
  }
  assert.doesNotMatch(js, /insertAdjacentHTML|outerHTML\s*=|document\.write/);
});

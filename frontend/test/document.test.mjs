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

// The modules of the page script, as app.js imports them (directly or not).
function modules() {
  const seen = new Set();
  const visit = (name) => {
    if (seen.has(name)) return;
    seen.add(name);
    const js = readFileSync(join(dist, 'assets', name), 'utf8');
    for (const m of js.matchAll(/^(?:import|export)\b[^;]*?\bfrom\s+'([^']+)';/gms)) {
      assert.match(m[1], /^\.\/[a-z]+\.js$/, `${name} imports ${m[1]}`);
      visit(m[1].slice(2));
    }
  };
  visit('app.js');
  return [...seen].sort();
}

test('dist holds the document, the modules of the script and one style sheet', () => {
  const scripts = modules();
  assert.ok(['app.js', 'bridge.js', 'markup.js', 'page.js', 'text.js'].every((m) => scripts.includes(m)), scripts.join());
  assert.deepEqual(walk(dist).sort(), ['assets/app.css', ...scripts.map((m) => `assets/${m}`), 'index.html'].sort(), 'no file that nothing loads');
});

test('the document head is fixed and the body is one empty container', () => {
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  assert.match(html, /^<!doctype html>\n<html lang="en">/);
  assert.match(html, /<meta charset="UTF-8">/);
  assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1\.0">/);
  assert.match(html, /<title>Olvanta<\/title>/);
  // the engine draws its own controls (radio buttons, the select) dark too
  assert.match(html, /<meta name="color-scheme" content="dark">/);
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

test('the scripts load nothing from outside and never evaluate text as code', () => {
  for (const name of modules()) {
    const js = readFileSync(join(dist, 'assets', name), 'utf8');
    assert.doesNotMatch(js, /\bimport\s*\(/, `${name}: no dynamic import`);
    assert.doesNotMatch(js, /\beval\(|new Function|setTimeout\(\s*['"`]/, name);
    assert.doesNotMatch(js, /https?:\/\//, name);
  }
  const css = readFileSync(join(dist, 'assets', 'app.css'), 'utf8');
  assert.doesNotMatch(css, /@import|url\(/);
});

test('markup reaches the document only through the template', () => {
  // The one innerHTML assignment is setMarkup's, which takes only what the
  // html`` template built; nothing else writes markup.
  for (const name of modules()) {
    const js = readFileSync(join(dist, 'assets', name), 'utf8');
    const sinks = [...js.matchAll(/\.innerHTML\s*=\s*([^;]+);/g)].map((m) => m[1].trim());
    assert.deepEqual(sinks, name === 'markup.js' ? ['markup.text'] : [], name);
    assert.doesNotMatch(js, /insertAdjacentHTML|outerHTML\s*=|document\.write|createContextualFragment|DOMParser/, name);
  }
});

// Finishes the site folder after the module is linked: the page's files, the
// game's icons and the manifest that names them, the service worker with the
// list of every file of the site (the game's, and the editor's apart), and
// each file compressed beside it (.gz, .br) as a static host serves them.
// Everything is read from the folder, so a page added to the site is cached
// and compressed with the rest.
//   node site.mjs SITE_DIR PAGE_DIR ICONS_DIR
//   (ICONS_DIR: hicolor/NxN/apps/kelpo.png, web/kelpo-N.png and web/kelpo-maskable-N.png)
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [siteDir, pageDir, iconsDir] = process.argv.slice(2);
if (!iconsDir) {
  console.error('usage: node site.mjs SITE_DIR PAGE_DIR ICONS_DIR');
  process.exit(2);
}
const compressed = name => name.endsWith('.gz') || name.endsWith('.br');
// The page's scripts as they are fetched: short names, no comments (Debian's node-terser).
const terser = createRequire(import.meta.url)('/usr/share/nodejs/terser/dist/bundle.min.cjs');
const minified = async code => (await terser.minify(code, { compress: { passes: 2 }, mangle: true, ecma: 2018 })).code;

// The pages without their comments and indents.
const compactHtml = html => html
  .replace(/<!--[\s\S]*?-->\n?/g, '')
  .replace(/<style>([\s\S]*?)<\/style>/g, (_, css) =>
    `<style>${css.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s*\n\s*/g, '\n').trim()}</style>`);

// A page's own scripts marked data-inline go into it, minified: the page
// runs them as it is parsed, without waiting for more requests to come back
// before the module's script can start.
// Its Content-Security-Policy's 'inline-scripts' becomes their digests.
async function withInlineScripts(html) {
  let out = html;
  const digests = [];
  for (const [tag, name] of html.matchAll(/<script src="([^"]+)" data-inline><\/script>/g)) {
    // The page's own scripts, or what the build made beside them (the runtime).
    const file = existsSync(join(pageDir, name)) ? join(pageDir, name) : join(siteDir, name);
    const code = (await minified(readFileSync(file, 'utf8'))).replace(/<\/script/gi, '<\\/script');
    digests.push(`'sha256-${createHash('sha256').update(code).digest('base64')}'`);
    out = out.replace(tag, () => `<script>${code}</script>`);
  }
  return out.replace("'inline-scripts'", () => digests.join(' '));
}

// Written only when it changes, so that a build that changed nothing leaves the folder as it was.
const write = (file, data) => {
  if (!existsSync(file) || !readFileSync(file).equals(Buffer.from(data))) writeFileSync(file, data);
};

// The icons by size, largest last: the desktop's from 32 px (the page's
// favicon) and the page's own, maskable ones among them.
const icons = [];
const hicolor = join(iconsDir, 'hicolor');
const copyIcon = (from, name, size, purpose) => {
  write(join(siteDir, name), readFileSync(from));
  icons.push({ src: name, sizes: `${size}x${size}`, type: 'image/png', purpose, size });
};
if (existsSync(hicolor)) {
  mkdirSync(join(siteDir, 'icons'), { recursive: true });
  for (const size of readdirSync(hicolor)) {
    const match = /^(\d+)x\1$/.exec(size);
    const from = join(hicolor, size, 'apps/kelpo.png');
    if (!match || !existsSync(from) || Number(match[1]) < 32) continue;
    copyIcon(from, `icons/kelpo-${match[1]}.png`, Number(match[1]), 'any');
  }
}
const webIcons = join(iconsDir, 'web');
if (existsSync(webIcons)) {
  mkdirSync(join(siteDir, 'icons'), { recursive: true });
  for (const name of readdirSync(webIcons)) {
    const match = /^kelpo-(maskable-)?(\d+)\.png$/.exec(name);
    if (match) copyIcon(join(webIcons, name), `icons/${name}`, Number(match[2]), match[1] ? 'maskable' : 'any');
  }
}
icons.sort((a, b) => a.size - b.size || a.purpose.localeCompare(b.purpose));

for (const name of readdirSync(pageDir)) {
  if (name === 'sw.js') continue;
  let data = readFileSync(join(pageDir, name));
  if (name.endsWith('.webmanifest')) {
    const manifest = JSON.parse(data);
    manifest.icons = icons.map(({ src, sizes, type, purpose }) => ({ src, sizes, type, purpose }));
    data = `${JSON.stringify(manifest, null, 2)}\n`;
  } else if (name.endsWith('.js')) {
    data = await minified(data.toString());
  } else if (name.endsWith('.html')) {
    data = compactHtml(await withInlineScripts(data.toString()));
  }
  write(join(siteDir, name), data);
}

function filesUnder(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) found.push(...filesUnder(path));
    else if (entry.isFile()) found.push(path);
  }
  return found;
}
const siteFiles = () => filesUnder(siteDir).map(file => relative(siteDir, file).split(sep).join('/')).sort();

// The service worker keeps every file of the site, and the site's root: the
// game's as it installs, the editor's (its page and the files named after
// it) once the editor is first opened.
const kept = siteFiles().filter(name => !compressed(name) && name !== 'sw.js');
const editors = name => /^(kelpo-)?editor[-.]/.test(name);
const hash = createHash('sha256');
for (const name of kept) hash.update(name).update('\0').update(readFileSync(join(siteDir, name)));
const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8')
  .replace("'VERSION'", `'${hash.digest('hex').slice(0, 16)}'`)
  .replace('GAME_FILES', JSON.stringify(['./', ...kept.filter(name => !editors(name))]))
  .replace('EDITOR_FILES', JSON.stringify(kept.filter(editors)));
write(join(siteDir, 'sw.js'), await minified(worker));

// PNGs are compressed already.
const sources = new Set(siteFiles().filter(name => !compressed(name)));
for (const name of siteFiles()) {
  if (compressed(name) && !sources.has(name.slice(0, -3))) rmSync(join(siteDir, name));
}
for (const name of sources) {
  const file = join(siteDir, name);
  if (name.endsWith('.png')) continue;
  const fresh = suffix => existsSync(file + suffix) && statSync(file + suffix).mtimeMs >= statSync(file).mtimeMs;
  if (fresh('.gz') && fresh('.br')) continue;
  const data = readFileSync(file);
  writeFileSync(`${file}.gz`, gzipSync(data, { level: 9 }));
  writeFileSync(`${file}.br`, brotliCompressSync(data, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  }));
}

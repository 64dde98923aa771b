// The stage editor's figures in Chromium, as the page shows them: from a
// change to the check's answer for one stage of the shipped file and for a
// one-stage file, a 1,000-stage file checked in the background (its time,
// its progress lines, and how long the page's own thread is held meanwhile),
// and the bytes the game page and the editor fetch as served (brotli). Not
// a test: it prints figures.
//   node bench/editor_page.mjs [SITE_DIR]   (default build-web/site; tests/web/run installs playwright-core)
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';
import { launchChromium, serveSite, until } from '../tests/web/browser.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const siteDir = resolve(process.argv[2] ?? join(root, 'build-web/site'));
const shipped = readFileSync(join(siteDir, '../../build-test/run/ind/kelpo.stg'), 'latin1');

const brotli = name => brotliCompressSync(readFileSync(join(siteDir, name)),
  { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { server, url } = await serveSite(siteDir);
const browser = await launchChromium();

async function editorWith(text) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
  page.on('dialog', dialog => dialog.accept());
  await page.goto(`${url}editor.html`);
  await fresh(page);
  await page.setInputFiles('#open', { name: 'bench.stg', mimeType: 'text/plain', buffer: Buffer.from(text, 'latin1') });
  await fresh(page, 600000);
  return page;
}
const fresh = (page, timeout = 60000) => until(async () => (await page.getAttribute('body', 'data-checked')) !== null &&
  !(await page.getAttribute('#results', 'class')).includes('stale'), 'the check', timeout);

// Each change a cell of the top row, on and off: the stage searched again, the others recalled.
async function changes(page, stages, rounds) {
  const box = await page.locator('#grid').boundingBox();
  const times = [];
  for (let round = 0; round < rounds; ++round) {
    for (const n of stages) {
      await page.locator('#stages li').nth(n - 1).click();
      await fresh(page);
      await page.click(`#palette [data-tile="${round % 2 ? 0 : 9}"]`);
      await page.mouse.click(box.x + (1 + (round >> 1) % 14 + 0.5) * box.width / 16, box.y + 0.5 * box.height / 10);
      await fresh(page);
      times.push(Number(await page.getAttribute('body', 'data-check-ms')));
    }
  }
  return times;
}

const figures = [];
{
  const page = await editorWith(shipped);
  const times = await changes(page, [2, 5, 9, 13, 17, 20], 2);
  figures.push(['a change to one stage of the shipped file', `median ${median(times)} ms, most ${Math.max(...times)} ms (${times.length} changes)`]);
  await page.close();
}
{
  const one = shipped.slice(0, shipped.indexOf('[ STG 2]')).replace(/NSTG \d+/, 'NSTG 1') + '\r\n';
  const page = await editorWith(one);
  const times = await changes(page, [1], 8);
  figures.push(['a change to a one-stage file', `median ${median(times)} ms, most ${Math.max(...times)} ms (${times.length} changes)`]);
  await page.close();
}
{
  // 1,000 stages: the shipped ones over and over, each a little different.
  const stages = shipped.split(/(?=\[ STG )/);
  const head = stages.shift();
  const many = [head.replace(/NSTG \d+/, 'NSTG 1000')];
  for (let n = 0; n < 1000; ++n) {
    const stage = stages[n % stages.length].replace(/^\[ STG \d+\]/, `[ STG ${n + 1}]`);
    // Past the first copy, a cell of the top row changed: a stage of its own.
    many.push(n < stages.length ? stage : stage.replace(/(KELPOY[^\r]*\r\n.)./, `$1${n % 10}`));
  }
  const text = many.map(part => part.replace(/(\r\n)?$/, '\r\n')).join('') + '\r\n';
  const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
  await page.goto(`${url}editor.html`);
  await fresh(page);
  const began = Date.now();
  await page.setInputFiles('#open', { name: 'many.stg', mimeType: 'text/plain', buffer: Buffer.from(text, 'latin1') });
  // Meanwhile the page's own thread: the longest frame gap, and a progress line read now and then.
  await page.evaluate(() => {
    window.benchGaps = [];
    let last = performance.now();
    const frame = now => {
      window.benchGaps.push(now - last);
      last = now;
      if (!window.benchStop) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const progress = new Set();
  await until(async () => {
    const line = await page.textContent('#progress');
    if (line) progress.add(line);
    return !(await page.getAttribute('#results', 'class')).includes('stale');
  }, 'the 1,000 stages checked', 1200000);
  const seconds = (Date.now() - began) / 1000;
  const gaps = await page.evaluate(() => { window.benchStop = true; return window.benchGaps; });
  const read = await page.locator('#stages li').count();
  figures.push([`a file of 1,000 stage lines checked (${read} stages as the game reads it)`, `${seconds.toFixed(1)} s, ${progress.size} progress lines seen (last "${[...progress].at(-1)}"), ` +
    `the page's longest frame ${Math.round(Math.max(...gaps))} ms, median ${Math.round(median(gaps))} ms`]);
  await page.close();
}

const game = ['index.html', 'kelpo.wasm', 'kelpo.data'];
const editor = ['editor.html', 'editor.js', 'editor-file.js', 'link-file.js', 'editor-worker.js', 'kelpo-editor.js', 'kelpo-editor.wasm', 'kelpo-editor.data'];
const sum = names => names.reduce((total, name) => total + brotli(name), 0);
figures.push(['the game page as served (brotli)', `${sum(game)} bytes (${game.join(', ')})`]);
figures.push(['the editor as served (brotli)', `${sum(editor)} bytes`]);

for (const [what, figure] of figures) console.log(`${what}: ${figure}`);
await browser.close();
server.close();

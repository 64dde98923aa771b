// The browser version's figures, each beside those of a minimal page of the
// bench's own (a 320x200 canvas put on every animation frame), from one run:
// the bytes fetched to play, the time from navigation to the first drawn
// frame, the renderer's CPU per drawn frame while the hero walks, and what
// the page costs while it waits in the menu. Not a test: it prints figures.
// The first frame is also held against a fair floor: a page of the bench's
// own that fetches the game's own module, compiles it as it streams in,
// instantiates it and puts one frame; and that floor with the game's data
// pack fetched beside the module. The first frames come from loads of the
// pages in turn, and the walks take turns with stretches of the minimal
// page, each page's own renderer process counted: a change of the machine's
// load falls on all alike.
//   node bench/web_page.mjs [--first-frame] [SITE_DIR]   (default build-web/site; tests/web/run installs
//   playwright-core; --first-frame: only the first frames; KELPO_BENCH_LOADS: loads of each page, 11)
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launchChromium, serveSite, traceOf, until } from '../tests/web/browser.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const firstOnly = process.argv.includes('--first-frame');
const siteDir = resolve(process.argv.slice(2).find(arg => !arg.startsWith('--')) ?? join(root, 'build-web/site'));
const loads = Number(process.env.KELPO_BENCH_LOADS ?? 11);
// Stage 1's hero walks right to the first step and back to the left edge,
// three times over, each walk followed by as long a stretch of the minimal
// page: the browser counts CPU time in 10 ms steps.
const walkMs = 1500;
const walks = 3;
const idleSeconds = 5;

// The minimal page: what any page that shows a 320x200 picture must pay.
const minimalDir = mkdtempSync(join(tmpdir(), 'kelpo-minimal-'));
writeFileSync(join(minimalDir, 'index.html'), `<!doctype html>
<html><head><meta charset="utf-8"><title>minimal</title>
<style>html,body{margin:0;height:100%;background:#111}
canvas{display:block;width:960px;height:720px;image-rendering:pixelated}</style></head>
<body><canvas width="320" height="200"></canvas><script>
const context = document.querySelector('canvas').getContext('2d', { alpha: false });
const picture = context.createImageData(320, 200);
let frames = 0;
let paused = false;
function frame() {
  if (paused) return;
  picture.data.fill(frames & 255);
  context.putImageData(picture, 0, 0);
  if (++frames === 1) performance.mark('first-frame');
  window.frames = frames;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
// Still while the game's page walks (the bench's own switch), and a page
// that listens for gamepads as the game's does.
window.pause = () => { paused = true; };
window.listenForGamepads = () => window.addEventListener('gamepadconnected', () => {});
window.resume = () => { if (paused) { paused = false; requestAnimationFrame(frame); } };
</script></body></html>
`);

// The fair floors: what any page that runs the game's module must pay, from
// the same server and the same files as the game (brotli, as served).
const floorDir = mkdtempSync(join(tmpdir(), 'kelpo-floor-'));
for (const name of ['kelpo.wasm', 'kelpo.data']) {
  for (const suffix of ['', '.br', '.gz']) {
    if (existsSync(join(siteDir, name + suffix))) symlinkSync(join(siteDir, name + suffix), join(floorDir, name + suffix));
  }
}
const floorPage = withData => `<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>html,body{margin:0;height:100%;background:#111}
canvas{display:block;width:960px;height:720px;image-rendering:pixelated}</style></head>
<body><canvas width="320" height="200"></canvas><script>
const compiled = WebAssembly.compileStreaming(fetch('kelpo.wasm'));
const data = ${withData ? "fetch('kelpo.data').then(response => response.arrayBuffer())" : 'null'};
(async () => {
  const module = await compiled;
  // Every import a function that does nothing: the module is instantiated, never run.
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    imports[from] ??= {};
    if (kind === 'function') imports[from][name] = () => 0;
  }
  new WebAssembly.Instance(module, imports);
  if (data) await data;
  const context = document.querySelector('canvas').getContext('2d', { alpha: false });
  context.putImageData(context.createImageData(320, 200), 0, 0);
  performance.mark('first-frame');
})();
</script></body></html>
`;
writeFileSync(join(floorDir, 'index.html'), floorPage(false));
writeFileSync(join(floorDir, 'data.html'), floorPage(true));

// What a page fetched: each file's body as sent (compressed) and its headers.
function countBytes(page) {
  const fetched = new Map();
  page.on('requestfinished', async request => {
    const sizes = await request.sizes().catch(() => null);
    if (!sizes) return;
    const name = new URL(request.url()).pathname.replace(/^\/$/, '/index.html').slice(1);
    const [body, headers] = fetched.get(name) ?? [0, 0];
    fetched.set(name, [body + sizes.responseBodySize, headers + sizes.responseHeadersSize]);
  });
  return fetched;
}
const bodies = fetched => [...fetched.values()].reduce((sum, [body]) => sum + body, 0);
const total = fetched => [...fetched.values()].reduce((sum, [body, headers]) => sum + body + headers, 0);

// CPU seconds so far of each Chromium process, by id.
async function processCpu(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map(process => [process.id, process]));
}

// The renderer process a page opened by open() runs in: the one that worked
// most meanwhile (the browser may have started it before, as a spare),
// other than those of the pages already counted and the renderers of the
// browser's own window (its tab strip redraws as a page loads).
const browsersOwn = id => {
  try {
    return readFileSync(`/proc/${id}/cmdline`, 'utf8').includes('--top-chrome-webui');
  } catch {
    return false;
  }
};
async function rendererOf(cdp, open, others = []) {
  const before = await processCpu(cdp);
  const page = await open();
  const busiest = [...(await processCpu(cdp)).values()]
    .filter(process => process.type === 'renderer' && !others.includes(process.id) && !browsersOwn(process.id))
    .map(process => [process.id, process.cpuTime - (before.get(process.id)?.cpuTime ?? 0)])
    .sort((a, b) => b[1] - a[1])[0];
  if (!busiest) throw new Error('no renderer process came with the page');
  return [page, busiest[0]];
}

// One process's CPU time over what action does, per frame drawn.
async function processCpuOver(cdp, id, action, frames) {
  const cpu = async () => (await processCpu(cdp)).get(id)?.cpuTime ?? NaN;
  const [before, framesBefore] = [await cpu(), await frames()];
  const start = performance.now();
  await action();
  const seconds = (performance.now() - start) / 1000;
  const [after, framesAfter] = [await cpu(), await frames()];
  return { cpuMs: (after - before) * 1000, drawn: framesAfter - framesBefore, seconds };
}
const perFrame = ({ cpuMs, drawn }) => (drawn ? cpuMs / drawn : 0);
const sum = runs => ({
  cpuMs: runs.reduce((total, run) => total + run.cpuMs, 0),
  drawn: runs.reduce((total, run) => total + run.drawn, 0),
  seconds: runs.reduce((total, run) => total + run.seconds, 0),
});

// Each kind of process's share of one core (renderer, gpu, browser...) and
// the frames the page drew while action ran, over the processes that lived
// through the whole time.
const sleep = ms => new Promise(done => setTimeout(done, ms));
async function cpuOver(cdp, action, frames) {
  const before = await processCpu(cdp);
  const framesBefore = await frames();
  const start = performance.now();
  await action();
  const seconds = (performance.now() - start) / 1000;
  const after = await processCpu(cdp);
  const drawn = (await frames()) - framesBefore;
  const share = {};
  for (const [id, process] of after) {
    if (!before.has(id)) continue;
    share[process.type] = (share[process.type] ?? 0) + (process.cpuTime - before.get(id).cpuTime) / seconds;
  }
  return { share, drawn };
}

const percent = share => Object.entries(share).map(([type, s]) => `${type} ${(100 * s).toFixed(2)}%`).join(', ');
const median = values => [...values].sort((a, b) => a - b)[values.length >> 1];

// The game page counts the pictures it puts (page.js's kelpoShow).
const countShows = () => {
  const show = window.Module.kelpoShow;
  window.kelpoShows = 0;
  window.Module.kelpoShow = (...args) => { ++window.kelpoShows; show(...args); };
};

const game = await serveSite(siteDir);
const minimal = await serveSite(minimalDir);
const floor = await serveSite(floorDir);
const browser = await launchChromium();
try {
  const cdp = await browser.newBrowserCDPSession();
  const viewport = { width: 1280, height: 900 };

  // Fresh contexts: nothing cached, no service worker yet.
  const pages = [['game', game.url, 'kelpo-first-frame'], ['minimal', minimal.url, 'first-frame'],
                 ['floor', floor.url, 'first-frame'], ['floorData', `${floor.url}data.html`, 'first-frame']];
  const firstFrames = Object.fromEntries(pages.map(([which]) => [which, []]));
  const bytes = {};
  // A first turn uncounted: the browser's own first loads (its caches of
  // code, its spare renderer) fall on no page.
  for (let i = -1; i < loads; ++i) {
    // Each turn in another order: no page always follows the same one.
    for (const [which, url, mark] of pages.map((_, k) => pages[(k + i + pages.length) % pages.length])) {
      const context = await browser.newContext({ viewport, serviceWorkers: 'block' });
      const page = await context.newPage();
      const fetched = countBytes(page);
      await page.goto(url);
      const first = await until(() => page.evaluate(name =>
        performance.getEntriesByName(name)[0]?.startTime, mark), 'the first frame');
      if (i >= 0) firstFrames[which].push(first);
      await page.waitForLoadState('networkidle');
      if (i === 0) bytes[which] = fetched;
      await context.close();
    }
  }

  const [gameFirst, minimalFirst] = [median(firstFrames.game), median(firstFrames.minimal)];
  const [floorFirst, floorDataFirst] = [median(firstFrames.floor), median(firstFrames.floorData)];
  const times = which => firstFrames[which].map(t => t.toFixed(0)).join(', ');
  const firstFrameLine = () => console.log(
    `navigation to first drawn frame, median of ${loads}: ${gameFirst.toFixed(1)} ms (${times('game')}) ` +
    `against the fair floor ${floorFirst.toFixed(1)} ms (${times('floor')}): ${(gameFirst / floorFirst).toFixed(2)}x; ` +
    `the floor with the data pack ${floorDataFirst.toFixed(1)} ms (${times('floorData')}): ` +
    `${(gameFirst / floorDataFirst).toFixed(2)}x; the minimal page ${minimalFirst.toFixed(1)} ms ` +
    `(${times('minimal')}): ${(gameFirst / minimalFirst).toFixed(2)}x`);
  if (firstOnly) {
    firstFrameLine();
  } else {
    // The menu waits, then the hero walks right on stage 1 and back, in turns
    // with the minimal page.
    const context = await browser.newContext({ viewport, serviceWorkers: 'block' });
    const [page, gameRenderer] = await rendererOf(cdp, async () => {
      const opened = await context.newPage();
      await opened.goto(game.url);
      return opened;
    });
    const trace = traceOf(page);
    await until(() => trace.some(line => / screen mode=text$/.test(line)), 'the intro');
    await page.evaluate(countShows);
    const shows = () => page.evaluate(() => window.kelpoShows);
    await page.focus('#screen');
    await page.keyboard.press('Enter');
    await until(() => trace.some(line => / menu$/.test(line)), 'the menu');
    await page.waitForTimeout(1500);  // the menu picture is up, nothing moves
    // Twice in a row: the browser's optimizing compiler may still be at work on
    // the module in the first stretch, a one-off the second is without.
    const menu = await cpuOver(cdp, () => sleep(idleSeconds * 1000), shows);
    const menuLater = await cpuOver(cdp, () => sleep(idleSeconds * 1000), shows);
    await page.keyboard.press('Enter');
    await until(() => trace.some(line => / stage n=1 /.test(line)), 'stage 1');
    const minimalContext = await browser.newContext({ viewport });
    const [minimalPage, minimalRenderer] = await rendererOf(cdp, async () => {
      const opened = await minimalContext.newPage();
      await opened.goto(minimal.url);
      await opened.waitForTimeout(1500);
      return opened;
    }, [gameRenderer]);
    await minimalPage.evaluate(() => window.pause());
    await page.waitForTimeout(1000);
    const heroLines = trace.filter(line => / hero /.test(line)).length;
    const walkRuns = [];
    const minimalRuns = [];
    const minimalFrames = () => minimalPage.evaluate(() => window.frames);
    for (let walk = 0; walk < walks; ++walk) {
      walkRuns.push(await processCpuOver(cdp, gameRenderer, async () => {
        for (const key of ['ArrowRight', 'ArrowLeft']) {
          await page.keyboard.down(key);
          await sleep(walkMs);
          await page.keyboard.up(key);
        }
      }, shows));
      await minimalPage.evaluate(() => window.resume());
      minimalRuns.push(await processCpuOver(cdp, minimalRenderer, () => sleep(2 * walkMs), minimalFrames));
      await minimalPage.evaluate(() => window.pause());
    }
    const walked = trace.filter(line => / hero /.test(line)).length - heroLines;
    const [walk, minimalRun] = [sum(walkRuns), sum(minimalRuns)];
    await context.close();
    // What the browser spends on a page that shows nothing new, without and
    // with a gamepad listener.
    const still = await cpuOver(cdp, () => sleep(idleSeconds * 1000), minimalFrames);
    await minimalPage.evaluate(() => window.listenForGamepads());
    await sleep(1500);
    const stillListening = await cpuOver(cdp, () => sleep(idleSeconds * 1000), minimalFrames);
    await minimalContext.close();

    const kb = n => `${(n / 1024).toFixed(1)} KB`;
    console.log('site files: raw, .gz, .br bytes');
    for (const name of readdirSync(siteDir, { recursive: true }).map(String).sort()) {
      const file = join(siteDir, name);
      if (!statSync(file).isFile() || /\.(gz|br)$/.test(name)) continue;
      const data = readFileSync(file);
      const gz = gzipSync(data, { level: 9 }).length;
      const br = brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
      console.log(`  ${name}: ${data.length}, ${gz}, ${br}`);
    }
    const gameBytes = bodies(bytes.game);
    console.log(`fetched to play: ${gameBytes} bytes of files (${kb(gameBytes)}: ` +
                `${[...bytes.game].sort().map(([name, [n]]) => `${name} ${n}`).join(', ')}), ` +
                `${total(bytes.game)} bytes with the HTTP headers (${kb(total(bytes.game))}); ` +
                `minimal page ${bodies(bytes.minimal)} bytes, ${total(bytes.minimal)} with the headers`);
    firstFrameLine();
    console.log(`renderer CPU per drawn frame while the hero walks (${walk.seconds.toFixed(1)} s, ${walk.drawn} frames, ` +
                `${walked} hero lines): ${perFrame(walk).toFixed(3)} ms (${walk.cpuMs.toFixed(0)} ms of CPU) against ` +
                `${perFrame(minimalRun).toFixed(3)} ms (${minimalRun.drawn} frames in ${minimalRun.seconds.toFixed(1)} s, ` +
                `${minimalRun.cpuMs.toFixed(0)} ms): ${(perFrame(walk) / perFrame(minimalRun)).toFixed(2)}x; ` +
                `by turn ${walkRuns.map((run, i) => (perFrame(run) / perFrame(minimalRuns[i])).toFixed(2)).join(', ')}`);
    console.log(`waiting in the menu, over ${idleSeconds} s: ${menu.drawn} drawn frames, ${percent(menu.share)}`);
    console.log(`waiting in the menu, the next ${idleSeconds} s: ${menuLater.drawn} drawn frames, ${percent(menuLater.share)}`);
    console.log(`the minimal page still, over ${idleSeconds} s: ${percent(still.share)}; ` +
                `with a gamepad listener: ${percent(stillListening.share)}`);
  }
} finally {
  await browser.close();
  game.server.close();
  minimal.server.close();
  floor.server.close();
  rmSync(minimalDir, { recursive: true, force: true });
  rmSync(floorDir, { recursive: true, force: true });
}

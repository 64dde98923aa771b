// The browser version's figures: the site's size, the time from navigation
// to the first drawn frame, and the CPU the page takes while it waits in the
// menu. Not a test: it prints figures.
//   node bench/web_page.mjs [SITE_DIR]   (default build-web/site; tests/web/run installs playwright-core)
import { readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serveSite, traceOf, until } from '../tests/web/browser.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const siteDir = resolve(process.argv[2] ?? join(root, 'build-web/site'));
const idleSeconds = 5;
const loads = 5;

function siteBytes() {
  let total = 0;
  const files = [];
  for (const name of readdirSync(siteDir)) {
    const size = statSync(join(siteDir, name)).size;
    files.push(`${name} ${size}`);
    total += size;
  }
  return { total, files };
}

// CPU seconds so far of each Chromium process, by id.
async function processCpu(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map(process => [process.id, process]));
}

// Each kind of process's share of one core (renderer, gpu, browser...), over
// the processes that lived through the whole time.
async function cpuOver(cdp, seconds) {
  const before = await processCpu(cdp);
  await new Promise(done => setTimeout(done, seconds * 1000));
  const after = await processCpu(cdp);
  const share = {};
  for (const [id, process] of after) {
    if (!before.has(id)) continue;
    share[process.type] = (share[process.type] ?? 0) + (process.cpuTime - before.get(id).cpuTime) / seconds;
  }
  return share;
}

const percent = share => Object.entries(share).map(([type, s]) => `${type} ${(100 * s).toFixed(2)}%`).join(', ');

const { server, url } = await serveSite(siteDir);
const browser = await launchChromium();
try {
  const cdp = await browser.newBrowserCDPSession();

  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.goto(url);
    firstFrames.push(await until(() => page.evaluate(() =>
      performance.getEntriesByName('kelpo-first-frame')[0]?.startTime), 'the first frame'));
    await page.close();
  }
  firstFrames.sort((a, b) => a - b);

  const page = await browser.newPage();
  const trace = traceOf(page);
  await page.goto(url);
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  await until(() => trace.some(line => / menu$/.test(line)), 'the menu');
  await page.waitForTimeout(1500);  // the menu picture is up, nothing moves
  const menu = await cpuOver(cdp, idleSeconds);

  const { total, files } = siteBytes();
  console.log(`site folder: ${total} bytes (${files.join(', ')})`);
  console.log(`navigation to first drawn frame: median ${firstFrames[loads >> 1].toFixed(0)} ms ` +
              `(${firstFrames.map(t => t.toFixed(0)).join(', ')} ms over ${loads} loads)`);
  console.log(`CPU of one core while the page waits in the menu, over ${idleSeconds} s: ${percent(menu)}`);
} finally {
  await browser.close();
  server.close();
}

// The browser version in a real Chromium: the page draws the game, takes the
// keyboard, and plays the same game as the native headless run.
//   KELPO_SITE_DIR (build-web/site) and KELPO_RUN_DIR (a native build's run/)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchChromium, serveSite, traceOf, until } from './browser.mjs';

const root = resolve(import.meta.dirname, '../..');
const siteDir = process.env.KELPO_SITE_DIR ?? join(root, 'build-web/site');
const runDir = process.env.KELPO_RUN_DIR ?? join(root, 'build-test/run');

// The native program, headless, on the same data: its trace and its shots.
function native(script) {
  const dir = mkdtempSync(join(tmpdir(), 'kelpo-web-'));
  try {
    writeFileSync(join(dir, 'keys.script'), script);
    const trace = execFileSync(join(runDir, 'kelpo'), ['--headless', '--data', runDir, '--script',
      join(dir, 'keys.script'), '--shots', dir, '--trace', '-'], { encoding: 'utf8' });
    const shots = {};
    for (const name of script.matchAll(/shot (\S+)/g)) shots[name[1]] = readFileSync(join(dir, name[1]));
    return { trace: trace.split('\n').filter(Boolean), shots };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const events = lines => lines.map(line => line.replace(/^\d+ /, ''));

// How many pixels of the canvas differ from a PNG (-1: not the same size).
function canvasDiffers(page, png) {
  return page.evaluate(async data => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.getElementById('screen');
    if (canvas.width !== image.width || canvas.height !== image.height) return -1;
    const want = new OffscreenCanvas(image.width, image.height).getContext('2d');
    want.drawImage(image, 0, 0);
    const a = want.getImageData(0, 0, image.width, image.height).data;
    const b = canvas.getContext('2d').getImageData(0, 0, image.width, image.height).data;
    let differing = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++differing;
    }
    return differing;
  }, png.toString('base64'));
}

function canvasPixels(page, x, y, width, height) {
  return page.evaluate(([x, y, width, height]) => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(x, y, width, height).data);
  }, [x, y, width, height]);
}

async function showsPicture(page, png, what) {
  try {
    await until(async () => (await canvasDiffers(page, png)) === 0, what);
  } catch (error) {
    error.message += ` (${await canvasDiffers(page, png)} pixels differ)`;
    throw error;
  }
}

const nextLine = (trace, from, pattern, what) =>
  until(() => trace.slice(from).find(line => pattern.test(line)), what);

describe('the page in Chromium', () => {
  let browser;
  let server;
  let url;
  before(async () => {
    ({ server, url } = await serveSite(siteDir));
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });

  test('the keyboard plays: intro, menu, stage 1, the hero walks', async () => {
    const { shots } = native('@1 shot intro.png\n@1 key enter\n@3 shot menu.png\n');
    const page = await browser.newPage();
    const failures = [];
    page.on('pageerror', error => failures.push(error.message));
    const trace = traceOf(page);
    await page.goto(url);

    await showsPicture(page, shots['intro.png'], 'the intro as the native run shows it');
    // The title bar: white on the attribute colour 4, the VGA's red.
    for (const [x, y] of [[4, 4], [360, 1], [715, 14]]) {
      assert.deepEqual((await canvasPixels(page, x, y, 1, 1)).slice(0, 3), [170, 0, 0], `red at ${x},${y}`);
    }

    await page.focus('#screen');
    await page.keyboard.press('Enter');
    await nextLine(trace, 0, /^\d+ menu$/, 'the menu');
    await showsPicture(page, shots['menu.png'], 'the menu with its title as the native run shows it');

    await page.keyboard.press('Enter');
    const stage = await nextLine(trace, 0, /^\d+ stage n=1 /, 'stage 1');
    const startX = Number(/ x=(\d+)/.exec(stage)[1]);
    const first = trace.indexOf(stage);
    await nextLine(trace, first, /^\d+ hero /, 'the first pass of the stage loop');
    const hero = trace.length;
    const before = await canvasPixels(page, startX, 140, 60, 60);

    await page.keyboard.down('ArrowRight');
    await page.waitForTimeout(100);
    await page.keyboard.up('ArrowRight');
    const walked = await nextLine(trace, hero, /^\d+ hero .*facing=1/, 'the hero facing right');
    assert.ok(Number(/ x=(\d+)/.exec(walked)[1]) > startX, walked);
    assert.notDeepEqual(await canvasPixels(page, startX, 140, 60, 60), before, 'the hero moved on the canvas');
    assert.deepEqual(failures, []);
    await page.close();
  });

  test('a script in the address plays the events of the native run', async () => {
    // Intro, menu, a jump and a step in stage 1, Esc, back to the menu, quit.
    const script = [
      '@1 key enter', '@2 key enter', '@3 key up', '@21 key right', '@37 key right',
      '@53 key esc', '@53 key down', '@53 key down', '@53 key enter', '',
    ].join('\n');
    const expected = events(native(script).trace);
    assert.equal(expected.at(-1), 'quit');

    const page = await browser.newPage();
    const trace = traceOf(page);
    await page.goto(`${url}?script=${encodeURIComponent(script)}`);
    await nextLine(trace, 0, /^\d+ quit$/, 'the end of the script', 60000);
    assert.deepEqual(events(trace), expected);
    await page.close();
  });
});

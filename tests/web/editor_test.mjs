// The stage editor in a real Chromium: painting, kelpo-stage's check and way
// by hand on every change, play in the game page, save, open and share.
//   KELPO_SITE_DIR (build-web/site) and KELPO_RUN_DIR (a native build's run/)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchChromium, serveSite, traceOf, until } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const siteDir = process.env.KELPO_SITE_DIR ?? join(root, 'build-web/site');
const runDir = process.env.KELPO_RUN_DIR ?? join(root, 'build-test/run');

// kelpo-stage check on a file, in its folder, as a maker types it: its lines and status.
// The editor's check plays no mashing patterns, so neither does this one.
function nativeCheck(dir, name) {
  try {
    return { status: 0, lines: execFileSync(join(runDir, 'kelpo-stage'), ['check', name, '--no-mashing'], { cwd: dir, encoding: 'utf8' }) };
  } catch (failed) {
    if (failed.status !== 1) throw failed;
    return { status: 1, lines: failed.stdout };
  }
}

const text = (page, selector) => page.textContent(selector);
const lastLine = (trace, pattern) => trace.findLast(line => pattern.test(line));

// The middle of a cell of the grid (row and column from 1), in the page's pixels.
async function cellAt(page, row, column) {
  const box = await page.locator('#grid').boundingBox();
  return { x: box.x + (column - 0.5) * box.width / 16, y: box.y + (row - 0.5) * box.height / 10 };
}

// Paints row `row` from column `from` to `to` in one drag.
async function drag(page, row, from, to, button = 'left') {
  const start = await cellAt(page, row, from);
  const end = await cellAt(page, row, to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down({ button });
  await page.mouse.move(end.x, end.y, { steps: 4 * (Math.abs(to - from) + 1) });
  await page.mouse.up({ button });
}

// The grid's pixel at (x, y) of the stage's 320x200.
const gridPixel = (page, x, y) => page.evaluate(([x, y]) =>
  Array.from(document.getElementById('grid').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), [x, y]);

const checked = page => until(async () => (await text(page, '#check')) !== 'Loading…', 'the first check');

describe('the stage editor in Chromium', () => {
  let browser;
  let server;
  let url;
  let work;
  before(async () => {
    ({ server, url } = await serveSite(siteDir));
    browser = await launchChromium();
    work = mkdtempSync(join(tmpdir(), 'kelpo-editor-'));
  });
  after(async () => {
    await browser?.close();
    server?.close();
    rmSync(work, { recursive: true, force: true });
  });

  // A stage painted from the empty editor: a floor under the hero, walked to the right edge.
  async function paintFloor(page) {
    await page.goto(`${url}editor.html`);
    await checked(page);
    await page.click('#palette [data-tile="2"]');
    await drag(page, 10, 1, 16);
    await until(async () => /all finishable/.test(await text(page, '#check')), 'the check clean');
  }

  test('painting: check\'s error goes and comes back, the way is drawn, the hero snaps to the grid', async () => {
    const page = await browser.newPage();
    const failures = [];
    page.on('pageerror', error => failures.push(error.message));
    await page.goto(`${url}editor.html`);
    await checked(page);
    // An empty stage: the hero falls into the bottom row.
    assert.match(await text(page, '#check'), /^kelpo\.stg:3: stage 1: error: /);
    assert.match(await text(page, '#verdict'), /^Not finishable/);

    await page.click('#palette [data-tile="2"]');
    await drag(page, 10, 1, 16);
    await until(async () => (await text(page, '#check')) ===
      'kelpo.stg: 1 stage, all finishable (every key pressed with the hero at rest)', 'the error gone');
    assert.match(await text(page, '#verdict'), /^Finishable by hand: \d+ keys?, narrowest window none/);
    assert.match(await text(page, '#solve'), /^stage 1: \d+ passes, \d+ keys: right/);
    // The floor as the game draws tile 2, and the way marked as render --path marks it.
    assert.notDeepEqual(await gridPixel(page, 50, 190), [0, 0, 0], 'the floor drawn');
    assert.deepEqual(await gridPixel(page, 10, 170), [0x40, 0xff, 0x60], 'the start marked green');
    assert.deepEqual(await gridPixel(page, 20, 170), [0xff, 0xe0, 0x40], 'a pass marked yellow');

    // The right button clears: the floor gone, the error is back.
    await drag(page, 10, 1, 16, 'right');
    await until(async () => / stage 1: error: /.test(await text(page, '#check')),
                'the error back');
    assert.match(await text(page, '#verdict'), /^Not finishable/);

    // The hero dragged: his start snaps to whole cells on the screen, in pixels.
    const from = await cellAt(page, 9, 1);
    const to = await cellAt(page, 3.3, 3.6);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    assert.equal(await text(page, '#where'), 'start x=60 y=40');
    const far = await cellAt(page, 12, 30);
    await page.mouse.move(to.x, to.y);
    await page.mouse.down();
    await page.mouse.move(far.x, far.y, { steps: 3 });
    await page.mouse.up();
    assert.equal(await text(page, '#where'), 'start x=300 y=180');
    await until(async () => / stage 1: warning: start y = 180 is in the bottom row/.test(await text(page, '#check')),
                'the warning of a start in the bottom row');

    // The keyboard: a cursor, a tile chosen by its digit, Space paints, H places the hero.
    await page.focus('#grid');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('9');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('h');
    assert.equal(await text(page, '#where'), 'start x=300 y=140');
    assert.match(await page.evaluate(() => window.kelpoEditorFile()), /\r\nKELPOX=300\r\nKELPOY=140\r\n/);
    assert.deepEqual(failures, []);
    await page.close();
  });

  test('a tap paints on a touch screen', async () => {
    const context = await browser.newContext({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 860 } });
    const page = await context.newPage();
    await page.goto(`${url}editor.html`);
    await checked(page);
    await page.tap('#palette [data-tile="5"]');
    const floor = await cellAt(page, 10, 1);
    await page.touchscreen.tap(floor.x, floor.y);
    await until(async () => /\|5000000000000000\|/.test(await page.evaluate(() => window.kelpoEditorFile())),
                'the tapped cell painted');
    const box = await page.locator('#grid').boundingBox();
    assert.ok(box.width <= 412 && box.width > 300, `the grid across the phone (${box.width} px)`);
    await context.close();
  });

  test('play: the stage at once in the game, walked to the right edge; Esc and a defeat come back', async () => {
    const page = await browser.newPage();
    const trace = traceOf(page);
    await paintFloor(page);
    await page.click('#play-button');
    await until(() => lastLine(trace, /^\d+ stage n=1 x=0 y=160$/), 'stage 1 from its start, with no key pressed');
    assert.ok(await page.isVisible('#game'));
    await until(() => lastLine(trace, /^\d+ hero /), 'the stage loop');
    await page.keyboard.down('ArrowRight');
    await until(() => lastLine(trace, /^\d+ victory$/), 'the right edge, and the victory', 30000);
    await page.keyboard.up('ArrowRight');
    await until(async () => !(await page.isVisible('#play')), 'back in the editor at the victory');

    const from = trace.length;
    await page.focus('#grid');
    await page.keyboard.press('p');
    await until(() => trace.slice(from).find(line => / stage n=1 /.test(line)), 'the stage again');
    await page.keyboard.press('Escape');
    await until(() => trace.slice(from).find(line => / game-over reason=esc$/.test(line)), 'Esc leaves the stage');
    await until(async () => !(await page.isVisible('#play')), 'back in the editor after Esc');

    // No floor: the hero falls into the bottom row, and the defeat comes back.
    await drag(page, 10, 1, 16, 'right');
    const again = trace.length;
    await page.click('#play-button');
    await until(() => trace.slice(again).find(line => / defeat$/.test(line)), 'the hero lost');
    await until(async () => !(await page.isVisible('#play')), 'back in the editor after the defeat');
    await page.close();
  });

  test('save: the bytes are the file kelpo-stage check reads, with the same lines', async () => {
    const page = await browser.newPage();
    await paintFloor(page);
    await page.click('#add');
    await page.fill('#stage-name', 'Le trou');
    await page.click('#palette [data-tile="3"]');
    await drag(page, 1, 1, 4);
    await page.fill('#file-name', 'mine.stg');
    await until(async () => /^mine\.stg:\d+: stage 2: error: /m.test(await text(page, '#check')),
                'stage 2 checked');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.equal(download.suggestedFilename(), 'mine.stg');
    await download.saveAs(join(work, 'mine.stg'));
    const saved = readFileSync(join(work, 'mine.stg'), 'latin1');
    assert.equal(saved, await page.evaluate(() => window.kelpoEditorFile()));
    assert.match(saved, /^NSTG 2\r\n\r\n\[ STG 1\]\r\nKELPOX=0\r\nKELPOY=160\r\n/);
    assert.match(saved, /\r\n\[ STG 2\] Le trou\r\n/);
    const native = nativeCheck(work, 'mine.stg');
    assert.equal(native.status, 1);
    assert.equal(native.lines.trimEnd(), await text(page, '#check'));
    await page.close();
  });

  test('open: the shipped file comes back byte for byte; its stages listed, reordered and checked', async () => {
    const page = await browser.newPage();
    await page.goto(`${url}editor.html`);
    await checked(page);
    const shipped = join(runDir, 'ind/kelpo.stg');
    await page.setInputFiles('#open', shipped);
    await until(async () => / stages?, all finishable/.test(await text(page, '#check')), 'the shipped file clean', 60000);
    assert.equal(await page.inputValue('#file-name'), 'kelpo.stg');
    const bytes = readFileSync(shipped, 'latin1');
    assert.equal(await page.evaluate(() => window.kelpoEditorFile()), bytes);
    assert.equal(await text(page, '#check'), nativeCheck(join(runDir, 'ind'), 'kelpo.stg').lines.trimEnd());
    const stages = (bytes.match(/^\[ STG /gm) ?? []).length;
    assert.equal(await page.locator('#stages li').count(), stages);

    // Stage 2 moved up: the file's stage 1 is now the first one's successor.
    const second = await page.locator('#stages li').nth(1).textContent();
    await page.locator('#stages li').nth(1).click();
    await page.click('#up');
    assert.equal(await page.locator('#stages li').first().textContent(), second.replace(/^2\./, '1.'));
    assert.equal(await page.getAttribute('#stages li >> nth=0', 'aria-selected'), 'true');
    await page.close();
  });

  test('share: a link that opens the game page playing the stage file', async () => {
    const page = await browser.newPage();
    await paintFloor(page);
    await page.fill('#stage-name', 'Partagé');
    await page.click('#share');
    const link = await until(() => page.inputValue('#share-link'), 'the link');
    assert.ok(link.startsWith(`${url}#stages=`), link);
    assert.match(link, /#stages=[A-Za-z0-9_-]+$/);
    const game = await browser.newPage();
    const trace = traceOf(game);
    await game.goto(link);
    await until(() => lastLine(trace, /^\d+ stage n=1 x=0 y=160$/), 'the shared stage, at once');
    await until(() => lastLine(trace, /^\d+ hero /), 'the stage loop');
    await game.focus('#screen');
    await game.keyboard.down('ArrowRight');
    await until(() => lastLine(trace, /^\d+ victory$/), 'the shared stage won at its right edge', 30000);
    await game.keyboard.up('ArrowRight');
    assert.ok(await game.isVisible('#editor-link'), 'the game page links to the editor');
    await game.close();
    await page.close();
  });
});

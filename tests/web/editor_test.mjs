// The stage editor in a real Chromium: files kept byte for byte and checked
// as kelpo-stage checks them, edits that touch only their lines, undo, the
// draft kept in the browser, play in the game page, and share links.
//   KELPO_SITE_DIR (build-web/site) and KELPO_RUN_DIR (a native build's run/)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateRawSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { launchChromium, serveSite, traceOf, until } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const siteDir = process.env.KELPO_SITE_DIR ?? join(root, 'build-web/site');
const runDir = process.env.KELPO_RUN_DIR ?? join(root, 'build-test/run');

// kelpo-stage check on a file, in its folder, as a maker types it: its lines and status.
function nativeCheck(dir, name) {
  try {
    return { status: 0, lines: execFileSync(join(runDir, 'kelpo-stage'), ['check', name], { cwd: dir, encoding: 'latin1' }) };
  } catch (failed) {
    if (failed.status !== 1) throw failed;
    return { status: 1, lines: failed.stdout };
  }
}

const text = (page, selector) => page.textContent(selector);
const lastLine = (trace, pattern) => trace.findLast(line => pattern.test(line));
const fileOf = page => page.evaluate(() => window.kelpoEditorFile());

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

// The check's answer for the file as it now stands.
const checked = page => until(async () => (await page.getAttribute('body', 'data-checked')) !== null &&
  !(await page.getAttribute('#results', 'class')).includes('stale'), 'the check', 60000);

// A stage file's lines, CR LF after each.
const crlf = lines => `${lines.join('\r\n')}\r\n`;
const row = cells => `|${cells}|`;
const emptyRows = n => Array(n).fill(row('0'.repeat(16)));
const floor = row('2'.repeat(16));
const stageLines = (n, { x = 'KELPOX=0', y = 'KELPOY=160', grid = [...emptyRows(9), floor], extra = [] } = {}) =>
  [`[ STG ${n}] Stage ${n}`, ...extra, x, y, ...grid];
const file = (...stages) => crlf(['Made by hand', 'NSTG 2', '', ...stages.flat(), 'the end']);

// Files the game reads otherwise than they look, each opened, checked and saved.
const damaged = {
  'a stage with no KELPOX line': file(stageLines(1, { x: 'start 0' }), stageLines(2)),
  'a key in lower case': file(stageLines(1, { x: 'kelpox=0' }), stageLines(2)),
  'comments inside a stage and text after the numbers': file(
    stageLines(1, { extra: ['; a comment the game skips'], x: 'KELPOX=0 the left edge', y: 'KELPOY=160 on the floor' }),
    stageLines(2)),
  'grid rows with borders and text after them': file(
    stageLines(1, { grid: [...emptyRows(8), '#0000000000000000# top of the floor', `${floor} floor`] }), stageLines(2)),
  'numbers the game rounds and scales': file(stageLines(1, { x: 'KELPOX=13.5', y: 'KELPOY=1.6e2' }), stageLines(2)),
  'a grid row too short and a letter in one': file(
    stageLines(1, { grid: [...emptyRows(7), '|00', '|00000x0000000000|', floor] }), stageLines(2)),
  'a line between the start and the grid': file(stageLines(1, { extra: [], y: 'KELPOY=160\r\nstray' }), stageLines(2)),
  'no line after the last stage': crlf(['NSTG 1', ...stageLines(1)]),
  'LF line ends in the middle': file(stageLines(1)).replace('KELPOX=0\r\n', 'KELPOX=0\n'),
  'a name in code page 437 and bytes no letter holds': file(stageLines(1), stageLines(2))
    .replace('Stage 1', 'Caf\x82 cr\x8Ame').replace('Stage 2', 'odd \x01\xfe bytes'),
  'no NSTG line': file(stageLines(1), stageLines(2)).replace('NSTG 2', 'stages: 2'),
  'a stage that cannot be finished': file(stageLines(1), stageLines(2, { grid: emptyRows(10) })),
};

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

  // A page of its own (its own storage: no draft from another test).
  async function editor(options = {}) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const failures = [];
    page.on('pageerror', error => failures.push(error.message));
    page.on('dialog', dialog => dialog.accept());
    await page.goto(`${url}editor.html`);
    await checked(page);
    return { page, context, failures };
  }

  async function open(page, name, bytes) {
    await page.setInputFiles('#open', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes, 'latin1') });
    await until(async () => (await page.inputValue('#file-name')) === name, `${name} opened`);
    await checked(page);
  }

  test('the first view: the shipped file, checked clean, its first stage drawn', async () => {
    const { page, context, failures } = await editor();
    const shipped = readFileSync(join(runDir, 'ind/kelpo.stg'), 'latin1');
    assert.equal(await fileOf(page), shipped);
    assert.equal(await text(page, '#check'), nativeCheck(join(runDir, 'ind'), 'kelpo.stg').lines.trimEnd());
    assert.equal(await page.locator('#stages li').count(), (shipped.match(/^\[ STG /gm) ?? []).length);
    assert.match(await text(page, '#verdict'), /^Finishable by hand: \d+ keys?/);
    assert.match(await text(page, '#words'), /^(jump|right|wait)/);
    assert.equal(await page.locator('#steps li').count(),
                 Number(/: (\d+) passes/.exec(await text(page, '#solve'))[1]), 'a numbered step a pass');
    // rate's figures for the stage, as kelpo-stage rate gives them.
    const rated = sigma => /stage 1: (\d+) % won/.exec(execFileSync(join(runDir, 'kelpo-stage'),
      ['rate', 'kelpo.stg', '--stage', '1', '--sigma', String(sigma)], { cwd: join(runDir, 'ind'), encoding: 'utf8' }))[1];
    const rate = await until(async () => text(page, '#rate'), 'rate\'s figures', 60000);
    assert.match(rate, new RegExp(`^A person wins it ${rated(40)} % of tries within 40 ms, ${rated(60)} % within 60 ms\\. `));

    // Stages changed, the others' searches recalled: still check's own verdict, and one search a change.
    for (const [stage, row, column, tile] of [[3, 1, 1, 1], [3, 1, 1, 0], [1, 9, 8, 3], [20, 2, 3, 5]]) {
      await page.locator('#stages li').nth(stage - 1).click();
      await page.click(`#palette [data-tile="${tile}"]`);
      const spot = await cellAt(page, row, column);
      await page.mouse.click(spot.x, spot.y);
      await checked(page);
      const dir = join(work, `shipped-${stage}-${tile}`);
      mkdirSync(join(dir, 'ind'), { recursive: true });
      writeFileSync(join(dir, 'ind/kelpo.stg'), await fileOf(page), 'latin1');
      assert.equal(await text(page, '#check'), nativeCheck(join(dir, 'ind'), 'kelpo.stg').lines.trimEnd(),
                   `stage ${stage} painted ${tile}`);
    }
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('open then save keeps every byte of damaged files, and the check is kelpo-stage check\'s', async () => {
    const { page, context, failures } = await editor();
    for (const [what, bytes] of Object.entries(damaged)) {
      await open(page, 'odd.stg', 'NSTG 1\r\n');  // so that each file is a new name-change-free open
      await open(page, 'kelpo.stg', bytes);
      assert.equal(await fileOf(page), bytes, `${what}: held as it is`);
      const dir = join(work, what.replace(/\W+/g, '-'));
      mkdirSync(dir, { recursive: true });
      writeFileSync(join(dir, 'kelpo.stg'), bytes, 'latin1');
      const native = nativeCheck(dir, 'kelpo.stg');
      assert.equal(await text(page, '#check'), native.lines.trimEnd(), `${what}: check's lines`);
    }
    // The real download of the last one.
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+s')]);
    await download.saveAs(join(work, 'saved.stg'));
    assert.equal(readFileSync(join(work, 'saved.stg'), 'latin1'), Object.values(damaged).at(-1));
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('numbers and names as the game reads them; an edit rewrites only its lines', async () => {
    const { page, context } = await editor();
    const bytes = damaged['numbers the game rounds and scales']
      .replace('Stage 2', 'Caf\x82 cr\x8Ame')
      .replace('KELPOY=1.6e2', 'KELPOY=1.6e2 ; just above the floor')
      .replace('[ STG 1] Stage 1', '[ STG 1] Stage 1\r\n; the first one');
    await open(page, 'kelpo.stg', bytes);
    assert.match(await text(page, '#where'), /^start x=14 y=160/);
    await page.locator('#stages li').nth(1).click();
    assert.equal(await page.inputValue('#stage-name'), 'Café crème');
    assert.match(await page.locator('#stages li').nth(1).textContent(), /^2\. Café crème$/);

    // A cell painted: its row alone changes.
    await page.locator('#stages li').nth(0).click();
    await page.click('#palette [data-tile="7"]');
    const spot = await cellAt(page, 3, 5);
    await page.mouse.click(spot.x, spot.y);
    const painted = await fileOf(page);
    const before = bytes.split('\r\n');
    const now = painted.split('\r\n');
    assert.equal(now.length, before.length);
    const changed = now.map((line, n) => (line === before[n] ? null : [before[n], line])).filter(Boolean);
    assert.deepEqual(changed, [['|0000000000000000|', '|0000700000000000|']]);

    // The start moved: the number rewritten, the text after it kept.
    await page.focus('#grid');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('h');
    assert.match(await fileOf(page), /\r\nKELPOX=0\r\nKELPOY=140 ; just above the floor\r\n/);

    // A name typed: the "[ STG" line alone, in the game's characters.
    await page.locator('#stages li').nth(1).click();
    await page.fill('#stage-name', 'Noël à Zürich');
    assert.match(await fileOf(page), /\r\n\[ STG 2\] No\x89l \x85 Z\x81rich\r\n/);
    await checked(page);
    await context.close();
  });

  test('not a stage file: said, and nothing changes', async () => {
    const { page, context } = await editor();
    const before = await fileOf(page);
    for (const [name, bytes, why] of [
      ['shot.png', '\x89PNG\r\n\x1a\n\0\0\0\rIHDR', /^not a stage file: shot\.png \(it is a PNG picture\)$/],
      ['notes.txt', 'some notes\r\n[STG 1]\r\nnstg\r\n', /^not a stage file: notes\.txt \(no line begins with NSTG or \[ STG\)$/],
    ]) {
      await page.setInputFiles('#open', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes, 'latin1') });
      await until(async () => why.test(await text(page, '#note')), `${name} refused`);
      assert.equal(await fileOf(page), before);
      assert.equal(await page.inputValue('#file-name'), 'kelpo.stg');
    }
    await context.close();
  });

  test('undo and redo over 200 and more changes of every kind', async () => {
    const { page, context } = await editor();
    await open(page, 'kelpo.stg', file(stageLines(1), stageLines(2)));
    const states = [await fileOf(page)];
    const keep = async () => states.push(await fileOf(page));
    // Stage operations, a name, the start.
    await page.click('#add');
    await keep();
    await page.click('#up');
    await keep();
    await page.click('#duplicate');
    await keep();
    await page.click('#remove');
    await keep();
    await page.fill('#stage-name', 'Renamed');
    await keep();
    // 210 cells, one change each, from the keyboard.
    await page.focus('#grid');
    await page.keyboard.press('ArrowUp');
    for (let n = 0; n < 210; ++n) {
      await page.keyboard.press(String(1 + (n % 9)));
      await page.keyboard.press('Space');
      if (n % 16 === 15) await page.keyboard.press('ArrowUp');
      await page.keyboard.press(n % 32 < 16 ? 'ArrowRight' : 'ArrowLeft');
      await keep();
    }
    const distinct = states.filter((s, n) => n === 0 || s !== states[n - 1]);
    assert.ok(distinct.length > 200, `${distinct.length} states`);
    for (let n = distinct.length - 2; n >= 0; --n) {
      await page.keyboard.press('Control+z');
      assert.equal(await fileOf(page), distinct[n], `undone to state ${n}`);
    }
    assert.ok(await page.isDisabled('#undo'));
    for (let n = 1; n < distinct.length; ++n) {
      await page.keyboard.press(n % 2 ? 'Control+Shift+Z' : 'Control+y');
      assert.equal(await fileOf(page), distinct[n], `redone to state ${n}`);
    }
    // The buttons, for touch screens.
    await page.click('#undo');
    assert.equal(await fileOf(page), distinct.at(-2));
    await page.click('#redo');
    assert.equal(await fileOf(page), distinct.at(-1));
    await context.close();
  });

  test('the draft comes back after a reload; New asks first', async () => {
    const { page, context } = await editor();
    await open(page, 'mine.stg', file(stageLines(1), stageLines(2)));
    await page.locator('#stages li').nth(1).click();
    await page.click('#palette [data-tile="4"]');
    await drag(page, 5, 2, 6);
    const edited = await fileOf(page);
    await page.reload();
    await checked(page);
    assert.equal(await fileOf(page), edited);
    assert.equal(await page.inputValue('#file-name'), 'mine.stg');
    assert.equal(await page.getAttribute('#stages li >> nth=1', 'aria-selected'), 'true');
    assert.match(await text(page, '#note'), /^Draft taken back from this browser: mine\.stg\. It has unsaved changes\./);

    const asked = [];
    page.removeAllListeners('dialog');
    page.on('dialog', dialog => {
      asked.push(dialog.message());
      dialog.dismiss();
    });
    await page.click('#new');
    assert.deepEqual(asked, ['Unsaved changes will be lost. Start a new file?']);
    assert.equal(await fileOf(page), edited, 'New refused: nothing lost');
    await context.close();
  });

  test('painting: the check follows, the way is marked as render --path marks it, the hero snaps to the grid', async () => {
    const { page, context, failures } = await editor();
    await page.click('#new');
    await checked(page);
    // New: a floor and a start on it, no error.
    assert.doesNotMatch(await text(page, '#check'), / error: /);
    assert.match(await text(page, '#verdict'), /^Finishable by hand: \d+ keys?, narrowest window none/);
    assert.notDeepEqual(await gridPixel(page, 50, 190), [0, 0, 0], 'the floor drawn');
    assert.deepEqual(await gridPixel(page, 10, 170), [0x40, 0xff, 0x60], 'the start marked green');
    assert.deepEqual(await gridPixel(page, 20, 170), [0xff, 0xe0, 0x40], 'a pass marked yellow');

    await drag(page, 10, 1, 16, 'right');
    await until(async () => / stage 1: error: /.test(await text(page, '#check')), 'the error of no floor');
    assert.match(await text(page, '#verdict'), /^Not finishable/);

    // The hero dragged: his start snaps to whole cells on the screen, in pixels.
    const from = await cellAt(page, 9, 1);
    const to = await cellAt(page, 3.3, 3.6);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    assert.match(await text(page, '#where'), /^start x=60 y=40/);

    // A rectangle and the eyedropper.
    await page.click('[data-tool="rect"]');
    const corner = await cellAt(page, 9, 2);
    const other = await cellAt(page, 10, 5);
    await page.mouse.move(corner.x, corner.y);
    await page.mouse.down();
    await page.mouse.move(other.x, other.y, { steps: 4 });
    await page.mouse.up();
    assert.match(await fileOf(page), /\r\n\|0222200000000000\|\r\n\|0222200000000000\|\r\n\r\n$/);
    assert.match(await text(page, '#where'), /column 5, row 10$/);
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('a tap paints on a touch screen; the grid fits the phone', async () => {
    const { page, context } = await editor({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 860 } });
    await page.tap('#palette [data-tile="5"]');
    const spot = await cellAt(page, 1, 1);
    await page.touchscreen.tap(spot.x, spot.y);
    await until(async () => /\r\n\|5/.test(await fileOf(page)), 'the tapped cell painted');
    const box = await page.locator('#grid').boundingBox();
    assert.ok(box.width <= 412 && box.width > 360, `the grid across the phone (${box.width} px)`);
    const summary = await page.locator('#summary').boundingBox();
    assert.ok(summary.y + summary.height <= 860, 'the check\'s summary in view under the grid');
    await context.close();
  });

  test('play: the stage at once in the game; Esc and a defeat come back', async () => {
    const { page, context } = await editor();
    const trace = traceOf(page);
    await page.click('#new');
    await checked(page);
    await page.click('#play-button');
    await until(() => lastLine(trace, /^\d+ stage n=1 x=0 y=160$/), 'stage 1 from its start, with no key pressed');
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
    await until(async () => !(await page.isVisible('#play')), 'back in the editor after Esc');

    // From a cell picked on the grid: over the gap, the hero falls and is lost.
    await drag(page, 10, 8, 8, 'right');
    const again = trace.length;
    await page.click('#play-cell');
    const gap = await cellAt(page, 6, 8);
    await page.mouse.click(gap.x, gap.y);
    await until(() => trace.slice(again).find(line => / stage n=1 x=140 y=100$/.test(line)), 'the picked start');
    await until(() => trace.slice(again).find(line => / defeat$/.test(line)), 'the hero lost');
    await until(async () => !(await page.isVisible('#play')), 'back in the editor after the defeat');
    assert.match(await fileOf(page), /\r\nKELPOX=0\r\nKELPOY=160\r\n/, 'the file\'s own start kept');
    await context.close();
  });

  test('share: a link that plays in the game from its stage, and opens in the editor', async () => {
    const { page, context } = await editor();
    await open(page, 'kelpo.stg', file(stageLines(1, { grid: emptyRows(10) }), stageLines(2)));
    await page.locator('#stages li').nth(1).click();
    await page.click('#share');
    const link = await until(() => page.inputValue('#share-link'), 'the link');
    assert.match(link, new RegExp(`^${url}#stages=[A-Za-z0-9_-]+&stage=2$`));
    const game = await context.newPage();
    const trace = traceOf(game);
    await game.goto(link);
    await until(() => lastLine(trace, /^\d+ stage n=2 x=0 y=160$/), 'the shared stage 2, at once');
    assert.ok(await game.isVisible('#remix'), 'the game page offers the link to the editor');
    await game.click('#remix');
    await checked(game);
    assert.equal(await fileOf(game), await fileOf(page));
    assert.equal(await game.getAttribute('#stages li >> nth=1', 'aria-selected'), 'true');
    await context.close();
  });

  test('a link that holds too much or is damaged says so, in the game and in the editor', async () => {
    const context = await browser.newContext();
    const huge = deflateRawSync(Buffer.alloc(5 * 1024 * 1024, 0x30)).toString('base64url');
    const fine = deflateRawSync(Buffer.from(file(stageLines(1), stageLines(2)), 'latin1')).toString('base64url');
    for (const [data, said] of [
      [huge, 'this link holds more than 4 MB of stages: not played'],
      [fine.slice(0, 4 * Math.floor(fine.length / 8)), 'this link is damaged or cut short: its data does not inflate'],
      ['not*base64', 'this link is damaged: its text is not base64url'],
    ]) {
      const game = await context.newPage();
      await game.goto(`${url}#stages=${data}`);
      await until(async () => (await game.textContent('#report')) === said, `the game page says: ${said}`);
      assert.equal(await game.textContent('#status'), '', 'no "loading" left beside the report');
      await game.close();
      const page = await context.newPage();
      await page.goto(`${url}editor.html#stages=${data}`);
      await until(async () => (await page.textContent('#note')) === said, `the editor says: ${said}`);
      await page.close();
    }
    await context.close();
    // In French, the game's page and the editor say the same, in their words.
    const french = await browser.newContext({ locale: 'fr-FR' });
    for (const [where, selector, said] of [
      ['', '#report', 'ce lien est abîmé : son texte n’est pas du base64url'],
      ['editor.html', '#note', 'ce lien est abîmé : son texte n\'est pas du base64url'],
    ]) {
      const page = await french.newPage();
      await page.goto(`${url}${where}#stages=not*base64`);
      await until(async () => (await page.textContent(selector)) === said, `in French: ${said}`);
      await page.close();
    }
    await french.close();
  });
});

// The browser version in a real Chromium: the page draws the game, takes the
// keyboard, and plays the same game as the native headless run.
//   KELPO_SITE_DIR (build-web/site) and KELPO_RUN_DIR (a native build's run/)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { deflateRawSync } from 'node:zlib';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchChromium, serveSite, traceOf, until } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const siteDir = process.env.KELPO_SITE_DIR ?? join(root, 'build-web/site');
const runDir = process.env.KELPO_RUN_DIR ?? join(root, 'build-test/run');

// The native program, headless, on the same data: its trace and its shots.
function native(script, data = runDir) {
  const dir = mkdtempSync(join(tmpdir(), 'kelpo-web-'));
  try {
    writeFileSync(join(dir, 'keys.script'), script);
    let trace;
    try {
      const args = ['--headless', '--data', data, '--script', join(dir, 'keys.script'), '--shots', dir, '--trace', '-'];
      trace = execFileSync(join(runDir, 'kelpo'), args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch (failed) {
      if (failed.status !== 1) throw failed;
      trace = failed.stdout;  // an error report ends the run with status 1
    }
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
    assert.ok(!(await page.isVisible('#pad')), 'no pad on a desktop');
    assert.ok(await page.isVisible('#keys'), 'the keys named on a desktop');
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

  // Where the canvas and the pad's halves sit, in CSS pixels.
  const boxes = page => page.evaluate(() => {
    const box = selector => {
      const { x, y, width, height } = document.querySelector(selector).getBoundingClientRect();
      return { x, y, width, height, right: x + width, bottom: y + height };
    };
    const buttons = [...document.querySelectorAll('#pad button')].map(button => button.getBoundingClientRect());
    return { canvas: box('#screen'), cross: box('#pad .cross'), actions: box('#pad .actions'),
             smallest: Math.min(...buttons.map(b => Math.min(b.width, b.height))),
             scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth };
  });

  for (const { name, width, height, placed } of [
    { name: 'a phone held upright: the canvas across the whole width, the pad under it', width: 390, height: 844,
      placed: ({ canvas, cross, actions }) => {
        assert.equal(canvas.x, 0);
        assert.equal(canvas.width, 390);
        assert.equal(canvas.height, 292.5);
        assert.ok(cross.y >= canvas.bottom && actions.y >= canvas.bottom, 'the pad under the canvas');
        assert.ok(cross.right <= actions.x, 'the direction left of Enter and Esc');
      } },
    { name: 'a phone on its side: the canvas as tall as the screen, a half of the pad on each side', width: 844, height: 390,
      placed: ({ canvas, cross, actions }) => {
        assert.equal(canvas.y, 0);
        assert.equal(canvas.height, 390);
        assert.equal(canvas.width, 520);
        assert.equal(canvas.x, 162);
        assert.ok(cross.right <= canvas.x, 'the direction left of the canvas');
        assert.ok(actions.x >= canvas.right, 'Enter and Esc right of the canvas');
      } },
  ]) {
    test(`${name}; the pad's buttons drive the game`, async () => {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true });
      const page = await context.newPage();
      const trace = traceOf(page);
      await page.goto(url);
      await nextLine(trace, 0, /^\d+ screen mode=text$/, 'the intro');
      // The text beside the canvas comes once the game's first picture is up.
      await page.waitForSelector('#fullscreen', { state: 'visible' });
      assert.ok(await page.isVisible('#pad'), 'the pad shows on a touch screen');
      assert.ok(!(await page.isVisible('#keys')), 'no keyboard hint on a touch screen');
      const where = await boxes(page);
      placed(where);
      assert.ok(where.smallest >= 44, `buttons for a thumb (the smallest is ${where.smallest} px)`);
      assert.ok(!where.scrolls, 'everything on one screen');
      await page.tap('#pad [data-key="Enter"]');
      await nextLine(trace, 0, /^\d+ menu$/, 'the menu');
      await page.tap('#pad [data-key="ArrowDown"]');
      await page.tap('#pad [data-key="Enter"]');
      await nextLine(trace, 0, /^\d+ choose entry=2$/, 'the second entry chosen');
      await context.close();
    });
  }

  // A share link that plays a stage file from stage n: the page presses
  // Enter at the intro and the menu.
  const linkTo = (stages, n) => `${url}#stages=${deflateRawSync(stages).toString('base64url')}&stage=${n}`;
  const shippedStages = () => readFileSync(join(runDir, 'ind/kelpo.stg'));
  const stageNames = stages => [...stages.toString('latin1').matchAll(/^\[ STG\s*\d+\]\s*(.*?)\s*$/gm)].map(m => m[1]);

  // The canvas is never cut and never under the text beside it, whatever
  // that text is: the shipped stage with the longest name, and a name far
  // longer (the first stage renamed).
  const longName = 'Le tres long chemin des falaises, des caves, des tours et des lacs geles du grand nord';
  const layouts = [
    { name: 'a desktop at 1280 x 720', viewport: { width: 1280, height: 720 } },
    { name: 'a desktop at 1024 x 768', viewport: { width: 1024, height: 768 } },
    { name: 'a phone held upright', viewport: { width: 390, height: 844 }, touch: true },
    { name: 'a small phone held upright', viewport: { width: 360, height: 640 }, touch: true },
    { name: 'a phone on its side', viewport: { width: 844, height: 390 }, touch: true },
    { name: 'a small phone on its side', viewport: { width: 640, height: 360 }, touch: true },
  ];
  for (const { name, viewport, touch } of layouts) {
    for (const long of [false, true]) {
      test(`${name}, ${long ? 'a very long stage name' : 'the longest shipped stage name'}: the canvas whole, clear of the text`, async () => {
        let stages = shippedStages();
        const names = stageNames(stages);
        let n = 1 + names.reduce((longest, each, i) => (each.length > names[longest].length ? i : longest), 0);
        if (long) {
          stages = Buffer.from(stages.toString('latin1').replace(/^(\[ STG\s*1\])[^\r\n]*/m, `$1 ${longName}`), 'latin1');
          n = 1;
        }
        const shown = long ? longName : names[n - 1];
        const context = await browser.newContext({ viewport, hasTouch: Boolean(touch), isMobile: Boolean(touch) });
        const page = await context.newPage();
        const failures = [];
        page.on('pageerror', error => failures.push(error.message));
        const trace = traceOf(page);
        await page.goto(linkTo(stages, n));
        await nextLine(trace, 0, new RegExp(`^\\d+ stage n=${n} `), `stage ${n}`);
        await until(async () => (await page.textContent('#playing')).endsWith(shown), 'the stage beside the canvas');
        // Two frames: the bar's new height reaches the canvas.
        await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
        const where = await page.evaluate(() => {
          const box = element => {
            const { x, y, width, height } = element.getBoundingClientRect();
            return { x, y, width, height, right: x + width, bottom: y + height };
          };
          const canvas = document.getElementById('screen');
          const stage = document.getElementById('stage');
          const text = [...document.querySelectorAll('#bar > *, #info > *, #pad button')]
            .filter(element => element.getClientRects().length > 0).map(element => ({ id: element.id || element.textContent, ...box(element) }));
          return { canvas: box(canvas), stage: box(stage), text, ratio: devicePixelRatio,
                   scrolls: document.documentElement.scrollHeight > innerHeight ||
                            document.documentElement.scrollWidth > innerWidth };
        });
        const { canvas, stage } = where;
        const within = 0.5;
        assert.ok(canvas.x >= -within && canvas.y >= -within && canvas.right <= viewport.width + within &&
                  canvas.bottom <= viewport.height + within, `the canvas on the screen: ${JSON.stringify(canvas)}`);
        assert.ok(canvas.x >= stage.x - within && canvas.y >= stage.y - within && canvas.right <= stage.right + within &&
                  canvas.bottom <= stage.bottom + within, `the canvas in its room: ${JSON.stringify({ canvas, stage })}`);
        for (const other of where.text) {
          const apart = other.right <= canvas.x + within || other.x >= canvas.right - within ||
                        other.bottom <= canvas.y + within || other.y >= canvas.bottom - within;
          assert.ok(apart, `${other.id} clear of the canvas: ${JSON.stringify({ other, canvas })}`);
        }
        assert.ok(!where.scrolls, 'everything on one screen');
        assert.ok(Math.abs(canvas.width * 3 - canvas.height * 4) < 1, `4:3: ${canvas.width} x ${canvas.height}`);
        if (!touch) {
          // At least the largest whole multiple of 320x240 that fits, and
          // that multiple itself when it fills most of the room.
          const most = Math.min(stage.width / 320, stage.height / 240);
          assert.ok(canvas.width >= 320 * Math.floor(most) - within, `${canvas.width} wide in room for ${most.toFixed(2)}x`);
          if (Math.floor(most) >= 0.85 * most) assert.equal(canvas.width * where.ratio, 320 * Math.floor(most));
        }
        assert.deepEqual(failures, []);
        await context.close();
      });
    }
  }

  test('the pad shows on a desktop when the address asks for it', async () => {
    const page = await browser.newPage();
    await page.goto(`${url}?pad`);
    await page.waitForSelector('#fullscreen', { state: 'visible' });
    assert.ok(await page.isVisible('#pad'));
    assert.ok(await page.isVisible('#keys'));
    await page.close();
  });

  test('a module slow to come: the page says it is loading until the game is up', async () => {
    const page = await browser.newPage({ locale: 'en-US' });
    await page.route('**/kelpo.wasm', async route => {
      await new Promise(done => setTimeout(done, 1500));
      await route.continue();
    });
    await page.goto(url);
    await page.waitForSelector('#status', { state: 'visible' });
    assert.equal(await page.textContent('#status'), 'Loading…');
    assert.equal(await page.evaluate(() => performance.getEntriesByName('kelpo-first-frame').length), 0);
    await page.waitForSelector('#status', { state: 'hidden', timeout: 20000 });
    assert.equal(await page.evaluate(() => performance.getEntriesByName('kelpo-first-frame').length), 1);
    assert.ok(await page.isVisible('#keys'));
    await page.close();
  });

  test('a gamepad plays as in the window: the d-pad, A and Start for Enter, B and Back for Esc', async () => {
    const page = await browser.newPage();
    // One standard pad whose buttons the test presses.
    await page.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
      const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons,
                    timestamp: 0 };
      navigator.getGamepads = () => [pad, null, null, null];
      window.testPad = (button, pressed) => { buttons[button].pressed = pressed; buttons[button].value = pressed ? 1 : 0; };
    });
    const trace = traceOf(page);
    await page.goto(url);
    await nextLine(trace, 0, /^\d+ screen mode=text$/, 'the intro');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const press = async button => {
      await page.evaluate(b => window.testPad(b, true), button);
      await page.waitForTimeout(80);
      await page.evaluate(b => window.testPad(b, false), button);
      await page.waitForTimeout(80);
    };
    await press(0);  // A
    await nextLine(trace, 0, /^\d+ menu$/, 'the menu');
    const menu = trace.length;
    await press(13);  // down
    await press(12);  // up
    await press(13);  // down
    await press(9);  // Start
    await nextLine(trace, menu, /^\d+ choose entry=2$/, 'the second entry chosen');
    // The picture goes at any key: B, then Back, each leads back to the menu.
    for (const button of [1, 8]) {
      const from = trace.length;
      const shown = trace.indexOf(await nextLine(trace, from, /^\d+ picture$/, 'the picture'));
      await press(button);
      const again = trace.indexOf(await nextLine(trace, shown, /^\d+ menu$/, `the menu after button ${button}`));
      if (button === 1) {
        await press(13);
        await press(0);
        await nextLine(trace, again, /^\d+ choose entry=2$/, 'the second entry chosen again');
      }
    }
    await page.close();
  });

  test('the screenshot button saves the 4:3 picture the window saves', async () => {
    const { shots } = native('@1 shot intro.png\n@1 key enter\n@3 shot menu.png\n');
    const page = await browser.newPage();
    const trace = traceOf(page);
    await page.goto(url);
    await showsPicture(page, shots['intro.png'], 'the intro');
    for (const { screen, size, blocks, next } of [
      { screen: 'text', size: [2160, 1600], blocks: [3, 4], next: () => page.keyboard.press('Enter') },
      { screen: 'graphics', size: [1600, 1200], blocks: [5, 6] },
    ]) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
      assert.match(download.suggestedFilename(), /^kelpo-.*\.png$/);
      const saved = readFileSync(await download.path());
      // Each pixel of the canvas as a block of the PNG.
      const differing = await page.evaluate(async ([data, [across, down]]) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.getElementById('screen');
        if (image.width !== canvas.width * across || image.height !== canvas.height * down) {
          return `${image.width}x${image.height}`;
        }
        const drawn = new OffscreenCanvas(image.width, image.height).getContext('2d');
        drawn.drawImage(image, 0, 0);
        const a = drawn.getImageData(0, 0, image.width, image.height).data;
        const b = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let count = 0;
        for (let y = 0; y < image.height; ++y) {
          for (let x = 0; x < image.width; ++x) {
            const i = 4 * (y * image.width + x);
            const j = 4 * (Math.floor(y / down) * canvas.width + Math.floor(x / across));
            if (a[i] !== b[j] || a[i + 1] !== b[j + 1] || a[i + 2] !== b[j + 2]) ++count;
          }
        }
        return count;
      }, [saved.toString('base64'), blocks]);
      assert.equal(differing, 0, `the ${screen} screen's PNG is the canvas in ${blocks.join('x')} blocks`);
      assert.deepEqual([saved.readUInt32BE(16), saved.readUInt32BE(20)], size);
      if (next) {
        await page.focus('#screen');
        await next();
        await nextLine(trace, 0, /^\d+ menu$/, 'the menu');
        await showsPicture(page, shots['menu.png'], 'the menu');
      }
    }
    await page.close();
  });

  test('the Fullscreen button says what it does', async () => {
    const page = await browser.newPage({ locale: 'en-US' });
    await page.goto(url);
    assert.equal(await page.textContent('#fullscreen'), 'Fullscreen');
    await page.click('#fullscreen');
    await until(async () => (await page.textContent('#fullscreen')) === 'Leave fullscreen', 'the label in fullscreen');
    // The canvas alone fills the screen on a desktop: F11 leaves, as it entered.
    await page.keyboard.press('F11');
    await until(async () => (await page.textContent('#fullscreen')) === 'Fullscreen', 'the label after it');
    await page.close();
  });

  test('after one load, the page reloads and plays stage 1 with no network', async () => {
    const own = await serveSite(siteDir);
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(own.url);
      await page.waitForFunction(() => performance.getEntriesByName('kelpo-first-frame').length > 0);
      // The service worker has the whole site.
      await page.waitForFunction(async () => {
        await navigator.serviceWorker.ready;
        const names = await caches.keys();
        return navigator.serviceWorker.controller !== null && names.length === 1 &&
               (await (await caches.open(names[0])).keys()).some(request => request.url.endsWith('/kelpo.data'));
      }, null, { timeout: 20000 });
      own.server.close();
      own.server.closeAllConnections();
      await context.setOffline(true);

      const trace = traceOf(page);
      await page.reload();
      await nextLine(trace, 0, /^\d+ screen mode=text$/, 'the intro, offline');
      await page.focus('#screen');
      await page.keyboard.press('Enter');
      await nextLine(trace, 0, /^\d+ menu$/, 'the menu');
      await page.keyboard.press('Enter');
      const stage = await nextLine(trace, 0, /^\d+ stage n=1 /, 'stage 1');
      await nextLine(trace, trace.indexOf(stage), /^\d+ hero /, 'the stage loop');
    } finally {
      await context.close();
      own.server.close();
    }
  });

  test("the game is kept as it is first played, the editor's files only once the editor is opened", async () => {
    const own = await serveSite(siteDir);
    const context = await browser.newContext();
    const keptNames = page => page.evaluate(async () => {
      const names = await caches.keys();
      if (names.length !== 1) return [];
      return (await (await caches.open(names[0])).keys()).map(request => new URL(request.url).pathname.slice(1));
    });
    try {
      const page = await context.newPage();
      await page.goto(own.url);
      await page.waitForFunction(async () => {
        await navigator.serviceWorker.ready;
        return navigator.serviceWorker.controller !== null;
      }, null, { timeout: 20000 });
      await until(async () => (await keptNames(page)).includes('kelpo.wasm'), 'the game kept');
      assert.deepEqual((await keptNames(page)).filter(name => /editor/.test(name)), [], 'nothing of the editor yet');

      await page.goto(`${own.url}editor.html`);
      const editorFiles = ['editor.html', 'editor.js', 'kelpo-editor.js', 'kelpo-editor.wasm'];
      await until(async () => {
        const kept = await keptNames(page);
        return editorFiles.every(name => kept.includes(name));
      }, 'the editor kept once opened');
      own.server.close();
      own.server.closeAllConnections();
      await context.setOffline(true);
      await page.reload();
      assert.equal(await page.evaluate(() => document.title.length > 0 && document.readyState !== 'loading'), true);
      assert.match(await page.textContent('h1'), /editor/i, 'the editor, offline');
    } finally {
      await context.close();
      own.server.close();
    }
  });

  test('beside the canvas: the stage played, and the stages reached to start from', async () => {
    const stages = readFileSync(join(runDir, 'ind/kelpo.stg'));
    let hash = 14695981039346656037n;
    for (const byte of stages) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 1099511628211n);
    const digest = hash.toString(16).padStart(16, '0');
    const names = [...stages.toString('latin1').matchAll(/^\[ STG\s*\d+\]\s*(.*?)\s*$/gm)].map(m => m[1]);
    const context = await browser.newContext({ locale: 'en-US' });
    await context.addInitScript(key => localStorage.setItem(key, '3'), `kelpo-progress-${digest}`);
    const page = await context.newPage();
    const trace = traceOf(page);
    await page.goto(url);
    await nextLine(trace, 0, /^\d+ screen mode=text$/, 'the intro');
    await page.focus('#screen');
    await page.keyboard.press('Enter');
    await nextLine(trace, 0, /^\d+ menu$/, 'the menu');
    assert.deepEqual(await page.$$eval('#start-stage option', options => options.map(o => o.textContent)),
                     [1, 2, 3].map(n => `Stage ${n}, ${names[n - 1]}`));
    await page.selectOption('#start-stage', '3');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the keys go back to the game');
    await page.keyboard.press('Enter');
    await nextLine(trace, 0, /^\d+ stage n=3 /, 'stage 3, as --stage 3 starts it');
    await until(async () => (await page.textContent('#playing')) === `Stage 3: ${names[2]}`, 'the stage beside the canvas');
    assert.equal(await page.title(), `Tromblevix Super kelpo - stage 3, ${names[2]}`);
    assert.equal(await page.evaluate(key => localStorage.getItem(key), `kelpo-progress-${digest}`), '3');
    await context.close();
  });

  // The page speaks the browser's language when kelpo speaks it, else
  // French; the game itself is the same in every one.
  for (const { locale, lang, fullscreen, keys, enter, playing, title } of [
    { locale: 'fr-FR', lang: 'fr', fullscreen: 'Plein écran', keys: /^Flèches : marcher/, enter: 'Entrée',
      playing: name => `Niveau 3 : ${name}`, title: name => `Tromblevix Super kelpo - niveau 3, ${name}` },
    { locale: 'en-GB', lang: 'en', fullscreen: 'Fullscreen', keys: /^Arrow keys: walk/, enter: 'Enter',
      playing: name => `Stage 3: ${name}`, title: name => `Tromblevix Super kelpo - stage 3, ${name}` },
    { locale: 'de-DE', lang: 'fr', fullscreen: 'Plein écran', keys: /^Flèches : marcher/, enter: 'Entrée',
      playing: name => `Niveau 3 : ${name}`, title: name => `Tromblevix Super kelpo - niveau 3, ${name}` },
  ]) {
    test(`a browser in ${locale}: the page's words in ${lang}, the game's own unchanged, the stage's card as it starts`, async () => {
      const { shots } = native('@1 shot intro.png\n');
      const context = await browser.newContext({ locale });
      const page = await context.newPage();
      await page.goto(url);
      await showsPicture(page, shots['intro.png'], 'the intro as the native run shows it');
      await page.waitForSelector('#fullscreen', { state: 'visible' });
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
      assert.equal(await page.textContent('#fullscreen'), fullscreen);
      assert.match(await page.textContent('#keys'), keys);
      assert.equal(await page.textContent('#pad [data-key="Enter"]'), enter);

      // A stage starting: its number and name beside the canvas, stressed for two seconds.
      const stages = shippedStages();
      const name = stageNames(stages)[2];
      await page.close();
      const played = await context.newPage();
      const trace = traceOf(played);
      await played.goto(linkTo(stages, 3));
      await nextLine(trace, 0, /^\d+ stage n=3 /, 'stage 3');
      await until(async () => (await played.textContent('#playing')) === playing(name), 'the stage beside the canvas');
      assert.equal(await played.title(), title(name));
      const started = Date.now();
      assert.ok(await played.evaluate(() => document.getElementById('playing').classList.contains('card')), 'the card');
      await played.waitForFunction(() => !document.getElementById('playing').classList.contains('card'), null, { timeout: 5000 });
      assert.ok(Date.now() - started > 1000, 'the card stays a while');
      assert.equal(await played.textContent('#playing'), playing(name), 'the stage stays named');
      await context.close();
    });
  }

  test('an error shows on the canvas and on the page', async () => {
    // The stage file made all end-of-text marks, in a copy of the data and in the page's package.
    const data = mkdtempSync(join(tmpdir(), 'kelpo-web-data-'));
    const page = await browser.newPage();
    try {
      for (const dir of ['tiles', 'palettes', 'ind']) cpSync(join(runDir, dir), join(data, dir), { recursive: true });
      const stageFile = join(data, 'ind/kelpo.stg');
      writeFileSync(stageFile, Buffer.alloc(statSync(stageFile).size, 0x1a));
      const script = '@1 key enter\n@2 key enter\n';
      const expected = events(native(script, data).trace);
      assert.match(expected.at(-1), /^error message="Input past end of file" file="ind\\kelpo.stg"/);

      const packFile = join(data, 'kelpo.data');
      execFileSync(process.execPath, [join(root, 'tools/web/pack.mjs'), packFile, data, 'tiles', 'palettes', 'ind']);
      const pack = readFileSync(packFile);
      await page.route('**/kelpo.data', route => route.fulfill({ body: pack, contentType: 'application/octet-stream' }));

      const trace = traceOf(page);
      await page.goto(`${url}?script=${encodeURIComponent(script)}`);
      await nextLine(trace, 0, /^\d+ error /, 'the error');
      assert.deepEqual(events(trace), expected);
      await until(() => page.isVisible('#report'), 'the report beside the canvas');
      assert.match(await page.textContent('#report'), /Input past end of file: ind\\kelpo\.stg/);
      // The report's band at the foot of the graphics screen: white letters on black.
      const band = await canvasPixels(page, 0, 160, 320, 40);
      let white = 0;
      for (let i = 0; i < band.length; i += 4) if (band[i] === 255 && band[i + 1] === 255 && band[i + 2] === 255) ++white;
      assert.ok(white > 100, `${white} white pixels in the report's band`);
    } finally {
      await page.close();
      rmSync(data, { recursive: true, force: true });
    }
  });

  // The PC shows its title and loading line while the sprites load: that is
  // the page's first picture, the credits box comes with a later one.
  test('the first picture is the screen as the loading starts', async () => {
    const page = await browser.newPage();
    await page.addInitScript(() => {
      let module;
      window.kelpoShown = [];
      Object.defineProperty(window, 'Module', {
        configurable: true,
        get: () => module,
        set(value) {
          module = value;
          if (!value.kelpoShow) return;
          const show = value.kelpoShow;
          value.kelpoShow = (memory, address, width, height, firstRow, rows) => {
            window.kelpoShown.push([width, height, firstRow, rows]);
            show(memory, address, width, height, firstRow, rows);
          };
        },
      });
    });
    const trace = traceOf(page);
    await page.goto(url);
    await nextLine(trace, 0, / screen mode=text$/, 'the intro');
    await until(() => page.evaluate(() => window.kelpoShown.length >= 2), 'the intro screen');
    // The title's row and the loading line's: two rows of 16 pixels.
    assert.deepEqual(await page.evaluate(() => window.kelpoShown[0]), [720, 400, 0, 32]);
    await page.close();
  });

  test('a host that serves the module under another type still plays it', async () => {
    const page = await browser.newPage();
    const module = readFileSync(join(siteDir, 'kelpo.wasm'));
    await page.route('**/kelpo.wasm', route => route.fulfill({ body: module, contentType: 'application/octet-stream' }));
    const trace = traceOf(page);
    await page.goto(`${url}?script=${encodeURIComponent('@1 key enter\n')}`);
    await nextLine(trace, 0, / menu$/, 'the menu');
    assert.equal(await page.isVisible('#report'), false);
    await page.close();
  });

  test('a bad script in the address is reported on the page', async () => {
    const page = await browser.newPage();
    await page.goto(`${url}?script=${encodeURIComponent('@1 key enter\n@0 key enter\n')}`);
    await until(() => page.isVisible('#report'), 'the report');
    assert.match(await page.textContent('#report'), /^script:2: read '@0' out of range/);
    await page.close();
  });

  test('a NUL in the address script is an error at its line, as headless', async () => {
    const page = await browser.newPage();
    await page.goto(`${url}?script=${encodeURIComponent('@1 key enter\n@2 key e\0nter\n@3 key down\n')}`);
    await until(() => page.isVisible('#report'), 'the report');
    assert.match(await page.textContent('#report'), /^script:2: a NUL byte \(\\x00\) in the line/);
    await page.close();
  });

  test('a script in the address plays the events of the native run', async () => {
    // Intro, menu, a jump and two steps in the first stage, then Esc where
    // the next move would be read, back to the menu, quit.
    const moves = ['@1 key enter', '@2 key enter', '@3 key up', '@21 key right', '@37 key right'];
    const leave = '@53';
    const script = [...moves, ...['esc', 'down', 'down', 'enter'].map(key => `${leave} key ${key}`), '']
      .join('\n');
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

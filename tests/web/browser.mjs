// The system's Chromium, headless, on a local copy of the site: shared by the
// browser test and the page's bench.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/web/serve.mjs';

// Debian's chromium from PATH; nothing is ever downloaded.
export function systemChromium() {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

export async function launchChromium() {
  return chromium.launch({
    executablePath: systemChromium(),
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
      '--disable-gpu',
    ],
  });
}

export async function serveSite(dir) {
  return serve(dir, 0);
}

// Each trace line the page writes to the console, in order, as they come.
export function traceOf(page) {
  const lines = [];
  page.on('console', message => {
    if (message.type() === 'log' && /^\d+ \S/.test(message.text())) lines.push(message.text());
  });
  return lines;
}

// Polls check() until it gives something truthy; fails with what after timeout ms.
export async function until(check, what, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise(done => setTimeout(done, 50));
  }
}

// The site as a static host serves it: every file compressed beside it and
// served compressed when the browser takes it, a service worker that keeps
// every file the folder holds, the port asked for or none.
//   KELPO_SITE_DIR (build-web/site)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { serve } from '../../tools/web/serve.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const siteDir = process.env.KELPO_SITE_DIR ?? join(root, 'build-web/site');
const pageDir = join(siteDir, '../page');

function get(url, headers = {}) {
  return new Promise((done, fail) => {
    request(url, { headers }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', fail).end();
  });
}

// The files the service worker keeps, as the build wrote them into it: the
// game's (the list with the site's root), then the editor's.
const listsIn = worker => [...readFileSync(worker, 'utf8').matchAll(/\[(?:"[^"]*"(?:,"[^"]*")*)?\]/g)].map(m => JSON.parse(m[0]));
const gameKeptBy = worker => listsIn(worker).find(list => list[0] === './');
const editorKeptBy = worker => listsIn(worker).find(list => list.includes('editor.html')) ?? [];
const keptBy = worker => [...gameKeptBy(worker), ...editorKeptBy(worker)];

function filesUnder(dir, prefix = '') {
  return readdirSync(dir, { withFileTypes: true }).flatMap(entry =>
    entry.isDirectory() ? filesUnder(join(dir, entry.name), `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`]);
}

describe('the site', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir, 0)));
  after(() => server?.close());

  for (const { accept, encoding, unpack } of [
    { accept: 'gzip, deflate, br', encoding: 'br', unpack: brotliDecompressSync },
    { accept: 'gzip', encoding: 'gzip', unpack: gunzipSync },
    { accept: 'br;q=0, gzip', encoding: 'gzip', unpack: gunzipSync },
    { accept: '', encoding: undefined, unpack: body => body },
  ]) {
    test(`accept-encoding "${accept}": served ${encoding ?? 'as it is'}`, async () => {
      for (const name of ['kelpo.wasm', 'kelpo.js', 'index.html']) {
        const response = await get(`${url}${name === 'index.html' ? '' : name}`, { 'accept-encoding': accept });
        assert.equal(response.status, 200);
        assert.equal(response.headers['content-encoding'], encoding, name);
        assert.equal(response.headers.vary, 'accept-encoding');
        assert.deepEqual(unpack(response.body), readFileSync(join(siteDir, name)), name);
      }
    });
  }

  test('a file the browser has is not sent again', async () => {
    const first = await get(`${url}kelpo.wasm`, { 'accept-encoding': 'br' });
    assert.equal(first.headers['content-type'], 'application/wasm');
    const again = await get(`${url}kelpo.wasm`, { 'accept-encoding': 'br', 'if-none-match': first.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    // Another encoding is another body, with its own tag.
    const gzip = await get(`${url}kelpo.wasm`, { 'accept-encoding': 'gzip', 'if-none-match': first.headers.etag });
    assert.equal(gzip.status, 200);
  });

  // A PNG's width, height and colour type, from its header.
  const pngHeader = body => ({ png: body.subarray(1, 4).toString() === 'PNG', width: body.readUInt32BE(16),
                               height: body.readUInt32BE(20) });

  test('the manifest names the game and its icons, which are there at their sizes: 192 and 512 px, maskable too', async () => {
    const response = await get(`${url}kelpo.webmanifest`);
    assert.equal(response.headers['content-type'], 'application/manifest+json');
    const manifest = JSON.parse(response.body);
    assert.equal(manifest.name, 'Tromblevix Super kelpo');
    for (const icon of manifest.icons) {
      const fetched = await get(`${url}${icon.src}`);
      assert.equal(fetched.status, 200, icon.src);
      const [width, height] = icon.sizes.split('x').map(Number);
      assert.deepEqual(pngHeader(fetched.body), { png: true, width, height }, icon.src);
    }
    for (const purpose of ['any', 'maskable']) {
      for (const size of ['192x192', '512x512']) {
        assert.ok(manifest.icons.some(icon => icon.purpose === purpose && icon.sizes === size), `${purpose} ${size}`);
      }
    }
  });

  test("the page's favicon is the game's icon", async () => {
    const page = (await get(url)).body.toString();
    const href = /<link rel="icon" href="([^"]+)" sizes="(\d+)x\2"/.exec(page);
    assert.ok(href, 'a favicon');
    const icon = await get(`${url}${href[1]}`);
    assert.equal(icon.status, 200);
    assert.deepEqual(pngHeader(icon.body), { png: true, width: Number(href[2]), height: Number(href[2]) });
  });

  test('the port asked for is taken: no other one', async () => {
    const port = server.address().port;
    await assert.rejects(serve(siteDir, port, { strict: true }), { code: 'EADDRINUSE' });
    const { server: other, url: elsewhere } = await serve(siteDir, port);
    assert.notEqual(elsewhere, url);
    other.close();
  });

  // The serve script, once it has said its first line or ended; said()
  // is all it has printed so far.
  async function startServing(...args) {
    const child = spawn(process.execPath, [join(root, 'tools/web/serve.mjs'), siteDir, ...args]);
    const chunks = [];
    const ended = new Promise(done => child.on('exit', status => done(status)));
    await new Promise(done => {
      child.stdout.on('data', chunk => { chunks.push(chunk); if (chunk.includes(10)) done(); });
      child.stderr.on('data', chunk => chunks.push(chunk));
      ended.then(done);
    });
    return { child, ended, said: () => Buffer.concat(chunks).toString() };
  }

  for (const { host, reach, says, warns } of [
    { host: undefined, reach: '127.0.0.1', says: /^kelpo: serving .* on 127\.0\.0\.1 port (\d+): http:\/\/127\.0\.0\.1:\1\/ /, warns: false },
    { host: '0.0.0.0', reach: '127.0.0.1', says: /^kelpo: serving .* on 0\.0\.0\.0 port (\d+): http:\/\/\S+:\1\/ /, warns: true },
    { host: '::1', reach: '[::1]', says: /^kelpo: serving .* on ::1 port (\d+): http:\/\/\[::1\]:\1\/ /, warns: false },
  ]) {
    test(`served on ${host ?? 'the default address'}: it says where${warns ? ', and that offline play and install need HTTPS' : ''}`, async () => {
      const { child, said } = await startServing('0', ...(host ? ['--host', host] : []));
      try {
        const port = says.exec(said())?.[1];
        assert.ok(port, said());
        assert.equal((await get(`http://${reach}:${port}/kelpo.webmanifest`)).status, 200);
        await new Promise(done => setTimeout(done, 200));  // the next line, if any
        assert.equal(/only over HTTPS or from localhost/.test(said()), warns, said());
      } finally {
        child.kill();
      }
    });
  }

  test('an address the machine does not have: one line and status 1; a bad one: status 2', async () => {
    const missing = await startServing('0', '--host', '203.0.113.77');
    assert.equal(await missing.ended, 1);
    assert.match(missing.said(), /^kelpo: cannot serve on 203\.0\.113\.77 port 0: no such address here\n$/);
    const bad = await startServing('0', '--host', 'a b');
    assert.equal(await bad.ended, 2);
  });

  test("the service worker keeps every file of the site, the editor's apart, and each is compressed beside it", () => {
    const files = filesUnder(siteDir).filter(name => !/\.(gz|br)$/.test(name)).sort();
    const worker = join(siteDir, 'sw.js');
    assert.deepEqual(keptBy(worker).sort(), ['./', ...files.filter(name => name !== 'sw.js')].sort());
    assert.deepEqual(editorKeptBy(worker).sort(), files.filter(name => /^(kelpo-)?editor[-.]/.test(name)).sort());
    assert.ok(['index.html', 'kelpo.wasm', 'kelpo.data', 'kelpo.js'].every(name => gameKeptBy(worker).includes(name)));
    for (const name of files.filter(name => !name.endsWith('.png'))) {
      assert.ok(existsSync(join(siteDir, `${name}.br`)) && existsSync(join(siteDir, `${name}.gz`)), name);
    }
  });

  test('a page added to the site is kept and compressed with the rest', () => {
    const dir = mkdtempSync(join(tmpdir(), 'kelpo-site-'));
    try {
      cpSync(siteDir, join(dir, 'site'), { recursive: true });
      cpSync(pageDir, join(dir, 'page'), { recursive: true });
      writeFileSync(join(dir, 'page/editor.html'), '<!doctype html><title>editor</title>\n');
      const before = readFileSync(join(dir, 'site/sw.js'), 'utf8');
      execFileSync(process.execPath, [join(root, 'tools/web/site.mjs'), join(dir, 'site'), join(dir, 'page'), join(dir, 'no-icons')],
                   { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
      assert.ok(keptBy(join(dir, 'site/sw.js')).includes('editor.html'));
      assert.notEqual(readFileSync(join(dir, 'site/sw.js'), 'utf8'), before, 'a new version of the cache');
      assert.ok(existsSync(join(dir, 'site/editor.html.br')) && existsSync(join(dir, 'site/editor.html.gz')));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

// Serves a folder of static files on 127.0.0.1 (or the address asked for):
// the browser version's site, as a static host does: the .br or .gz beside a
// file when the browser takes it, and a tag (ETag) for each file so that a
// browser that has it asks again for nothing more than "not modified".
//   node serve.mjs DIR [PORT] [--host ADDR]   (no PORT: 8080, or any free one when that is taken;
//                                             --host 0.0.0.0: every address of the machine)
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { isIP } from 'node:net';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The encodings the request accepts (q=0 refuses one).
function accepted(header = '') {
  const taken = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().split(';');
    if (!params.some(param => /^\s*q=0(\.0*)?\s*$/.test(param))) taken.add(name.trim().toLowerCase());
  }
  return taken;
}

function handler(root) {
  return (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    let info;
    try {
      info = statSync(file);
      if (!info.isFile()) throw new Error('not a file');
    } catch {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('Not found\n');
      return;
    }
    let sent = file;
    const headers = {
      'content-type': types[extname(file)] ?? 'application/octet-stream',
      'cache-control': 'no-cache',
      vary: 'accept-encoding',
    };
    const taken = accepted(request.headers['accept-encoding']);
    for (const [name, suffix] of encodings) {
      if (!taken.has(name)) continue;
      try {
        const packed = statSync(file + suffix);
        if (!packed.isFile() || packed.mtimeMs < info.mtimeMs) continue;
        sent = file + suffix;
        info = packed;
        headers['content-encoding'] = name;
        break;
      } catch {
        // not compressed that way
      }
    }
    headers.etag = `"${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}-${headers['content-encoding'] ?? 'identity'}"`;
    headers['last-modified'] = info.mtime.toUTCString();
    if (request.headers['if-none-match'] === headers.etag) {
      response.writeHead(304, headers).end();
      return;
    }
    headers['content-length'] = info.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
    } else {
      createReadStream(sent).pipe(response);
    }
  };
}

// Whether an address is this machine's own loopback, where a browser allows
// a service worker over plain HTTP.
export const isLoopback = host =>
  host === 'localhost' || /^127\./.test(host) || host === '::1' || /^::ffff:127\./i.test(host);

const urlOf = (host, port) => `http://${isIP(host) === 6 ? `[${host}]` : host}:${port}/`;

// The addresses a phone on the network may reach a server listening on
// every address at (0.0.0.0 or ::).
export function reachableUrls(host, port) {
  if (host !== '0.0.0.0' && host !== '::') return [urlOf(host, port)];
  const found = [];
  for (const entries of Object.values(networkInterfaces())) {
    for (const entry of entries ?? []) {
      if (entry.internal || (host === '0.0.0.0' && entry.family !== 'IPv4')) continue;
      if (entry.family === 'IPv6' && /^fe80:/i.test(entry.address)) continue;  // link-local: needs a zone
      found.push(urlOf(entry.address, port));
    }
  }
  return found.length ? found : [urlOf('127.0.0.1', port)];
}

// Listens on host:port (127.0.0.1 unless asked); when the port is taken, on
// any free port, or, when the port was asked for (strict), not at all.
export function serve(dir, port = 8080, { strict = false, host = '127.0.0.1' } = {}) {
  const root = resolve(dir);
  const server = createServer(handler(root));
  return new Promise((done, fail) => {
    const listen = p => server.listen(p, host);
    server.on('error', error => {
      if (error.code === 'EADDRINUSE' && port !== 0 && !strict) {
        port = 0;
        listen(0);
      } else {
        fail(error);
      }
    });
    server.on('listening', () => done({ server, url: urlOf(host, server.address().port), host }));
    listen(port);
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  let host = '127.0.0.1';
  const at = args.indexOf('--host');
  if (at >= 0) [, host] = args.splice(at, 2);
  const [dir, port, ...more] = args;
  if (!dir || more.length || !host || /[\s/]/.test(host) ||
      (port !== undefined && !/^\d+$/.test(port)) || Number(port) > 65535) {
    console.error('usage: node serve.mjs DIR [PORT] [--host ADDR]');
    process.exit(2);
  }
  let server;
  try {
    ({ server } = await serve(dir, port === undefined ? 8080 : Number(port), { strict: port !== undefined, host }));
  } catch (error) {
    const why = { EADDRINUSE: 'it is taken', EADDRNOTAVAIL: 'no such address here', ENOTFOUND: 'no such host' }[error.code];
    console.error(`kelpo: cannot serve on ${host} port ${port ?? 8080}: ${why ?? error.message}`);
    process.exit(1);
  }
  const urls = reachableUrls(host, server.address().port);
  console.log(`kelpo: serving ${dir} on ${host} port ${server.address().port}: ${urls.join(' ')} (Ctrl+C stops)`);
  if (!isLoopback(host)) {
    console.log('kelpo: over plain HTTP from another machine the page plays, but a browser keeps it for offline ' +
                'play and installs it only over HTTPS or from localhost: serve the site folder as it is from any ' +
                'static host with TLS (see the README)');
  }
}

// Serves a folder of static files on 127.0.0.1: the browser version's site.
//   node serve.mjs DIR [PORT]     (PORT taken: any free one; the address is printed)
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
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
};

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
    let size;
    try {
      const info = statSync(file);
      if (!info.isFile()) throw new Error('not a file');
      size = info.size;
    } catch {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('Not found\n');
      return;
    }
    response.writeHead(200, {
      'content-type': types[extname(file)] ?? 'application/octet-stream',
      'content-length': size,
      'cache-control': 'no-cache',
    });
    if (request.method === 'HEAD') {
      response.end();
    } else {
      createReadStream(file).pipe(response);
    }
  };
}

// Listens on 127.0.0.1:port, or on any free port when that one is taken.
export function serve(dir, port = 8080) {
  const root = resolve(dir);
  const server = createServer(handler(root));
  return new Promise((done, fail) => {
    const listen = p => server.listen(p, '127.0.0.1');
    server.on('error', error => {
      if (error.code === 'EADDRINUSE' && port !== 0) {
        port = 0;
        listen(0);
      } else {
        fail(error);
      }
    });
    server.on('listening', () => done({ server, url: `http://127.0.0.1:${server.address().port}/` }));
    listen(port);
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const { url } = await serve(dir, port === undefined ? 8080 : Number(port));
  console.log(`kelpo: serving ${dir} on ${url} (Ctrl+C stops)`);
}

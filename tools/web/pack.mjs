// Packs the game's data for the page into one file that the page fetches
// and hands to the program as bytes (see src/backends/web/data_pack.h).
//   node pack.mjs OUT_FILE RUN_DIR DIR...   (each DIR of RUN_DIR, by DOS name "dir\\name")
import { closeSync, constants, existsSync, fstatSync, openSync, readFileSync, readSync, readdirSync, writeFileSync }
  from 'node:fs';
import { join } from 'node:path';

const [out, runDir, ...dirs] = process.argv.slice(2);
if (!out || !runDir || dirs.length === 0) {
  console.error('usage: node pack.mjs OUT_FILE RUN_DIR DIR...');
  process.exit(2);
}

// The rule every kelpo program keeps (src/platform/read_file.h): opened
// without waiting, a regular file or refused for what it is, bounded, read
// in pieces; its name escaped and cut in the one line that says so.
const limit = 16 << 20;  // far above any data file: an image or a stage file
const shown = (name) => {
  const chars = [...name];
  const text = chars.slice(0, 200).map((c) => (/[\x00-\x1f\x7f-\x9f]/.test(c)
    ? `\\x${c.codePointAt(0).toString(16).padStart(2, '0')}` : c)).join('');
  return `'${text}${chars.length > 200 ? '…' : ''}'`;
};
const refuse = (path, why) => {
  console.error(`pack.mjs: ${shown(path)}: ${why}`);
  process.exit(2);
};
const kind = (info) => (info.isFIFO() ? 'a FIFO' : info.isDirectory() ? 'a folder'
  : info.isCharacterDevice() || info.isBlockDevice() ? 'a device' : info.isSocket() ? 'a socket' : 'not a regular file');
function readWhole(path) {
  let fd;
  try {
    fd = openSync(path, constants.O_RDONLY | constants.O_NONBLOCK);
  } catch (error) {
    refuse(path, error.message);
  }
  try {
    const info = fstatSync(fd);
    if (!info.isFile()) refuse(path, `${kind(info)}, not a file`);
    const tooLarge = () => refuse(path, 'larger than 16 MB, more than a data file holds');
    if (info.size > limit) tooLarge();
    const pieces = [];
    let total = 0;
    for (;;) {
      const piece = Buffer.alloc(64 << 10);
      const got = readSync(fd, piece, 0, piece.length, null);
      if (got === 0) break;
      total += got;
      if (total > limit) tooLarge();
      pieces.push(piece.subarray(0, got));
    }
    return Buffer.concat(pieces, total);
  } finally {
    closeSync(fd);
  }
}

const files = [];
for (const dir of dirs) {
  for (const name of readdirSync(join(runDir, dir)).sort()) {
    const path = join(runDir, dir, name);
    files.push([`${dir}\\${name}`, readWhole(path)]);
  }
}
const index = `kelpo-pack 1\n${files.map(([name, bytes]) => `${bytes.length} ${name}\n`).join('')}\n`;
const pack = Buffer.concat([Buffer.from(index, 'latin1'), ...files.map(([, bytes]) => bytes)]);
// Left as it is when nothing changed, so that the site's files keep their dates.
if (!existsSync(out) || !readFileSync(out).equals(pack)) writeFileSync(out, pack);

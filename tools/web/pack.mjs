// Packs the game's data for the page into one file that the page fetches
// and hands to the program as bytes (see src/backends/web/data_pack.h).
//   node pack.mjs OUT_FILE RUN_DIR DIR...   (each DIR of RUN_DIR, by DOS name "dir\\name")
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [out, runDir, ...dirs] = process.argv.slice(2);
if (!out || !runDir || dirs.length === 0) {
  console.error('usage: node pack.mjs OUT_FILE RUN_DIR DIR...');
  process.exit(2);
}
const files = [];
for (const dir of dirs) {
  for (const name of readdirSync(join(runDir, dir)).sort()) {
    const path = join(runDir, dir, name);
    if (statSync(path).isFile()) files.push([`${dir}\\${name}`, readFileSync(path)]);
  }
}
const index = `kelpo-pack 1\n${files.map(([name, bytes]) => `${bytes.length} ${name}\n`).join('')}\n`;
const pack = Buffer.concat([Buffer.from(index, 'latin1'), ...files.map(([, bytes]) => bytes)]);
// Left as it is when nothing changed, so that the site's files keep their dates.
if (!existsSync(out) || !readFileSync(out).equals(pack)) writeFileSync(out, pack);

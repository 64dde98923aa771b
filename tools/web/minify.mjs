// Shortens the names and drops the spaces of a script, in place: emscripten's
// runtime as it leaves it is a quarter larger. Debian's node-terser.
//   node minify.mjs FILE.js [NAME...]   (NAME: a top-level name the pages use, kept)
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let terser;
try {
  terser = require('/usr/share/nodejs/terser/dist/bundle.min.cjs');
} catch (error) {
  console.error(`kelpo: terser is missing (apt-get install node-terser): ${error.message}`);
  process.exit(1);
}
const [file, ...shared] = process.argv.slice(2);
// Its names are its own but Module and the names given, which the pages share.
const result = await terser.minify(readFileSync(file, 'utf8'), {
  compress: { passes: 2, toplevel: true }, mangle: { toplevel: true, reserved: ['Module', ...shared] }, ecma: 2018,
});
writeFileSync(file, result.code);

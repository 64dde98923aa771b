// The functions that catch exceptions, for emscripten's
// EXCEPTION_CATCHING_ALLOWED: every other function lets an exception pass
// without the exception glue around each of its calls (a trip through
// JavaScript each, in this build), which is most of the program's calls.
// What passes through them unwinds without running their destructors: the
// game throws only to end a run or to report an error, and the memory left
// behind is the page's until it is reloaded. Read from the first link's
// optimized IR (wasm-ld --save-temps, llvm-dis), after link-time inlining,
// where a function with a landing pad that has a catch clause keeps it.
//   node catches.mjs MODULE.ll OUT.txt
import { readFileSync, writeFileSync } from 'node:fs';

const [irFile, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error('usage: node catches.mjs MODULE.ll OUT.txt');
  process.exit(2);
}
const catching = new Set();
let name = null;
for (const line of readFileSync(irFile, 'utf8').split('\n')) {
  const header = /^define [^@]*@("(?:[^"\\]|\\.)*"|[^\s(]+)\(/.exec(line);
  if (header) {
    name = header[1].replace(/^"(.*)"$/, '$1');
  } else if (line === '}') {
    name = null;
  } else if (name !== null && /^\s+catch /.test(line)) {
    catching.add(name);
  }
}
if (!catching.has('main')) throw new Error(`no catch in main in ${irFile}: not the program's IR`);
writeFileSync(outFile, [...catching].sort().join('\n') + '\n');
console.log(`kelpo: ${catching.size} functions catch exceptions`);

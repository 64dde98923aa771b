// The functions that can be on the stack while the page's program rests,
// for Asyncify's only-list: every other function runs as compiled, smaller
// and faster. Read from the module's text (wasm-dis of a build with names):
// the functions that call a resting import, those that make a virtual call
// of the same type as the backend's resting method, and all their callers,
// direct or through the exception wrappers (invoke_*, by table index).
//   node waits.mjs MODULE.wat OUT.txt REST_IMPORT RESTING_METHOD_PREFIX
import { readFileSync, writeFileSync } from 'node:fs';

const [watFile, outFile, restImport, restingMethod] = process.argv.slice(2);
if (!restingMethod) {
  console.error('usage: node waits.mjs MODULE.wat OUT.txt REST_IMPORT RESTING_METHOD_PREFIX');
  process.exit(2);
}
const text = readFileSync(watFile, 'utf8');
// wasm-dis writes names with \XX escapes for ( ) , and spaces.
const unescape = name => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

const table = [];
const elem = /^ \(elem \(i32\.const (\d+)\) (.*)\)$/m.exec(text);
if (elem) {
  elem[2].split(' ').forEach((name, i) => { table[Number(elem[1]) + i] = name.replace(/^\$/, ''); });
}

const bodies = new Map();
for (const chunk of text.split('\n (func $').slice(1)) {
  bodies.set(chunk.slice(0, chunk.search(/[\s)]/)), chunk);
}

// The resting method's type, as the virtual calls name it.
const typeOf = header => {
  const params = [...header.matchAll(/\(param \$\w+ (\w+)\)/g)].map(m => m[1]);
  const result = /\(result (\w+)\)/.exec(header);
  return `${params.length ? params.join('_') : 'none'}_=>_${result ? result[1] : 'none'}`;
};
let restingType = null;
for (const [name, body] of bodies) {
  if (unescape(name).startsWith(restingMethod)) restingType = typeOf(body.split('\n')[0]);
}
if (!restingType) throw new Error(`no function ${restingMethod}… in ${watFile}`);

const callers = new Map();  // callee -> the functions that call it
const seeds = new Set();
for (const [name, body] of bodies) {
  const callees = new Set();
  for (const [, callee] of body.matchAll(/\(call \$([^\s)]+)/g)) callees.add(callee);
  for (const [, index] of body.matchAll(/\(call \$(?:legalimport\$)?invoke_\w+\s+\(i32\.const (\d+)\)/g)) {
    if (table[Number(index)]) callees.add(table[Number(index)]);
  }
  for (const callee of callees) {
    if (!callers.has(callee)) callers.set(callee, new Set());
    callers.get(callee).add(name);
  }
  if (callees.has(restImport) || body.includes(`(call_indirect (type $${restingType})`)) seeds.add(name);
}
if (seeds.size === 0) throw new Error(`nothing in ${watFile} rests`);

const waiting = new Set();
const todo = [...seeds];
while (todo.length) {
  const name = todo.pop();
  if (waiting.has(name)) continue;
  waiting.add(name);
  for (const caller of callers.get(name) ?? []) todo.push(caller);
}
writeFileSync(outFile, [...waiting].map(unescape).sort().join('\n') + '\n');
console.log(`kelpo: ${waiting.size} functions can wait`);

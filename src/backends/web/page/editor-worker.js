// The editor's checker, off the page's thread: kelpo-stage's own check in
// the editor's module, on the newest version of the file. The module keeps
// each stage's search by what it depends on, so a change searches only the
// stages it touched; a long check goes in slices, telling how far it is,
// and a newer version takes over between two slices.
'use strict';

importScripts('kelpo-editor.js', 'editor-file.js');

const ready = KelpoEditor({ print: () => {}, printErr: () => {} });
const sliceMs = 40;

let newest = null;  // { serial, name, bytes, stage }
let running = false;

const turn = () => new Promise(done => setTimeout(done, 0));

async function run() {
  running = true;
  const module = await ready;
  while (newest) {
    const asked = newest;
    newest = null;
    const began = performance.now();
    putStageFile(module, asked.name, asked.bytes);
    for (;;) {
      const check = JSON.parse(module.UTF8ToString(module._kelpo_editor_check(-1, asked.stage, sliceMs)));
      if (!check.partial) {
        self.postMessage({ serial: asked.serial, check, ms: performance.now() - began });
        break;
      }
      self.postMessage({ serial: asked.serial, progress: check.stages });
      await turn();
      if (newest) break;
    }
  }
  running = false;
}

// { serial, name, bytes, stage } -> { serial, progress: K } while it runs,
// then { serial, check, ms }
self.onmessage = ({ data }) => {
  newest = data;
  if (!running) run();
};

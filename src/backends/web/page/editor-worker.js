// The editor's checker and solver, off the page's thread: kelpo-stage's own
// code in the editor's module, run on each version of the file as it comes.
'use strict';

importScripts('kelpo-editor.js', 'editor-file.js');

const ready = KelpoEditor({ print: () => {}, printErr: () => {} });

// { serial, name, bytes, stage } -> { serial, check, solve }
self.onmessage = async ({ data }) => {
  const module = await ready;
  putStageFile(module, data.name, data.bytes);
  const check = JSON.parse(module.UTF8ToString(module._kelpo_editor_check(-1)));
  const solve = JSON.parse(module.UTF8ToString(module._kelpo_editor_solve(data.stage, -1)));
  self.postMessage({ serial: data.serial, check, solve });
};

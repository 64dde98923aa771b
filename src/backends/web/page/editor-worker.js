// The editor's checker and solver, off the page's thread: kelpo-stage's own
// code in the editor's module, run on each version of the file as it comes.
'use strict';

importScripts('kelpo-editor.js');

const ready = KelpoEditor({ print: () => {}, printErr: () => {} });

function put(module, name, bytes) {
  const data = module._malloc(bytes.length || 1);
  module.HEAPU8.set(bytes, data);
  const size = module.lengthBytesUTF8(name) + 1;
  const text = module._malloc(size);
  module.stringToUTF8(name, text, size);
  module._kelpo_editor_file(text, data, bytes.length);
  module._free(text);
  module._free(data);
}

// { serial, name, bytes, stage } -> { serial, check, solve }
self.onmessage = async ({ data }) => {
  const module = await ready;
  put(module, data.name, data.bytes);
  const check = JSON.parse(module.UTF8ToString(module._kelpo_editor_check(-1)));
  const solve = JSON.parse(module.UTF8ToString(module._kelpo_editor_solve(data.stage, -1)));
  self.postMessage({ serial: data.serial, check, solve });
};

// Hands a stage file to the editor's module (kelpo_editor_file copies it),
// for the page's drawing and the worker's checking alike.
'use strict';

function putStageFile(module, name, bytes) {
  const data = module._malloc(bytes.length || 1);
  module.HEAPU8.set(bytes, data);
  const size = module.lengthBytesUTF8(name) + 1;
  const text = module._malloc(size);
  module.stringToUTF8(name, text, size);
  module._kelpo_editor_file(text, data, bytes.length);
  module._free(text);
  module._free(data);
}

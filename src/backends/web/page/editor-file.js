// What the editor's page and its worker share: handing a stage file to the
// editor's module (kelpo_editor_file copies it), and a stage file made into
// a share link's text (link-file.js reads it back).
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

// A stage file's bytes deflated (raw), in base64url: a link's DATA.
async function linkData(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const packed = new Uint8Array(await new Response(stream).arrayBuffer());
  let text = '';
  for (let i = 0; i < packed.length; i += 0x8000) text += String.fromCharCode(...packed.subarray(i, i + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// What the editor's page and its worker share: handing a stage file to the
// editor's module (kelpo_editor_file copies it), and a share link's file
// read back from its text within a cap.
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

// Far above any real stage file (the shipped one is some 7 KB): a link that
// inflates past it is read no further.
const linkCapBytes = 4 * 1024 * 1024;

// A link's stage file: DATA deflated (raw), in base64url. Throws an Error
// whose message says what is wrong with the link, in `words` (the page's
// texts: tooBig, notBase64, damaged, empty).
async function linkFile(data, words) {
  let packed;
  try {
    packed = Uint8Array.from(atob(data.replace(/-/g, '+').replace(/_/g, '/')), c => c.charCodeAt(0));
  } catch {
    throw new Error(words.notBase64);
  }
  if (packed.length === 0) throw new Error(words.empty);
  const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > linkCapBytes) {
        reader.cancel().catch(() => {});
        throw new Error(words.tooBig);
      }
      parts.push(value);
    }
  } catch (error) {
    if (error.message === words.tooBig) throw error;
    throw new Error(words.damaged);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// A stage file's bytes deflated (raw), in base64url: a link's DATA.
async function linkData(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const packed = new Uint8Array(await new Response(stream).arrayBuffer());
  let text = '';
  for (let i = 0; i < packed.length; i += 0x8000) text += String.fromCharCode(...packed.subarray(i, i + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

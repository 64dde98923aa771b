// A share link's stage file read back from its text, within a cap: the
// game's page and the editor read links alike.
'use strict';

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

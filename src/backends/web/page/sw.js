// The service worker: keeps the whole site in a cache, so that the page
// reloads and plays with no network. The game's files go in as it installs;
// the stage editor's, which a player may never open, once the editor is
// first asked for. The build writes both lists and a version that changes
// with any file.
'use strict';

const version = 'VERSION';
const gameFiles = GAME_FILES;
const editorFiles = EDITOR_FILES;
const cacheName = `kelpo-${version}`;

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await cache.addAll(gameFiles);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('kelpo-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

const editorPage = new URL(editorFiles.find(name => name.endsWith('.html')) ?? 'editor.html', self.location).href;

// The cache first: a slow network costs nothing once the site is kept. The
// address's query (?script=) names the same page.
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (kept) return kept;
    // The editor opened: its files go into the cache beside the game's.
    if (url.origin + url.pathname === editorPage) event.waitUntil(cache.addAll(editorFiles).catch(() => {}));
    return fetch(request);
  })());
});

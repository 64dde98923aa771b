// The service worker: keeps the whole site in a cache, so that the page
// reloads and plays with no network. The build writes the site's list of
// files and a version that changes with any of them.
'use strict';

const version = 'VERSION';
const files = FILES;
const cacheName = `kelpo-${version}`;

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await cache.addAll(files);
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

// The cache first: a slow network costs nothing once the site is kept. The
// address's query (?script=) names the same page.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    return kept ?? fetch(request);
  })());
});

// The page's service worker: what lets the demo start without a network once it has been
// visited. The build writes it into the page folder as service-worker.js (tools/page_worker.mjs),
// with two constants put ahead of this text:
//
//   BUILD_CACHE  the name of this build's cache, made from a hash of every file of the page,
//                so that any change to any of them makes a new name;
//   PAGE_FILES   every file the page needs, by its address relative to the page's folder.
//
// On install it fetches every file into the build's cache. While the network answers, the
// page gets the network's answer, so a new build is seen at once; when the network fails,
// the page gets the cache's copy. A new build's worker takes over as soon as it has its
// files, and drops the caches of the builds before it. The page's folder is the worker's
// scope, and the caches are named after it too, so that pages in other folders of the same
// site keep theirs.
/* global BUILD_CACHE, PAGE_FILES */

const SCOPE = self.registration.scope;
// The name under which this build's files are kept, and the start of every name of this
// page's caches, whatever its build.
const CACHE_PREFIX = `kestravo ${SCOPE} `;
const CACHE_NAME = CACHE_PREFIX + BUILD_CACHE;

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE_NAME);
      // The page is asked for at its folder's address as well as by its file name. A file
      // that fails fails the install, and the worker before it, if any, stays in charge.
      await cache.addAll(['./', ...PAGE_FILES].map((file) => new Request(file, { cache: 'no-cache' })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const names = await caches.keys();
      await Promise.all(
        names
          .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE_NAME)
          .map((name) => caches.delete(name)),
      );
      // The tab that registered the worker is served by it from now on, without a reload.
      await self.clients.claim();
    })(),
  );
});

// The network's answer when there is one; this build's copy when the network fails.
async function networkFirst(request) {
  try {
    return await fetch(request);
  } catch (error) {
    const cache = await caches.open(CACHE_NAME);
    // A page's address may carry a query of its own; the file is the same.
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (kept) {
      return kept;
    }
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  // Only the page's own files are kept; anything else goes by as if there were no worker.
  if (request.method !== 'GET' || !request.url.startsWith(SCOPE)) {
    return;
  }
  event.respondWith(networkFirst(request));
});

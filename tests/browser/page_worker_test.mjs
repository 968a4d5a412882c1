// The page's service worker as the build writes it (tools/page_worker.mjs), without a browser:
// the cache's name follows the folder's content and nothing else, the file list holds every
// file, and the worker, run in a sandbox with the browser's parts it uses stood in for, keeps
// exactly those files, answers from the network first and from its cache when the network
// fails, and drops older builds' caches of its own folder only.
//
//   node --test page_worker_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, beforeEach, describe, test } from 'node:test';
import vm from 'node:vm';
import { WORKER_FILE, writeServiceWorker } from '../../tools/page_worker.mjs';

const SCOPE = 'http://127.0.0.1:8000/demo/'; // the page folder's address in the sandbox

const folders = [];
after(() => folders.forEach((folder) => fs.rmSync(folder, { recursive: true, force: true })));

// A small page folder: a page, a script, a picture in a sub-folder and a name to escape.
function makePage() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-worker-test-'));
  folders.push(folder);
  fs.mkdirSync(path.join(folder, 'images', 'frame'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'index.html'), '<!doctype html><title>page</title>');
  fs.writeFileSync(path.join(folder, 'index.js'), 'var x = 1;');
  fs.writeFileSync(path.join(folder, 'images', 'frame', '1-cleared.png'), 'png');
  fs.writeFileSync(path.join(folder, 'a b#c.md'), '# odd name');
  return folder;
}

describe('the cache\'s name', () => {
  test('is the same for the same files, and new for any change to a name or a content', () => {
    const folder = makePage();
    const { cacheName } = writeServiceWorker(folder);
    assert.match(cacheName, /^kestravo-[0-9a-f]{16}$/);
    // Written again, over the worker it wrote, for an unchanged folder.
    assert.equal(writeServiceWorker(folder).cacheName, cacheName);
    const changes = [
      ['a content', (dir) => fs.writeFileSync(path.join(dir, 'index.js'), 'var x = 2;')],
      ['a name', (dir) => fs.renameSync(path.join(dir, 'index.js'), path.join(dir, 'main.js'))],
      ['a file added', (dir) => fs.writeFileSync(path.join(dir, 'images', 'new.png'), '')],
      ['a file removed', (dir) => fs.rmSync(path.join(dir, 'images', 'frame', '1-cleared.png'))],
      // The same bytes split differently between a name and its content.
      ['a byte moved from content to name', (dir) => {
        fs.rmSync(path.join(dir, 'index.js'));
        fs.writeFileSync(path.join(dir, 'index.js;'), 'var x = 1');
      }],
    ];
    const names = new Set([cacheName]);
    for (const [change, make] of changes) {
      const copy = makePage();
      make(copy);
      const changed = writeServiceWorker(copy).cacheName;
      assert.ok(!names.has(changed), `${change} kept a name already seen`);
      names.add(changed);
    }
  });

  test('lists every file but the worker, sorted, by its address', () => {
    const folder = makePage();
    const { files } = writeServiceWorker(folder);
    assert.deepEqual(files, ['a b#c.md', 'images/frame/1-cleared.png', 'index.html', 'index.js']);
    assert.ok(fs.existsSync(path.join(folder, WORKER_FILE)));
  });
});

// The worker of `folder` run in a sandbox: a service worker's global scope, with the caches
// in a Map and the network as `network(url)`, which returns a Response or throws as fetch
// does when the server is gone. `caches` may hold caches left from before.
function runWorker(folder, network, caches = new Map()) {
  const handlers = {};
  const cacheStorage = {
    async open(name) {
      if (!caches.has(name)) {
        caches.set(name, new Map());
      }
      const cache = caches.get(name);
      return {
        async addAll(requests) {
          for (const request of requests) {
            const response = await network(request.url);
            if (!response.ok) {
              throw new TypeError(`${request.url}: ${response.status}`);
            }
            cache.set(request.url, response);
          }
        },
        async match(request, { ignoreSearch } = {}) {
          const url = new URL(request.url);
          if (ignoreSearch) {
            url.search = '';
          }
          return cache.get(url.href)?.clone();
        },
      };
    },
    keys: async () => [...caches.keys()],
    delete: async (name) => caches.delete(name),
  };
  const self = {
    registration: { scope: SCOPE },
    addEventListener: (type, handler) => (handlers[type] = handler),
    skipWaiting: async () => {},
    clients: { claim: async () => {} },
  };
  const sandbox = {
    self,
    caches: cacheStorage,
    fetch: async (request) => network(request.url),
    Request: class {
      constructor(url, init = {}) {
        this.url = new URL(url, SCOPE).href;
        this.method = init.method ?? 'GET';
        this.mode = init.mode ?? 'cors';
      }
    },
    URL,
  };
  vm.runInNewContext(fs.readFileSync(path.join(folder, WORKER_FILE), 'utf8'), sandbox);
  // An event's waitUntil or respondWith, awaited.
  const dispatch = async (type, fields = {}) => {
    let settled;
    const event = {
      ...fields,
      waitUntil: (promise) => (settled = promise),
      respondWith: (promise) => (settled = promise),
    };
    handlers[type](event);
    return { answered: settled !== undefined, result: await settled };
  };
  return { caches, dispatch, request: (url, init) => new sandbox.Request(url, init) };
}

describe('the worker', () => {
  let folder;
  let cacheName;
  let served; // the server's files: address -> text; null once the server is gone
  const network = async (url) => {
    if (served === null) {
      throw new TypeError('Failed to fetch');
    }
    const text = served.get(url);
    return new Response(text ?? 'missing', { status: text === undefined ? 404 : 200 });
  };
  beforeEach(() => {
    folder = makePage();
    cacheName = writeServiceWorker(folder).cacheName;
    served = new Map();
    for (const file of ['', 'index.html', 'index.js', 'images/frame/1-cleared.png', 'a%20b%23c.md']) {
      served.set(SCOPE + file, `${file || 'index.html'} of this build`);
    }
  });

  test('keeps every file of the page, the folder\'s own address with them', async () => {
    const worker = runWorker(folder, network);
    await worker.dispatch('install');
    const kept = worker.caches.get(`kestravo ${SCOPE} ${cacheName}`);
    assert.deepEqual([...kept.keys()].sort(), [...served.keys()].sort());
  });

  test('answers from the network while there is one, and from its cache once it fails', async () => {
    const worker = runWorker(folder, network);
    await worker.dispatch('install');
    await worker.dispatch('activate');
    served.set(`${SCOPE}index.js`, 'index.js of a newer build');
    const answer = async (url, init) => {
      const { answered, result } = await worker.dispatch('fetch', { request: worker.request(url, init) });
      return answered ? result.text() : 'not answered';
    };
    assert.equal(await answer(`${SCOPE}index.js`), 'index.js of a newer build');
    served = null;
    assert.equal(await answer(`${SCOPE}index.js`), 'index.js of this build');
    assert.equal(await answer(`${SCOPE}?view=sun`, { mode: 'navigate' }), 'index.html of this build');
    await assert.rejects(answer(`${SCOPE}missing.js`), /Failed to fetch/);
    // What is not the page's own, it leaves to the browser.
    assert.equal(await answer('http://127.0.0.1:8000/other/index.js'), 'not answered');
    assert.equal(await answer(`${SCOPE}index.js`, { method: 'POST' }), 'not answered');
  });

  test('drops the caches of its folder\'s older builds, and no other folder\'s', async () => {
    const left = new Map([
      [`kestravo ${SCOPE} kestravo-0000000000000000`, new Map()],
      ['kestravo http://127.0.0.1:8000/other/ kestravo-0000000000000000', new Map()],
      ['a cache of another page', new Map()],
    ]);
    const worker = runWorker(folder, network, left);
    await worker.dispatch('install');
    await worker.dispatch('activate');
    assert.deepEqual([...worker.caches.keys()].sort(), [
      'a cache of another page',
      'kestravo http://127.0.0.1:8000/other/ kestravo-0000000000000000',
      `kestravo ${SCOPE} ${cacheName}`,
    ].sort());
  });

  test('a file that cannot be fetched fails the install, leaving the build before in charge', async () => {
    served.delete(`${SCOPE}index.js`);
    const worker = runWorker(folder, network);
    await assert.rejects(worker.dispatch('install'), /index\.js: 404/);
  });
});

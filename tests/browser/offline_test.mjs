// The page as an app: installable, and working without its server once visited. Each case
// serves the page folder with a server of its own, which it can end and start again at the
// same address: after one visit the server is ended, and the demo must still start, and come
// back from a lost context, from what the service worker kept. A page rebuilt and served at
// the same address must replace the old one, cache and all. run.mjs runs these in every
// engine whose headless browser runs a service worker.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loseContext, restartedBy } from './context_test.mjs';
import { assertEarthAtCentre, withDemo } from './page_test.mjs';
import { grabCanvas } from '../../tools/browser/canvas.mjs';
import { startCountingFrames } from '../../tools/browser/frames.mjs';
import { startServer } from '../../tools/browser/launch.mjs';
import { CONTROLS_TEXT } from './expected_program.mjs';
import { WAIT_LIMIT_MS } from '../../tools/browser/waits.mjs';
import { writeServiceWorker } from '../../tools/page_worker.mjs';

const POLL_MS = 50; // between two looks at the caches, which no event announces

// Waits until the page's service worker has its files and serves the page.
async function waitForWorker(page) {
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

// The names of the origin's caches, once they are `expected`, or as they are when the wait
// gives up.
async function cachesOnceThey(page, expected) {
  const giveUp = Date.now() + WAIT_LIMIT_MS;
  for (;;) {
    const names = await page.evaluate(() => caches.keys());
    if (JSON.stringify(names) === JSON.stringify(expected) || Date.now() > giveUp) {
      return names;
    }
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

// The demo as a visitor sees it start: its title and the program's controls text, with the
// Earth at the centre of the first frames.
async function assertDemoStarted(page, title) {
  await startCountingFrames(page);
  assert.equal(await page.title(), title);
  assert.equal(await page.$eval('#output', (pre) => pre.textContent), CONTROLS_TEXT);
  assertEarthAtCentre(await grabCanvas(page));
}

// Runs body(server) with pageDir served by a server of the case's own, ended after it.
async function withServer(pageDir, body, options) {
  const server = await startServer(pageDir, options);
  try {
    return await body(server);
  } finally {
    await server.stop();
  }
}

const TITLE = 'OpenGL Demo - Kestravo';

export const cases = [
  {
    name: 'once visited, a link to a view opens offline, the frame\'s controls set as it says',
    async run({ browser, pageDir }) {
      await withServer(pageDir, async (server) => {
        await withDemo({ browser, url: server.url }, async (page, problems) => {
          await waitForWorker(page);
          await server.stop();

          await page.evaluate(() => {
            location.hash = 'on=lighting-off,depth-test-off';
          });
          await page.reload({ waitUntil: 'load' });
          await assertDemoStarted(page, TITLE);
          const set = await page.evaluate(() => ({
            stage: document.querySelector('#frame-controls input[name="stage"]:checked').value,
            on: [...document.querySelectorAll('#frame-controls input[data-control]:checked')]
              .map((input) => input.dataset.control),
          }));
          assert.deepEqual(set, { stage: '6', on: ['lighting-off', 'depth-test-off'] });
          assert.deepEqual(problems, []);
        });
      });
    },
  },
  {
    name: 'once visited, the demo starts with its server gone, and comes back from a lost context',
    async run({ browser, pageDir }) {
      await withServer(pageDir, async (server) => {
        await withDemo({ browser, url: server.url }, async (page, problems) => {
          await waitForWorker(page);
          await server.stop();

          await page.reload({ waitUntil: 'load' });
          await assertDemoStarted(page, TITLE);
          const shown = await loseContext(page);
          assert.equal(shown.framesDrawn, 0, 'frames were drawn with the context lost');
          await restartedBy(page, () => page.evaluate(() => window.loseContext.restoreContext()));
          assertEarthAtCentre(await grabCanvas(page));
          assert.deepEqual(problems, []);
        });
      });
    },
  },
  {
    name: 'a page rebuilt at the same address replaces the old one on the next visit, old cache dropped',
    async run({ browser, pageDir }) {
      const rebuilt = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-rebuilt-page-'));
      try {
        const port = await withServer(pageDir, async (server) => {
          await withDemo({ browser, url: server.url }, async (page) => {
            await waitForWorker(page);
            assert.equal((await page.evaluate(() => caches.keys())).length, 1);
          });
          return server.port;
        });

        // The same page, changed where a visitor sees it, with its worker made again as the
        // build makes it.
        fs.cpSync(pageDir, rebuilt, { recursive: true });
        const page = path.join(rebuilt, 'index.html');
        fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace(`<title>${TITLE}</title>`,
          `<title>${TITLE}, rebuilt</title>`));
        const { cacheName } = writeServiceWorker(rebuilt);

        await withServer(rebuilt, async (server) => {
          await withDemo({ browser, url: server.url }, async (tab, problems) => {
            assert.equal(await tab.title(), `${TITLE}, rebuilt`);
            // The new build's worker takes over, and the old build's cache goes.
            const wanted = [`kestravo ${server.url} ${cacheName}`];
            assert.deepEqual(await cachesOnceThey(tab, wanted), wanted);
            await tab.waitForFunction(() => navigator.serviceWorker.controller?.state === 'activated');
            await server.stop();
            await tab.reload({ waitUntil: 'load' });
            await assertDemoStarted(tab, `${TITLE}, rebuilt`);
            assert.deepEqual(problems, []);
          });
        }, { port });
      } finally {
        fs.rmSync(rebuilt, { recursive: true, force: true });
      }
    },
  },
];

// Chromium's own judgement of the page as an app: what its install prompt and its manifest
// reader find wrong. The protocol that asks for it is Chromium's alone.
export const chromiumCases = [
  {
    name: 'the page is installable: no installability error and no manifest error',
    async run({ browser, pageDir }) {
      // Nothing installs from an incognito window, as each case's fresh profile is: this case
      // takes the browser's own profile, which no case uses, at an address of its own, where
      // no case has been.
      await withServer(pageDir, async ({ url }) => withDemo({ browser: browser.browser().defaultBrowserContext(), url }, async (page, problems) => {
        await waitForWorker(page);
        const session = await page.createCDPSession();
        const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const manifest = await session.send('Page.getAppManifest');
        assert.equal(manifest.url, new URL('manifest.webmanifest', url).href);
        assert.deepEqual(manifest.errors, []);
        assert.equal(JSON.parse(manifest.data).name, 'Kestravo');
        assert.deepEqual(problems, []);
      }));
    },
  },
];

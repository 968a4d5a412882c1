// What it takes to load the web page: the bytes it transfers, file by file, as they are and as
// the page's web server sent them (tools/browser/server.mjs: brotli or gzip, as the browser
// accepts, where that gains), and the time from the navigation's start to the end of the
// program's first frame, with the steps on the way, against the
// baseline page (the same GLUT window only cleared and swapped) loaded in the same run. Then
// the page's second visit, answered by its service worker from its cache with the server gone,
// against its first visit.
//
// Each load is a first visit: a fresh tab in a fresh profile, with the browser's cache off,
// from a server on this machine: the times are what the browser and the machine take, with no
// network's delay in them. A second visit is a fresh tab in the first visit's profile, where
// the worker has kept the page.
//
//   node bench/web_page_load.mjs PAGE_DIR BASELINE_DIR [--loads N]
//
// It measures; it does not judge. bench/web.sh builds both pages and runs it.
import { parseArgs } from 'node:util';
import { openDemo } from '../tools/browser/frames.mjs';
import { launchBrowser, startServer } from '../tools/browser/launch.mjs';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { loads: { type: 'string', default: '15' } },
});
const [pageDir, baselineDir] = positionals;
const LOADS = Number(values.loads); // loads of each page, taking turns
const KB = 1000; // bytes

if (!pageDir || !baselineDir) {
  console.error('usage: node bench/web_page_load.mjs PAGE_DIR BASELINE_DIR [--loads N]');
  process.exit(2);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// For openDemo's beforeLoad: the browser's cache off, and in window.loadSteps the page's
// clock (milliseconds from the navigation's start) when the program's runtime is ready (its
// WebAssembly, which holds the images, compiled and started), when its window's WebGL context
// has been created, when main has returned (the scene set up, the textures loaded) and when
// the first frame is done. The page's script defines the global Module that the program's
// script then reads; the hooks go on it as it is defined.
async function timeLoadSteps(page) {
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(() => {
    window.loadSteps = {};
    const note = (step) => {
      window.loadSteps[step] ??= performance.now();
    };
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...callArgs) {
      const context = getContext.apply(this, callArgs);
      if (this.id === 'canvas') {
        note('WebGL context created');
      }
      return context;
    };
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set(value) {
        if (value === module) {
          return;
        }
        module = value;
        const runtimeReady = value.onRuntimeInitialized;
        value.onRuntimeInitialized = () => {
          note('runtime ready');
          runtimeReady?.();
        };
        value.postRun = [() => note('main returned')];
        value.postMainLoop = () => note('first frame');
      },
    });
  });
}

// Loads the page once in a new tab of `profile`; resolves to its steps, each file's arrival on
// the page's clock, and the files with their sizes once the first frame is drawn. `afterLoad`,
// if given, runs on the tab before it is closed.
async function loadOnce(profile, url, afterLoad) {
  const responses = [];
  const { page } = await openDemo(profile, url, {
    beforeLoad: async (tab) => {
      tab.on('response', (response) => {
        if (response.ok()) { // not a browser's own request for a favicon, say
          responses.push(response);
        }
      });
      await timeLoadSteps(tab);
    },
  });
  await page.waitForFunction(() => window.loadSteps['first frame'] !== undefined);
  // The files' bodies are read only now: read as they came, each would have crossed from the
  // browser to this script while the page started, and slowed its start by its size. A
  // response that ends after the tab has closed (the service worker's script, which the page
  // asks for once its program is in) can no longer be read, and is left out.
  const files = responses.map((response) => response.buffer().then((body) => ({
    name: new URL(response.url()).pathname.slice(1) || 'index.html',
    raw: body.length,
    sent: Number(response.headers()['content-length'] ?? body.length),
  }), () => null));
  const { steps, arrivals } = await page.evaluate(() => ({
    steps: window.loadSteps,
    arrivals: Object.fromEntries([
      ['index.html', performance.getEntriesByType('navigation')[0].responseEnd],
      ...performance.getEntriesByType('resource').map((entry) => [new URL(entry.name).pathname.slice(1), entry.responseEnd]),
    ]),
  }));
  const sized = (await Promise.all(files)).filter((file) => file !== null);
  await afterLoad?.(page);
  await page.close();
  return { steps, arrivals, files: sized };
}

// Runs body(profile) in a fresh profile of the browser, closed after it.
async function inFreshProfile(browser, body) {
  const profile = await browser.createBrowserContext();
  try {
    return await body(profile);
  } finally {
    await profile.close();
  }
}

// Waits until the page's service worker has kept the page and serves it.
async function workerInCharge(page) {
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

// The median of the loads (their smallest-largest) of `read`, in ms; empty without any.
function cell(loads, read) {
  const times = loads.map(read).filter((time) => time !== undefined);
  return times.length === 0 ? '' :
    `${median(times).toFixed(0)} (${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)})`;
}

const ARRIVALS = ['index.html', 'page.js', 'index.js', 'index.wasm'];
const STEPS = ['runtime ready', 'WebGL context created', 'main returned', 'first frame'];

// The steps' table, one column for each of `columns`, { name, loads }.
function printSteps(columns) {
  console.log(`| step | ${columns.map((column) => column.name).join(' | ')} |`);
  console.log(`|---|${columns.map(() => '---|').join('')}`);
  for (const name of ARRIVALS) {
    console.log(`| ${name} received | ${columns.map((column) => cell(column.loads, (run) => run.arrivals[name])).join(' | ')} |`);
  }
  for (const step of STEPS) {
    console.log(`| ${step} | ${columns.map((column) => cell(column.loads, (run) => run.steps[step])).join(' | ')} |`);
  }
}

const { browser, close } = await launchBrowser();
const servers = [];
try {
  const pages = [
    { name: 'baseline', server: await startServer(baselineDir), loads: [] },
    { name: 'page', server: await startServer(pageDir), loads: [] },
  ];
  servers.push(...pages.map((page) => page.server));
  for (let load = 0; load < LOADS; ++load) {
    for (const page of load % 2 === 0 ? pages : [...pages].reverse()) {
      page.loads.push(await inFreshProfile(browser, (profile) => loadOnce(profile, page.server.url)));
    }
  }

  // The visit after the first, its server gone: the service worker answers it from its cache.
  // Each pair of visits has a profile and a server of its own.
  const visits = [{ name: 'first visit', loads: [] }, { name: 'second visit, from the worker\'s cache', loads: [] }];
  for (let load = 0; load < LOADS; ++load) {
    const server = await startServer(pageDir);
    servers.push(server);
    await inFreshProfile(browser, async (profile) => {
      visits[0].loads.push(await loadOnce(profile, server.url, workerInCharge));
      await server.stop();
      visits[1].loads.push(await loadOnce(profile, server.url));
    });
  }

  console.log(`Loading: ${LOADS} loads of each page, in turns, each in a fresh tab with the cache off\n`);
  console.log('Bytes transferred, by file, as they are and as the server sent them\n');
  console.log('| file | baseline, raw | baseline, sent | page, raw | page, sent |');
  console.log('|---|---|---|---|---|');
  const filesOf = (page) => new Map(page.loads[0].files.map((file) => [file.name, file]));
  const [baselineFiles, pageFiles] = pages.map(filesOf);
  const kb = (bytes) => (bytes === undefined ? '' : `${(bytes / KB).toFixed(1)} KB`);
  const names = [...new Set([...baselineFiles.keys(), ...pageFiles.keys()])].sort();
  for (const name of names) {
    const [b, p] = [baselineFiles.get(name), pageFiles.get(name)];
    console.log(`| ${name} | ${kb(b?.raw)} | ${kb(b?.sent)} | ${kb(p?.raw)} | ${kb(p?.sent)} |`);
  }
  const sum = (files, key) => [...files.values()].reduce((total, file) => total + file[key], 0);
  console.log(`| all | ${kb(sum(baselineFiles, 'raw'))} | ${kb(sum(baselineFiles, 'sent'))} | ` +
    `${kb(sum(pageFiles, 'raw'))} | ${kb(sum(pageFiles, 'sent'))} |`);

  console.log('\nFrom the navigation\'s start, ms: the median of the loads (their smallest-largest)\n');
  printSteps(pages);
  const firstFrame = (loads) => median(loads.map((run) => run.steps['first frame']));
  const firstFrames = pages.map((page) => firstFrame(page.loads));
  console.log(`\npage / baseline, the medians' ratio of the time to the first frame: ${(firstFrames[1] / firstFrames[0]).toFixed(2)}`);

  console.log(`\nThe page's first and second visit, ${LOADS} of each, the second with the server gone; ms as above\n`);
  printSteps(visits);
  const [first, second] = visits.map((visit) => firstFrame(visit.loads));
  console.log(`\nsecond visit / first visit, the medians' ratio of the time to the first frame: ${(second / first).toFixed(2)}`);
} finally {
  await close();
  await Promise.all(servers.map((server) => server.stop()));
}

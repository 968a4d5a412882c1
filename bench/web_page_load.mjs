// What it takes to load the web page: the bytes it transfers, file by file, as they are and as
// a web server that compresses would send them (gzip), and the time from the navigation's
// start to the end of the program's first frame, with the steps on the way, against the
// baseline page (the same GLUT window only cleared and swapped) loaded in the same run.
//
// Each load is a fresh tab with the browser's cache off, from a server on this machine: the
// times are what the browser and the machine take, with no network's delay in them.
//
//   node bench/web_page_load.mjs PAGE_DIR BASELINE_DIR [--loads N]
//
// It measures; it does not judge. bench/web.sh builds both pages and runs it.
import { parseArgs } from 'node:util';
import zlib from 'node:zlib';
import { launchBrowser, openDemo, startServer } from '../tools/browser/support.mjs';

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
// WebAssembly compiled and its data file in memory), when its window's WebGL context has been
// created, when main has returned (the scene set up, the textures loaded) and when the first
// frame is done. The page's script defines the
// global Module that the program's script then reads; the hooks go on it as it is defined.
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

// Loads the page once; resolves to its steps, each file's arrival on the page's clock, and
// the files with their sizes once the first frame is drawn.
async function loadOnce(browser, url) {
  const files = [];
  const { page } = await openDemo(browser, url, {
    beforeLoad: async (tab) => {
      tab.on('response', (response) => {
        if (!response.ok()) {
          return; // the baseline page has no icon and no pictures of the frame tour
        }
        files.push(response.buffer().then((body) => ({
          name: new URL(response.url()).pathname.slice(1) || 'index.html',
          raw: body.length,
          gzip: zlib.gzipSync(body, { level: 9 }).length,
        })));
      });
      await timeLoadSteps(tab);
    },
  });
  await page.waitForFunction(() => window.loadSteps['first frame'] !== undefined);
  const { steps, arrivals } = await page.evaluate(() => ({
    steps: window.loadSteps,
    arrivals: Object.fromEntries([
      ['index.html', performance.getEntriesByType('navigation')[0].responseEnd],
      ...performance.getEntriesByType('resource').map((entry) => [new URL(entry.name).pathname.slice(1), entry.responseEnd]),
    ]),
  }));
  const sized = await Promise.all(files);
  await page.close();
  return { steps, arrivals, files: sized };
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
      page.loads.push(await loadOnce(browser, page.server.url));
    }
  }

  console.log(`Loading: ${LOADS} loads of each page, in turns, each in a fresh tab with the cache off\n`);
  console.log('Bytes transferred, by file, as served and gzipped (zlib, level 9)\n');
  console.log('| file | baseline, raw | baseline, gzip | page, raw | page, gzip |');
  console.log('|---|---|---|---|---|');
  const filesOf = (page) => new Map(page.loads[0].files.map((file) => [file.name, file]));
  const [baselineFiles, pageFiles] = pages.map(filesOf);
  const kb = (bytes) => (bytes === undefined ? '' : `${(bytes / KB).toFixed(1)} KB`);
  const names = [...new Set([...baselineFiles.keys(), ...pageFiles.keys()])].sort();
  for (const name of names) {
    const [b, p] = [baselineFiles.get(name), pageFiles.get(name)];
    console.log(`| ${name} | ${kb(b?.raw)} | ${kb(b?.gzip)} | ${kb(p?.raw)} | ${kb(p?.gzip)} |`);
  }
  const sum = (files, key) => [...files.values()].reduce((total, file) => total + file[key], 0);
  console.log(`| all | ${kb(sum(baselineFiles, 'raw'))} | ${kb(sum(baselineFiles, 'gzip'))} | ` +
    `${kb(sum(pageFiles, 'raw'))} | ${kb(sum(pageFiles, 'gzip'))} |`);

  console.log('\nFrom the navigation\'s start, ms: the median of the loads (their smallest-largest)\n');
  console.log('| step | baseline | page |');
  console.log('|---|---|---|');
  const cell = (page, read) => {
    const times = page.loads.map(read).filter((time) => time !== undefined);
    return times.length === 0 ? '' :
      `${median(times).toFixed(0)} (${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)})`;
  };
  const arrivals = ['index.html', 'index.js', 'index.wasm', 'index.data'];
  for (const name of arrivals) {
    console.log(`| ${name} received | ${pages.map((page) => cell(page, (run) => run.arrivals[name])).join(' | ')} |`);
  }
  for (const step of ['runtime ready', 'WebGL context created', 'main returned', 'first frame']) {
    console.log(`| ${step} | ${pages.map((page) => cell(page, (run) => run.steps[step])).join(' | ')} |`);
  }
  const firstFrames = pages.map((page) => median(page.loads.map((run) => run.steps['first frame'])));
  console.log(`\npage / baseline, the medians' ratio of the time to the first frame: ${(firstFrames[1] / firstFrames[0]).toFixed(2)}`);
} finally {
  await close();
  await Promise.all(servers.map((server) => server.stop()));
}

// Runs the browser tests against a built page folder and ends with the line "N passed, N
// failed" (", N skipped" added when a case was skipped, each named above it with its reason):
// page_test.mjs (the desktop), tour_test.mjs (the frame's controls), the no-WebGL case,
// pause_test.mjs (the pause), access_test.mjs (the keyboard alone, axe-core, layout shifts and
// the console; Chromium alone measures layout shifts, and the others check that nothing
// moved), density_test.mjs (screens of other densities, where the engine can emulate one),
// context_test.mjs (the WebGL context lost and given back) and offline_test.mjs (the page with
// its server gone, once visited, and rebuilt) in Chromium, Firefox and WebKit; then
// phone_test.mjs and the frame's controls on a phone in Chromium alone (no other engine here
// can be made a phone or touched: WebDriver BiDi gives Firefox neither, WebKitWebDriver gives
// WebKit no touch), with Chromium's own judgement of the page as an app; and engines_test.mjs,
// which holds Firefox's and WebKit's canvases to Chromium's. Given also the same page built
// without the batcher, it runs batch_test.mjs as well, which compares the two.
//
//   node run.mjs [--group NAME]... [--engine NAME]... PAGE_DIR [UNBATCHED_PAGE_DIR]
//
// PAGE_DIR is the folder that scripts/web.sh --build prints; UNBATCHED_PAGE_DIR is
// unbatched-page/ beside it, built by the target kestravo-web-unbatched. --group runs only the
// named groups of cases (desktop, tour, pause, access, phone, density, context, offline,
// engines, batch), --engine only the named engines (chromium, firefox, webkit).
//
// Every case runs in a fresh profile of its browser and a tab of its own, under a deadline of
// its own. A case that passes its
// deadline fails with its name and the requests its browser never answered; that browser is
// ended, every process of it by its id, and a fresh one runs the cases after it. After any
// other failure the browser is replaced too, so that no case inherits what went wrong in one
// before it. So a run always ends, and always says how it went. A case that finds its engine
// unable to do what it tests (SkippedCase) is counted as skipped, with the reason. A browser
// that dies as it starts, before it has answered, is started once more, its death named above
// the case (launch.mjs); a second death in a row fails the case.
import fs from 'node:fs';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { cases as accessCases } from './access_test.mjs';
import { cases as batchCases } from './batch_test.mjs';
import { cases as contextCases } from './context_test.mjs';
import { cases as densityCases } from './density_test.mjs';
import { cases as engineCases } from './engines_test.mjs';
import { chromiumCases as installCases, cases as offlineCases } from './offline_test.mjs';
import { cases as desktopCases } from './page_test.mjs';
import { cases as pauseCases } from './pause_test.mjs';
import { cases as phoneCases } from './phone_test.mjs';
import { phoneCases as tourPhoneCases, cases as tourCases } from './tour_test.mjs';
import { ENGINES, SkippedCase, launchBrowser, startServer } from '../../tools/browser/launch.mjs';
import { startNotingRequests, unansweredRequests } from '../../tools/browser/requests.mjs';

// How long one case may take, the browser's start included: several times what the longest
// case takes on two busy cores, and well under the 30 minutes that ctest gives the whole run.
export const CASE_DEADLINE_MS = 240000;
const CLOSE_LIMIT_MS = 30000; // for a browser to close when asked, before it is killed

// The groups of cases and the engines each runs in. A group's case may still open another
// engine's browser through its context's browserFor (engines_test.mjs does).
const GROUPS = [
  { name: 'desktop', cases: desktopCases, engines: ENGINES },
  { name: 'tour', cases: tourCases, engines: ENGINES },
  { name: 'tour', cases: tourPhoneCases, engines: ['chromium'] },
  { name: 'pause', cases: pauseCases, engines: ENGINES },
  { name: 'access', cases: accessCases, engines: ENGINES },
  { name: 'phone', cases: phoneCases, engines: ['chromium'] },
  { name: 'density', cases: densityCases, engines: ENGINES },
  { name: 'context', cases: contextCases, engines: ENGINES },
  { name: 'offline', cases: offlineCases, engines: ENGINES },
  { name: 'offline', cases: installCases, engines: ['chromium'] },
  { name: 'engines', cases: engineCases, engines: ['chromium'] },
  { name: 'batch', cases: batchCases, engines: ['chromium'], needsUnbatched: true },
];

// Rejects after `ms` milliseconds with an error that says what was still awaited.
function deadline(ms) {
  let timer;
  const passed = new Promise((resolve, reject) => {
    timer = setTimeout(() => {
      const waiting = unansweredRequests();
      const error = new Error(`passed its deadline of ${ms / 1000} s, waiting for ` +
        (waiting.length > 0 ? `the browser to answer: ${waiting.join('; ')}` : 'the case itself, not the browser'));
      error.stack = error.message; // where the timer fired tells nothing
      reject(error);
    }, ms);
  });
  return { passed, clear: () => clearTimeout(timer) };
}

// Resolves with what `promise` resolves to, or with `fallback` once `ms` milliseconds passed.
async function within(promise, ms, fallback) {
  const limit = deadline(ms);
  try {
    return await Promise.race([promise, limit.passed]);
  } catch {
    return fallback;
  } finally {
    limit.clear();
  }
}

// Runs the cases, each { name, run(context), engine, deadlineMs? }, one after another, and
// logs a line for each and the count at the end. The context of a case holds its engine's
// browser, browserFor(engine) for any other, and the `servers`' addresses (and folders).
// Each browser a case gets is a fresh profile of its browser (a browser context, as an
// incognito window is): nothing that a case before it left there, a service worker of an
// earlier build above all, can answer it. Resolves to { passed, failed, skipped }.
export async function runCases(cases, servers, { log = console.log } = {}) {
  const browsers = new Map(); // engine -> the launch of its browser, started on first use
  // A browser that died as it started is named above the line of the case that was starting it.
  const logDeath = (message) => log(`        ${message.replaceAll('\n', '\n        ')}`);
  const browserFor = async (engine) => {
    if (!browsers.has(engine)) {
      browsers.set(engine, launchBrowser(engine, { log: logDeath }));
    }
    return (await browsers.get(engine)).browser;
  };
  // Ends every browser of the run; killed at once when one of them is stuck, and then named
  // with what each of its processes was doing.
  const endBrowsers = async (stuck) => {
    const launches = [...browsers.values()];
    browsers.clear();
    for (const launch of launches) {
      const launched = await within(launch, CLOSE_LIMIT_MS, null);
      if (launched && (stuck || !(await within(launched.close().then(() => true), CLOSE_LIMIT_MS, false)))) {
        const processes = await launched.kill();
        log(`        ended ${launched.engine}, which did not answer; its processes were:\n` +
          processes.map((line) => `          ${line}`).join('\n'));
      }
    }
  };

  // The profiles opened for the case that runs, closed once it ends.
  const profiles = [];
  const freshProfileOf = async (engine) => {
    const profile = await (await browserFor(engine)).createBrowserContext();
    profiles.push(profile);
    return profile;
  };
  const closeProfiles = () => within(Promise.all(profiles.splice(0).map((profile) => profile.close())),
    CLOSE_LIMIT_MS, null);

  let passed = 0;
  let failed = 0;
  const skipped = []; // a line for each: the case and why
  for (const testCase of cases) {
    const label = `${testCase.engine.padEnd(8)} ${testCase.name}`;
    startNotingRequests();
    const limit = deadline(testCase.deadlineMs ?? CASE_DEADLINE_MS);
    const work = (async () => {
      const browser = await freshProfileOf(testCase.engine);
      await testCase.run({ ...servers, engine: testCase.engine, browser, browserFor: freshProfileOf });
    })();
    try {
      await Promise.race([work, limit.passed]);
      await closeProfiles();
      log(`ok      ${label}`);
      passed += 1;
    } catch (error) {
      if (error instanceof SkippedCase) {
        log(`skipped ${label}: ${error.message}`);
        skipped.push(`${label.replace(/ +/, ' ')}: ${error.message}`);
        await closeProfiles();
        continue;
      }
      log(`FAILED  ${label}\n${error.stack}`);
      failed += 1;
      // A stuck case still awaits its browser; once that is killed, what it awaited fails.
      // Its profiles go with the browser.
      work.catch(() => {});
      profiles.length = 0;
      await endBrowsers(unansweredRequests().length > 0);
    } finally {
      limit.clear();
    }
  }
  await endBrowsers(false);
  if (skipped.length > 0) {
    log(`skipped:\n${skipped.map((line) => `  ${line}`).join('\n')}`);
  }
  log(`${passed} passed, ${failed} failed${skipped.length > 0 ? `, ${skipped.length} skipped` : ''}`);
  return { passed, failed, skipped: skipped.length };
}

async function main() {
  const { values, positionals } = parseArgs({
    allowPositionals: true,
    options: { group: { type: 'string', multiple: true }, engine: { type: 'string', multiple: true } },
  });
  const [pageDir, unbatchedDir] = positionals;
  const isPage = (dir) => fs.existsSync(`${dir}/index.html`);
  const unknown = [...(values.group ?? [])].filter((name) => !GROUPS.some((group) => group.name === name))
    .concat((values.engine ?? []).filter((name) => !ENGINES.includes(name)));
  if (!pageDir || !isPage(pageDir) || (unbatchedDir && !isPage(unbatchedDir)) || unknown.length > 0) {
    console.error('usage: node run.mjs [--group desktop|tour|pause|access|phone|density|context|offline|engines|batch]... ' +
      '[--engine chromium|firefox|webkit]... PAGE_DIR [UNBATCHED_PAGE_DIR] (folders with index.html)');
    process.exit(2);
  }
  const cases = GROUPS.filter((group) => !values.group || values.group.includes(group.name))
    .filter((group) => unbatchedDir || !group.needsUnbatched)
    .flatMap((group) => group.engines
      .filter((engine) => !values.engine || values.engine.includes(engine))
      .flatMap((engine) => group.cases.map((testCase) => ({ ...testCase, engine }))));

  let server;
  let unbatchedServer;
  try {
    server = await startServer(pageDir);
    unbatchedServer = unbatchedDir ? await startServer(unbatchedDir) : undefined;
    const { failed } = await runCases(cases, { url: server.url, pageDir, unbatchedUrl: unbatchedServer?.url });
    process.exitCode = failed === 0 ? 0 : 1;
  } catch (error) {
    // Without the web server no case can run: every one counts as failed.
    console.log(`the tests could not start: ${error.stack}`);
    console.log(`0 passed, ${cases.length} failed`);
    process.exitCode = 1;
  } finally {
    await server?.stop();
    await unbatchedServer?.stop();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  await main();
}

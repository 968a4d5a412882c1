// Runs the browser tests of page_test.mjs (the desktop), phone_test.mjs, context_test.mjs and
// tour_test.mjs against a built page folder, in one headless Chromium, each case in a tab of
// its own, and ends with the line "N passed, N failed". Given also the same page built without
// the batcher, it runs batch_test.mjs as well, which compares the two.
//
//   node run.mjs PAGE_DIR [UNBATCHED_PAGE_DIR]
//
// PAGE_DIR is the folder that scripts/web.sh --build prints; UNBATCHED_PAGE_DIR is
// unbatched-page/ beside it, built by the target kestravo-web-unbatched.
import fs from 'node:fs';
import { cases as batchCases } from './batch_test.mjs';
import { cases as contextCases } from './context_test.mjs';
import { cases as desktopCases } from './page_test.mjs';
import { cases as phoneCases } from './phone_test.mjs';
import { cases as tourCases } from './tour_test.mjs';
import { launchBrowser, startServer } from '../../tools/browser/support.mjs';

const [pageDir, unbatchedDir] = process.argv.slice(2);
const isPage = (dir) => fs.existsSync(`${dir}/index.html`);
if (!pageDir || !isPage(pageDir) || (unbatchedDir && !isPage(unbatchedDir))) {
  console.error('usage: node run.mjs PAGE_DIR [UNBATCHED_PAGE_DIR] (folders with index.html)');
  process.exit(2);
}
const pageCases = [...desktopCases, ...phoneCases, ...contextCases, ...tourCases];
const cases = unbatchedDir ? [...pageCases, ...batchCases] : pageCases;

let passed = 0;
let failed = 0;
let server;
let unbatchedServer;
let browser;
try {
  server = await startServer(pageDir);
  unbatchedServer = unbatchedDir ? await startServer(unbatchedDir) : undefined;
  browser = await launchBrowser();
  for (const testCase of cases) {
    try {
      await testCase.run({ browser: browser.browser, url: server.url, unbatchedUrl: unbatchedServer?.url });
      console.log(`ok      ${testCase.name}`);
      passed += 1;
    } catch (error) {
      console.log(`FAILED  ${testCase.name}\n${error.stack}`);
      failed += 1;
    }
  }
} catch (error) {
  // Without the server or the browser no case can run: every one counts as failed.
  console.log(`the tests could not start: ${error.stack}`);
  failed = cases.length - passed;
} finally {
  await browser?.close();
  server?.stop();
  unbatchedServer?.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;

// Runs the browser tests of page_test.mjs and tour_test.mjs against a built page folder, in
// one headless Chromium, each case in a tab of its own, and ends with the line "N passed, N
// failed".
//
//   node run.mjs PAGE_DIR      (PAGE_DIR: the folder that scripts/web.sh --build prints)
import fs from 'node:fs';
import { cases as pageCases } from './page_test.mjs';
import { cases as tourCases } from './tour_test.mjs';
import { launchBrowser, startServer } from './support.mjs';

const pageDir = process.argv[2];
if (!pageDir || !fs.existsSync(`${pageDir}/index.html`)) {
  console.error('usage: node run.mjs PAGE_DIR (a folder with index.html, from scripts/web.sh --build)');
  process.exit(2);
}

const cases = [...pageCases, ...tourCases];
let passed = 0;
let failed = 0;
let server;
let browser;
try {
  server = await startServer(pageDir);
  browser = await launchBrowser();
  for (const testCase of cases) {
    try {
      await testCase.run({ browser: browser.browser, url: server.url });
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
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 ? 0 : 1;

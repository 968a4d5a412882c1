// The runner's deadline, shown on a page that never answers (blocking_page/), in each engine:
// the case that waits on it must fail at its deadline with its name and the request it waited
// for, every process of its browser must be gone, and a fresh browser must run the case after
// it, the run ending with its count as always.
//
//   node deadline_test.mjs [ENGINE]...     (default: chromium, firefox and webkit)
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { runCases } from './run.mjs';
import { ENGINES, startServer } from '../../tools/browser/launch.mjs';
import { isRunning, processTree } from '../../tools/browser/processes.mjs';

const BLOCKING_DEADLINE_MS = 20000; // of the case that blocks: short, the test waits it out

// The browser's main process of each case, and all of its processes as the blocking case began.
function casesIn(engine, seen) {
  const open = async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    return page;
  };
  return [
    {
      name: 'the blocking page opens',
      engine,
      async run(context) {
        const page = await open(context);
        assert.equal(await page.title(), 'A page that blocks');
        await page.close();
      },
    },
    {
      name: 'a page that never answers',
      engine,
      deadlineMs: BLOCKING_DEADLINE_MS,
      async run(context) {
        const page = await open(context);
        seen.stuck = processTree(context.browser.browser().process().pid);
        await page.evaluate(() => window.block());
      },
    },
    {
      name: 'the case after it',
      engine,
      async run(context) {
        seen.fresh = context.browser.browser().process().pid;
        const page = await open(context);
        assert.equal(await page.evaluate(() => 6 * 7), 42);
        await page.close();
      },
    },
  ];
}

const engines = process.argv.length > 2 ? process.argv.slice(2) : ENGINES;
const server = await startServer(fileURLToPath(new URL('blocking_page', import.meta.url)));
let failures = 0;
try {
  for (const engine of engines) {
    const seen = {};
    const lines = [];
    const counts = await runCases(casesIn(engine, seen), { url: server.url }, {
      log: (line) => {
        console.log(line);
        lines.push(line);
      },
    });
    try {
      const output = lines.join('\n');
      assert.deepEqual(counts, { passed: 2, failed: 1, skipped: 0 });
      assert.equal(lines.at(-1), '2 passed, 1 failed');
      assert.match(output, new RegExp(`FAILED  ${engine} +a page that never answers\\n` +
        `passed its deadline of ${BLOCKING_DEADLINE_MS / 1000} s, ` +
        'waiting for the browser to answer: [^\\n]*window\\.block\\(\\)'));
      assert.ok(seen.stuck.length >= 2, `the stuck browser had processes ${seen.stuck}`);
      assert.deepEqual(seen.stuck.filter(isRunning), [], 'processes of the stuck browser are left');
      assert.ok(!seen.stuck.includes(seen.fresh), 'the case after it ran in the stuck browser');
      console.log(`${engine}: the deadline ended the stuck browser's ${seen.stuck.length} processes`);
    } catch (error) {
      console.log(`${engine}: ${error.stack}`);
      failures += 1;
    }
  }
} finally {
  await server.stop();
}
process.exitCode = failures === 0 ? 0 : 1;

// A browser's second start, shown with a stand-in that crashes as it starts (dying_browser.sh)
// in each engine: a browser that dies before it has answered is started once more, its death
// named in the run's output, and the case runs in the second; a second death in a row fails
// the case with its death named, and no third browser is started; and a browser that dies in
// the middle of its case, once it has answered, is not started again: its case fails.
//
//   node launch_test.mjs [ENGINE]...     (default: chromium, firefox and webkit)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runCases } from './run.mjs';
import { BROWSERS, ENGINES, startServer } from '../../tools/browser/launch.mjs';
import { processTree } from '../../tools/browser/processes.mjs';

const STAND_IN = fileURLToPath(new URL('dying_browser.sh', import.meta.url));

// A page of the tests' own, opened in a tab of the case's browser, and asked a sum.
async function askBrowser(page) {
  assert.equal(await page.evaluate(() => 6 * 7), 42);
}
async function openPage({ browser, url }) {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await askBrowser(page);
  return page;
}
// A case that its browser answers.
const ANSWERED = {
  name: 'the browser answers',
  async run(context) {
    await (await openPage(context)).close();
  },
};
// A case whose browser dies under it once it has answered: every process of it killed. It
// notes in `answered` that the browser had answered it.
const DIES_IN_CASE = {
  name: 'the browser dies in its case',
  async run(context) {
    const page = await openPage(context);
    context.answered.push(context.engine);
    for (const pid of processTree(context.browser.browser().process().pid)) {
      process.kill(pid, 'SIGKILL');
    }
    await askBrowser(page);
  },
};

// What the run says of a death, given the stand-in's last words (null: it said none): the
// death that is given a second start, and the one that fails the case.
const restarted = (engine, lastWords) => new RegExp(`^ {8}${engine} died as it started \\(.+\\), ` +
  'and is started once more' +
  (lastWords === null ? ', without a word$' : `; its last words:\\n(?: {10}.*\\n)* {10}${lastWords}$`), 'm');
const failedAgain = (engine, lastWords) => new RegExp(`^FAILED  ${engine} +${ANSWERED.name}\\n` +
  `${engine} died as it started, a second time in a row \\(.+\\); its last words:\\n(?:  .*\\n)*  ${lastWords}$`, 'm');

// Each scenario: the stand-in's deaths and how it dies, the case, and what the run must say.
// A browser that tells where it listens and is gone from there is Chromium's and Firefox's
// alone: WebKit's driver tells nothing, it is asked until it is ready.
const SCENARIOS = [
  {
    name: 'dies at once, the first time',
    deaths: 1,
    testCase: ANSWERED,
    counts: { passed: 1, failed: 0, skipped: 0 },
    starts: 2,
    says: (engine) => [restarted(engine, 'dying browser: crashing as told, 0 more to come')],
  },
  {
    name: 'dies once it has told where it listens, the first time',
    deaths: 1,
    way: 'after-announcing',
    engines: ['chromium', 'firefox'],
    testCase: ANSWERED,
    counts: { passed: 1, failed: 0, skipped: 0 },
    starts: 2,
    says: (engine) => [/gone from the address it told/, restarted(engine, null)],
  },
  {
    name: 'dies at once, twice',
    deaths: 2,
    testCase: ANSWERED,
    counts: { passed: 0, failed: 1, skipped: 0 },
    starts: 2,
    says: (engine) => [
      restarted(engine, 'dying browser: crashing as told, 1 more to come'),
      failedAgain(engine, 'dying browser: crashing as told, 0 more to come'),
    ],
  },
  {
    name: 'dies in its case, once it has answered',
    deaths: 0,
    testCase: DIES_IN_CASE,
    counts: { passed: 0, failed: 1, skipped: 0 },
    starts: 1,
    says: (engine) => [new RegExp(`^FAILED  ${engine} +${DIES_IN_CASE.name}$`, 'm')],
    never: /died as it started/,
    answered: true,
  },
];

const engines = process.argv.length > 2 ? process.argv.slice(2) : ENGINES;
const server = await startServer(fileURLToPath(new URL('blocking_page', import.meta.url)));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-launch-test-'));
const deathsFile = path.join(scratch, 'deaths');
const startsFile = path.join(scratch, 'starts');
Object.assign(process.env, { DYING_BROWSER_DEATHS: deathsFile, DYING_BROWSER_STARTS: startsFile });
let failures = 0;
try {
  for (const engine of engines) {
    const { executable, variable } = BROWSERS[engine];
    process.env[variable] = STAND_IN;
    process.env.DYING_BROWSER_REAL = executable;
    for (const scenario of SCENARIOS.filter((each) => (each.engines ?? ENGINES).includes(engine))) {
      const title = `${engine}, a browser that ${scenario.name}`;
      console.log(`--- ${title}`);
      fs.writeFileSync(deathsFile, `${scenario.deaths}\n`);
      fs.writeFileSync(startsFile, '');
      process.env.DYING_BROWSER_WAY = scenario.way ?? 'at-once';
      const lines = [];
      const answered = [];
      const counts = await runCases([{ ...scenario.testCase, engine }], { url: server.url, answered }, {
        log: (line) => {
          console.log(line);
          lines.push(line);
        },
      });
      try {
        const output = lines.join('\n');
        assert.deepEqual(counts, scenario.counts);
        for (const expected of scenario.says(engine)) {
          assert.match(output, expected);
        }
        if (scenario.never) {
          assert.doesNotMatch(output, scenario.never);
        }
        if (scenario.answered) {
          assert.deepEqual(answered, [engine], 'the browser answered before it died');
        }
        const starts = fs.readFileSync(startsFile, 'utf8').split('\n').filter(Boolean).length;
        assert.equal(starts, scenario.starts, 'times the browser was started');
        assert.equal(fs.readFileSync(deathsFile, 'utf8').trim(), '0', 'deaths the stand-in had left');
        console.log(`${title}: as it should`);
      } catch (error) {
        console.log(`${title}: ${error.stack}`);
        failures += 1;
      }
    }
    delete process.env[variable];
  }
} finally {
  await server.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
}
process.exitCode = failures === 0 ? 0 : 1;

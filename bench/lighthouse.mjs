// Lighthouse's judgement of the web page, as web developers run it: its accessibility, best
// practices and SEO categories, on a phone (Lighthouse's mobile run) and on a desktop, in
// Debian's headless Chromium drawing through ANGLE as in the tests, with the page served by the
// tests' own web server under its strict content policy. Prints each category's score and
// every audit that did not pass.
//
//   node bench/lighthouse.mjs PAGE_DIR
//
// PAGE_DIR is the folder that scripts/web.sh --build prints. Lighthouse 12.2.3, the last
// version that runs on Debian's Node 20, comes through npx; LIGHTHOUSE names another command
// to run it by (a lighthouse installed already, say). It measures; nothing in it passes or
// fails.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserEnvironment } from '../tools/browser/environment.mjs';
import { BROWSERS, CHROMIUM_ARGUMENTS, startServer } from '../tools/browser/launch.mjs';

const LIGHTHOUSE = process.env.LIGHTHOUSE ?? 'npx --yes lighthouse@12.2.3';
const CATEGORIES = ['accessibility', 'best-practices', 'seo'];
const LOAD_LIMIT_MS = 180000; // for the page to load on a busy machine without a GPU
const RUNS = [
  { name: 'mobile', options: [] },
  { name: 'desktop', options: ['--preset=desktop'] },
];
// The audits of the categories that did not pass: those with a score under 1, less those
// that only inform.
function failedAudits(report) {
  const failed = [];
  for (const category of CATEGORIES) {
    for (const { id } of report.categories[category].auditRefs) {
      const audit = report.audits[id];
      if (audit.score !== null && audit.score < 1 && audit.scoreDisplayMode !== 'informative') {
        failed.push(`${category}: ${id} (${audit.title})`);
      }
    }
  }
  return [...new Set(failed)];
}

const pageDir = process.argv[2];
if (!pageDir || !fs.existsSync(path.join(pageDir, 'index.html'))) {
  console.error('usage: node bench/lighthouse.mjs PAGE_DIR (the folder with index.html)');
  process.exit(2);
}
const server = await startServer(pageDir);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-lighthouse-'));
try {
  for (const run of RUNS) {
    const reportFile = path.join(work, `${run.name}.json`);
    const [command, ...lighthouseArguments] = LIGHTHOUSE.split(' ');
    // Started asynchronously: the page's server runs in this process, and must go on answering
    // while Lighthouse loads the page.
    const lighthouse = spawn(command, [
      ...lighthouseArguments,
      server.url,
      ...run.options,
      `--only-categories=${CATEGORIES.join(',')}`,
      // No slowed network or processor: these categories judge what the page does, not how
      // fast, and Chromium draws in software here, slowly enough already.
      '--throttling-method=provided',
      `--max-wait-for-load=${LOAD_LIMIT_MS}`,
      `--chrome-path=${BROWSERS.chromium.executable}`,
      `--chrome-flags=${['--headless=new', ...CHROMIUM_ARGUMENTS].join(' ')}`,
      '--quiet',
      '--output=json',
      `--output-path=${reportFile}`,
    ], { env: browserEnvironment(fs.mkdtempSync(path.join(work, 'home-'))), stdio: 'inherit' });
    const [status, signal] = await once(lighthouse, 'exit');
    if (status !== 0) {
      throw new Error(`${LIGHTHOUSE} ended with ${status ?? signal}`);
    }
    const report = JSON.parse(fs.readFileSync(reportFile, 'utf8'));
    const scores = CATEGORIES.map((category) => `${category} ${Math.round(report.categories[category].score * 100)}`);
    console.log(`- ${run.name} (Lighthouse ${report.lighthouseVersion}): ${scores.join(', ')}`);
    const failed = failedAudits(report);
    console.log(`  audits not passed: ${failed.length === 0 ? 'none' : failed.join('; ')}`);
  }
} finally {
  await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
}

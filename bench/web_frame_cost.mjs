// The JavaScript cost of a frame of the web page: how long the browser's main thread spends
// in one call of the program's display callback (the program's WebAssembly, the GL emulation
// and the WebGL calls it makes, up to handing them to the GPU process), for the page as it is
// built (its frames drawn in batches), the same page built without the batcher, and the
// baseline page, which only clears and swaps through the same emulation. It also counts the
// WebGL calls and draws of one frame of both pages, which is what the emulation turns the
// program's calls into.
//
// A page's clock (performance.now) ticks in steps of 0.1 ms with a random jitter, so that one
// frame's time is rounded to a step, but up or down at random: the mean of many frames is
// exact, while a median or a percentile below a few steps is not. The ratio to the baseline
// is therefore taken between means.
//
//   node bench/web_frame_cost.mjs PAGE_DIR UNBATCHED_DIR BASELINE_DIR [--rounds N] [--frames N]
//
// It measures; it does not judge. bench/web.sh builds both pages and runs it.
import fs from 'node:fs';
import { parseArgs } from 'node:util';
import { openDemo, startCountingFrames, waitForFrames } from '../tools/browser/frames.mjs';
import { launchBrowser, startServer } from '../tools/browser/launch.mjs';
import { countWebGLCalls, webGLCallsPerFrame } from '../tools/browser/webgl_calls.mjs';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { rounds: { type: 'string', default: '3' }, frames: { type: 'string', default: '200' } },
});
const [pageDir, unbatchedDir, baselineDir] = positionals;
const ROUNDS = Number(values.rounds); // rounds, each page once per round
const FRAMES = Number(values.frames); // frames timed per page and round
const WARM_UP_FRAMES = 60; // frames drawn before timing: shaders compiled, caches warm

if (!pageDir || !unbatchedDir || !baselineDir) {
  console.error('usage: node bench/web_frame_cost.mjs PAGE_DIR UNBATCHED_DIR BASELINE_DIR [--rounds N] [--frames N]');
  process.exit(2);
}

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function median(values) {
  return quantile([...values].sort((a, b) => a - b), 0.5);
}

// One figure of every round as a table cell: the median of the rounds, then their smallest
// and largest, each written by show.
function rangeCell(rounds, key, show) {
  const values = rounds.map((figures) => figures[key]);
  return `${show(median(values))} (${show(Math.min(...values))}-${show(Math.max(...values))})`;
}

// Chromium's GPU process, among the descendants of the browser's own process, which runs
// WebGL: here it is where ANGLE and Mesa's llvmpipe turn the WebGL calls into pixels, on the
// CPU.
function gpuProcessOf(browserPid) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const commandLine = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (commandLine.includes('--type=gpu-process') && descendsFrom(Number(entry), browserPid)) {
        return Number(entry);
      }
    } catch {
      // The process ended while the list was read.
    }
  }
  throw new Error("Chromium's GPU process was not found");
}

// Fields of /proc/PID/stat after the command name, which may itself hold spaces.
function statFields(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

function descendsFrom(pid, ancestor) {
  for (let current = pid; current > 1; current = Number(statFields(current)[1])) {
    if (current === ancestor) {
      return true;
    }
  }
  return false;
}

const CLOCK_TICKS_PER_SECOND = 100; // the kernel's unit of process CPU time (USER_HZ)

// CPU time, user and system, of a process so far, in milliseconds.
function cpuMilliseconds(pid) {
  const fields = statFields(pid);
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / CLOCK_TICKS_PER_SECOND;
}

// Times FRAMES display calls in the open demo: Module.preMainLoop and postMainLoop run just
// before and after each one. Returns their durations in milliseconds, sorted, with the GPU
// process's CPU time and the wall-clock time per frame over the same frames.
async function timeFrames(page, gpuPid) {
  await startCountingFrames(page);
  await waitForFrames(page, WARM_UP_FRAMES);
  await page.evaluate(() => {
    window.frameTimes = [];
    let start = 0;
    Module.preMainLoop = () => {
      start = performance.now();
    };
    const count = Module.postMainLoop;
    Module.postMainLoop = () => {
      window.frameTimes.push(performance.now() - start);
      count();
    };
  });
  const gpuBefore = cpuMilliseconds(gpuPid);
  const wallBefore = performance.now();
  await waitForFrames(page, FRAMES);
  const times = await page.evaluate(() => window.frameTimes);
  return {
    times: times.sort((a, b) => a - b),
    gpu: (cpuMilliseconds(gpuPid) - gpuBefore) / times.length,
    interval: (performance.now() - wallBefore) / times.length,
  };
}

// Counts the WebGL calls that one frame makes, by name, over 10 frames. The counting itself
// costs time, so this is a run of its own, apart from the timing.
async function countCalls(browser, url) {
  const { page } = await openDemo(browser, url, { beforeLoad: countWebGLCalls });
  await startCountingFrames(page);
  await waitForFrames(page, WARM_UP_FRAMES);
  const counts = await webGLCallsPerFrame(page, 10);
  await page.close();
  return counts;
}

const format = (ms) => ms.toFixed(3);
const servers = [];
const { browser, close } = await launchBrowser();
try {
  const programs = [
    { name: 'baseline', server: await startServer(baselineDir) },
    { name: 'unbatched', server: await startServer(unbatchedDir) },
    { name: 'batched', server: await startServer(pageDir) },
  ];
  servers.push(...programs.map((program) => program.server));
  const renderer = await (async () => {
    const { page } = await openDemo(browser, programs[1].server.url);
    const name = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl');
      return gl.getParameter(gl.getExtension('WEBGL_debug_renderer_info').UNMASKED_RENDERER_WEBGL);
    });
    await page.close();
    return name;
  })();
  const gpuPid = gpuProcessOf(browser.process().pid);
  console.log(`Browser: ${await browser.version()}; WebGL renderer: ${renderer}`);
  console.log(`${ROUNDS} rounds of ${FRAMES} frames per program, after ${WARM_UP_FRAMES} frames of warm-up\n`);

  // Each round opens each page afresh, starting with a different one every round.
  const results = Object.fromEntries(programs.map((program) => [program.name, []]));
  const ratios = { unbatched: [], batched: [] };
  for (let round = 0; round < ROUNDS; ++round) {
    const shift = round % programs.length;
    const order = [...programs.slice(shift), ...programs.slice(0, shift)];
    const means = {};
    for (const program of order) {
      const { page } = await openDemo(browser, program.server.url);
      const { times, gpu, interval } = await timeFrames(page, gpuPid);
      await page.close();
      const figures = {
        gpu,
        interval,
        mean: times.reduce((sum, time) => sum + time, 0) / times.length,
        median: quantile(times, 0.5),
        p90: quantile(times, 0.9),
        p99: quantile(times, 0.99),
      };
      results[program.name].push(figures);
      means[program.name] = figures.mean;
    }
    ratios.unbatched.push(means.unbatched / means.baseline);
    ratios.batched.push(means.batched / means.baseline);
  }

  console.log('JavaScript time per frame, ms: the median of the rounds (their smallest-largest)\n');
  console.log('| page | mean | median | 90th percentile | 99th percentile |');
  console.log('|---|---|---|---|---|');
  for (const program of programs) {
    const cell = (key) => rangeCell(results[program.name], key, format);
    console.log(`| ${program.name} | ${cell('mean')} | ${cell('median')} | ${cell('p90')} | ${cell('p99')} |`);
  }
  console.log('\nPer frame, ms: the GPU process\'s CPU time, and the wall-clock time between frames\n');
  console.log('| page | GPU process CPU | wall clock |');
  console.log('|---|---|---|');
  for (const program of programs) {
    const cell = (key) => rangeCell(results[program.name], key, (value) => value.toFixed(1));
    console.log(`| ${program.name} | ${cell('gpu')} | ${cell('interval')} |`);
  }
  for (const name of ['unbatched', 'batched']) {
    const values = ratios[name];
    console.log(`\n${name} / baseline, JavaScript means' ratio within each round: ${median(values).toFixed(1)} ` +
      `(${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)})`);
  }

  const calls = {
    unbatched: await countCalls(browser, programs[1].server.url),
    batched: await countCalls(browser, programs[2].server.url),
  };
  const total = (counts) => Object.values(counts).reduce((sum, n) => sum + n, 0);
  const draws = (counts) => (counts.drawArrays ?? 0) + (counts.drawElements ?? 0);
  console.log('\nWebGL calls per frame, in all, the draws, and the most frequent calls of the unbatched page\n');
  console.log('| call | unbatched | batched |');
  console.log('|---|---|---|');
  console.log(`| all | ${total(calls.unbatched).toFixed(0)} | ${total(calls.batched).toFixed(0)} |`);
  console.log(`| draws (drawArrays, drawElements) | ${draws(calls.unbatched).toFixed(0)} | ${draws(calls.batched).toFixed(0)} |`);
  for (const [name, count] of Object.entries(calls.unbatched).sort((a, b) => b[1] - a[1]).slice(0, 8)) {
    console.log(`| ${name} | ${count.toFixed(0)} | ${(calls.batched[name] ?? 0).toFixed(0)} |`);
  }
} finally {
  await close();
  await Promise.all(servers.map((server) => server.stop()));
}

// What the browser tests, the web screenshot tool and the web benchmark share: a static web
// server for the built page (server.mjs), a browser drawing with the machine's OpenGL
// (Debian's Chromium through ANGLE, Debian's Firefox ESR, or WebKitGTK's MiniBrowser), the
// demo opened in a tab with its frames counted, and the canvas read back as pixels. Chromium
// and Firefox are driven by puppeteer-core, pinned with pngjs in package.json beside it;
// WebKit by webkit.mjs, over the W3C WebDriver protocol.
//
// Nothing here waits for a length of time. Every wait is for a condition (the program
// started, a number of frames drawn), with a generous limit that only ends a test that has
// already failed, so the tests pass on a machine that is busy with other work.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';
// The driver's own record of the protocol messages, which its tests read too: it tells which
// requests a stuck browser never answered.
import { getCapturedLogs, setLogCapture } from 'puppeteer-core/internal/common/Debug.js';
import { startServer as serveFolder } from './server.mjs';
import { WebKitBrowser, forgetCommands, pageScripts, unansweredCommands, waitForDriver } from './webkit.mjs';

// Debian's browsers, never one of puppeteer's own; for WebKit, the driver that starts
// MiniBrowser. Each with the Debian package that brings it.
export const BROWSERS = {
  chromium: { executable: '/usr/bin/chromium', package: 'chromium' },
  firefox: { executable: '/usr/bin/firefox-esr', package: 'firefox-esr' },
  webkit: { executable: '/usr/bin/WebKitWebDriver', package: 'webkit2gtk-driver' },
};
export const ENGINES = Object.keys(BROWSERS);
// The tool that runs a command on a private virtual display (tools/private_display.cpp), from
// the build the tests run in, or else from build/ of this repository.
export const PRIVATE_DISPLAY = process.env.KESTRAVO_PRIVATE_DISPLAY ??
  new URL('../../build/tools/kestravo-private-display', import.meta.url).pathname;
export const WAIT_LIMIT_MS = 120000; // ends a wait whose condition never came
// The harness's own fonts (see the file): the text of every page it shows is drawn with them.
export const FONTCONFIG_FILE = new URL('../fonts.conf', import.meta.url).pathname;
const LANGUAGE = 'en-US'; // of the browser's interface and of what it tells the page
const LOCALE = 'C.UTF-8'; // the C library's, for the browsers and all that they start
const WEBKIT_LOCALE = 'C'; // the locale in which WebKit tells the page LANGUAGE
const TIME_ZONE = 'UTC';
const POLL_MS = 50; // between two looks at a condition that no event announces

// The program's header, where its window's size and its controls text are defined.
const APP_HEADER = fs.readFileSync(new URL('../../src/app/app.h', import.meta.url), 'utf8');

// A whole-number constant of the header, such as MAIN_WINDOW_WIDTH.
function programConstant(name) {
  return Number(APP_HEADER.match(new RegExp(`\\b${name}\\s*=\\s*(\\d+)\\s*;`))[1]);
}
export const CANVAS_WIDTH = programConstant('MAIN_WINDOW_WIDTH'); // pixels
export const CANVAS_HEIGHT = programConstant('MAIN_WINDOW_HEIGHT'); // pixels

// What the program prints when it starts, to the byte: the C string literals of its controls
// text in src/app/app.h, where the program prints them from, joined. Their escapes (\n only)
// read the same in JSON.
function programControlsText() {
  const definition = APP_HEADER.match(/\bCONTROLS_TEXTS\[\]\s*=([^;]*);/)[1];
  return definition
    .match(/"(?:[^"\\]|\\.)*"/g)
    .map((literal) => JSON.parse(literal))
    .join('');
}
export const CONTROLS_TEXT = programControlsText();

// --- The web server -----------------------------------------------------------------------

// startServer(pageDir, { port, pageScripts }) and the policy it sends with every page: see
// server.mjs. Unless told otherwise, it serves WebKit's pages the scripts they are to run first
// (webkit.mjs); a page asked for by another browser gets none.
export { STRICT_POLICY } from './server.mjs';
export function startServer(pageDir, options = {}) {
  return serveFolder(pageDir, { pageScripts, ...options });
}

// --- The browser --------------------------------------------------------------------------

// What of the inherited environment a browser is not given. The display variables would put
// its windows on the user's screen; the rest would let the machine's or the user's settings
// into what it draws and tells the page: their language and locale, their fonts, their
// configuration and data folders, and their desktop's settings, which a browser reads over the
// session's message bus and from GTK's variables.
const NOT_INHERITED =
  /^(DISPLAY|WAYLAND_DISPLAY|LANGUAGE|LC_\w+|FONTCONFIG_\w+|XDG_(CONFIG|DATA|CACHE|STATE)_(HOME|DIRS)|DBUS_SESSION_BUS_ADDRESS|GTK_\w+|GDK_\w+)$/;

// The environment of every browser process that the harness starts, of any engine, and of the
// drivers that start them: the inherited one, less what NOT_INHERITED names, with the harness's
// fonts, one locale and one time zone, and `home` as the user's home folder, so that nothing in
// the user's own (~/.config, ~/.local/share/fonts, ~/.fonts.conf...) is read. `home` is an
// empty folder of the caller's, which it removes once the browser has ended.
export function browserEnvironment(home) {
  if (!home) {
    throw new Error('browserEnvironment needs a home folder for the browser');
  }
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !NOT_INHERITED.test(name)));
  return { ...env, HOME: home, FONTCONFIG_FILE, LANG: LOCALE, LC_ALL: LOCALE, TZ: TIME_ZONE };
}

// Starts Debian's Chromium or Firefox ESR, or WebKitGTK's MiniBrowser (engine 'chromium',
// 'firefox' or 'webkit'), in a fresh profile and a fresh home folder, with WebGL drawn by Mesa's
// llvmpipe and nothing reaching out to the network. Its environment is browserEnvironment's
// and its language LANGUAGE, whatever the machine's: a page looks and behaves the same on every
// machine. Nothing of the tests may appear on the inherited display, so it is not given one.
// Chromium needs none: it runs headless and draws through ANGLE on EGL (never its own software
// renderer). Firefox, headless too, decides whether it may offer WebGL by probing GL on an X
// display at start; it is given a private virtual display of its own for that probe, and no
// window appears there. It is driven over WebDriver BiDi. WebKitGTK has no headless mode:
// WebKitWebDriver runs on a private display of its own, where it opens a MiniBrowser window for
// each page (webkit.mjs).
// Resolves to { browser, engine, close, kill }: close ends it as a user would; kill ends every
// process of it by its id, for a browser that no longer answers, and resolves to what each
// was doing then (describeProcesses).
export async function launchBrowser(engine = 'chromium') {
  if (!BROWSERS[engine]) {
    throw new Error(`no browser engine named ${engine} (${ENGINES.join(', ')})`);
  }
  const { executable, package: debianPackage } = BROWSERS[engine];
  if (!fs.existsSync(executable)) {
    throw new Error(`${executable} is missing (Debian: ${debianPackage})`);
  }
  if (engine !== 'chromium') {
    requirePrivateDisplay();
  }
  // The home folder, and for Chromium and WebKit their profiles, are made here and removed with
  // the browser; Firefox's profile is puppeteer's.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `kestravo-${engine}-`));
  const home = path.join(scratch, 'home');
  fs.mkdirSync(home);
  const env = browserEnvironment(home);
  if (engine === 'webkit') {
    // WebKitGTK tells the page the language of the C library's locale, and has no setting of
    // its own for it: under C.UTF-8 that is "C", while the plain C locale means en-US to it.
    return launchWebKit(executable, { ...env, LANG: WEBKIT_LOCALE, LC_ALL: WEBKIT_LOCALE }, scratch);
  }
  let settings;
  if (engine === 'chromium') {
    const profile = path.join(scratch, 'profile');
    settings = {
      executablePath: executable,
      headless: true,
      args: [
        '--no-sandbox',
        '--ignore-gpu-blocklist',
        '--use-gl=angle',
        '--use-angle=gl-egl',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
        `--lang=${LANGUAGE}`,
        `--user-data-dir=${profile}`,
      ],
    };
  } else {
    // The private display's tool starts Firefox with its own arguments; puppeteer adds the
    // protocol's port and a profile of its own, which it removes again on close.
    settings = {
      browser: 'firefox',
      executablePath: PRIVATE_DISPLAY,
      ignoreDefaultArgs: true,
      args: [executable, '--headless', '--no-remote'],
      extraPrefsFirefox: { 'intl.locale.requested': LANGUAGE, 'intl.accept_languages': LANGUAGE },
    };
  }
  const removeScratch = () => fs.rmSync(scratch, { recursive: true, force: true });
  let browser;
  try {
    browser = await puppeteer.launch({ ...settings, env, protocolTimeout: WAIT_LIMIT_MS });
  } catch (error) {
    removeScratch();
    throw error;
  }
  const close = async () => {
    await browser.close();
    removeScratch();
  };
  const kill = async () => {
    const described = await killProcesses(processTree(browser.process().pid));
    await browser.disconnect().catch(() => {});
    removeScratch();
    return described;
  };
  return { browser, engine, close, kill };
}

function requirePrivateDisplay() {
  if (!fs.existsSync(PRIVATE_DISPLAY)) {
    throw new Error(`${PRIVATE_DISPLAY} is missing: build the target kestravo-private-display ` +
      '(or name it in KESTRAVO_PRIVATE_DISPLAY)');
  }
}

// Ends the processes `pids` by their ids. Resolves, once every one of them has ended, to what
// each was doing when it was ended (describeProcesses). A process ends some time after its
// SIGKILL, the more threads it has the later: the next browser is not started beside the
// remains of this one.
async function killProcesses(pids) {
  const described = describeProcesses(pids);
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  const left = await waitUntilEnded(pids, WAIT_LIMIT_MS);
  if (left.length > 0) {
    described.push(`still running ${WAIT_LIMIT_MS / 1000} s after SIGKILL: ${left.join(', ')}`);
  }
  return described;
}

// A port on 127.0.0.1 that nothing listens on now, for a program that must be told its port.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The command name of the process `pid` ('' once it has ended).
function commandName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

// WebKitWebDriver on a private display, for launchBrowser. Each page is a session of the
// driver, which starts a MiniBrowser for it as its child; but a MiniBrowser outlives a driver
// that ends, and is then no one's child: the id of each is noted as its session starts, so
// that kill finds it still. MiniBrowser's settings, were it to read or keep any, are in a
// profile folder of this launch, never the user's.
async function launchWebKit(executable, env, profile) {
  const port = await freePort();
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  const folders = { XDG_CONFIG_HOME: 'config', XDG_DATA_HOME: 'data', XDG_CACHE_HOME: 'cache' };
  const ownEnv = { ...env };
  for (const [variable, folder] of Object.entries(folders)) {
    ownEnv[variable] = path.join(profile, folder);
  }
  const driver = spawn(PRIVATE_DISPLAY, [executable, `--port=${port}`], { env: ownEnv, stdio: 'ignore' });
  let ended = false;
  driver.on('exit', () => {
    ended = true;
  });
  const miniBrowsers = new Set(); // by id
  // Those still running: an id whose process has ended may come back as another program's.
  const runningMiniBrowsers = () => [...miniBrowsers].filter((pid) => commandName(pid) === 'MiniBrowser');
  const browser = new WebKitBrowser(`http://127.0.0.1:${port}`, driver, () => {
    const running = runningMiniBrowsers();
    miniBrowsers.clear();
    for (const pid of [...running, ...processTree(driver.pid)]) {
      if (commandName(pid) === 'MiniBrowser') {
        miniBrowsers.add(pid);
      }
    }
  });
  // Every process of this launch: the display's, the driver's and each MiniBrowser's. The
  // driver's id is the display tool's, and stays its own until the tool's exit is collected.
  const processes = () =>
    [...new Set([...(ended ? [] : [driver.pid]), ...runningMiniBrowsers()].flatMap(processTree))];
  const kill = async () => {
    const described = await killProcesses(processes());
    removeProfile();
    return described;
  };
  try {
    await new Promise((resolve, reject) => {
      driver.on('spawn', resolve);
      driver.on('error', reject);
    });
    await waitForDriver(`http://127.0.0.1:${port}`, WAIT_LIMIT_MS, () => ended);
  } catch (error) {
    await kill();
    throw error;
  }
  // The driver is ended as a user would end it; its display's tool then ends the display.
  const close = async () => {
    await browser.close();
    const left = processes();
    for (const pid of left.filter((pid) => commandName(pid) === 'WebKitWebDriver')) {
      process.kill(pid, 'SIGTERM');
    }
    const running = await waitUntilEnded(left, WAIT_LIMIT_MS);
    if (running.length > 0) {
      throw new Error(`WebKit's processes ${running.join(', ')} did not end`);
    }
    removeProfile();
  };
  return { browser, engine: 'webkit', close, kill };
}

// The process `root` and all its descendants, by id, read from /proc: a browser's renderers,
// its GPU process and, for Firefox, the private display's X server.
export function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // The command's name, in parentheses, may itself hold spaces and parentheses.
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const tree = [];
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// Whether the process `pid` is still running. One that has ended but that its parent has not
// yet collected (a zombie, state Z) has ended all the same: an orphan's new parent, the
// machine's init or a supervisor, collects it when it chooses, not when the tests look.
export function isRunning(pid) {
  let stat;
  try {
    stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return false; // collected
  }
  const state = stat.slice(stat.lastIndexOf(')') + 2)[0];
  return state !== 'Z' && state !== 'X';
}

// Waits until none of the processes `pids` is running, or `limit` milliseconds have passed.
// Resolves to those still running then.
export async function waitUntilEnded(pids, limit) {
  const giveUp = Date.now() + limit;
  let running = pids.filter(isRunning);
  while (running.length > 0 && Date.now() < giveUp) {
    await sleep(POLL_MS);
    running = running.filter(isRunning);
  }
  return running;
}

// One line for each process: its id, its kind (a browser's --type, such as renderer or
// gpu-process, or the command's name), its state and where its threads wait in the kernel, by
// count: "4711 renderer (S; futex_wait_queue x12, do_epoll_wait x2)". A stuck browser whose
// threads all wait on futexes is deadlocked, not slow.
export function describeProcesses(pids) {
  return pids.map((pid) => {
    try {
      // Chromium rewrites its processes' command lines into one string, spaces and all.
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = /--type=([\w-]+)/.exec(command)?.[1] ?? fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const state = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0];
      const waits = new Map();
      for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
        let channel = fs.readFileSync(`/proc/${pid}/task/${thread}/wchan`, 'utf8').trim();
        // A thread that waits for nothing is running, or ready to.
        channel = ['', '0'].includes(channel) ? 'running' : channel;
        waits.set(channel, (waits.get(channel) ?? 0) + 1);
      }
      const where = [...waits].sort((a, b) => b[1] - a[1]).map(([channel, count]) => `${channel} x${count}`);
      return `${pid} ${kind} (${state}; ${where.join(', ')})`;
    } catch {
      return `${pid} (ended)`;
    }
  });
}

// From now on, notes every request sent to a browser and every answer, to tell later which
// requests are still unanswered. Starting again forgets what was noted.
export function startNotingRequests() {
  setLogCapture(true);
  forgetCommands();
}

// The requests sent since startNotingRequests that no browser has answered (puppeteer's
// protocol messages and WebKitWebDriver's commands), each as its method and, for a function
// run in the page, the first line of the function: what a stuck test was waiting for.
export function unansweredRequests() {
  const waiting = new Map();
  for (const entry of getCapturedLogs()) {
    const sent = /^puppeteer:(\w+):SEND ►(.*)$/s.exec(entry);
    const received = sent ? null : /^puppeteer:(\w+):RECV ◀(.*)$/s.exec(entry);
    const [, protocol, text] = sent ?? received ?? [];
    if (!text) {
      continue;
    }
    const message = JSON.parse(text);
    if (message.id === undefined) {
      continue; // an event, which answers nothing
    }
    const key = `${protocol} ${message.id}`;
    if (received) {
      waiting.delete(key);
      continue;
    }
    const code = message.params?.functionDeclaration ?? message.params?.expression;
    const firstLine = typeof code === 'string' ? code.trim().split('\n')[0].slice(0, 100) : '';
    waiting.set(key, firstLine ? `${message.method} (${firstLine})` : message.method);
  }
  return [...waiting.values(), ...unansweredCommands()];
}

// Thrown by a case whose engine cannot do what the case tests, for a reason outside the page
// (a fault of the engine's driver, say), which the message names. The case counts as skipped,
// neither passed nor failed.
export class SkippedCase extends Error {}

// --- The demo in a tab --------------------------------------------------------------------

// For a page about to load: reports each thing its content policy refused (an inline script
// or style, an event handler attribute, a file from elsewhere) to `report`, from before the
// page's own scripts run. A browser refuses these quietly, and a page that needs them may
// still seem to work in parts: only the report shows it.
async function reportPolicyViolations(page, report) {
  await page.exposeFunction('reportPolicyViolation', report);
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      const where = event.sourceFile ? ` at ${event.sourceFile}:${event.lineNumber}` : '';
      window.reportPolicyViolation(`${event.effectiveDirective} refused ${event.blockedURI || 'inline'}${where}`);
    });
  });
}

// Opens the page in a new tab large enough to show all of it, and waits until the page has
// loaded. Resolves to { page, problems }: problems collects what went wrong in the page
// (uncaught exceptions, failed requests, what its content policy refused), for a test to
// check.
export async function openDemo(browser, url, { beforeLoad } = {}) {
  const page = await browser.newPage();
  page.setDefaultTimeout(WAIT_LIMIT_MS);
  await page.setViewport({ width: 800, height: 800 });
  const problems = [];
  await reportPolicyViolations(page, (violation) => problems.push(`content policy: ${violation}`));
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) {
      problems.push(`HTTP ${response.status()}: ${response.url()}`);
    }
  });
  if (beforeLoad) {
    await beforeLoad(page);
  }
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems };
}

// Waits until the program's main has run (it returns into the browser once it has set up its
// callbacks), then counts the frames drawn from there on, and waits for the first: the
// toolkit calls Module.postMainLoop after every frame.
export async function startCountingFrames(page) {
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun === true);
  await page.evaluate(() => {
    window.framesDrawn = 0;
    Module.postMainLoop = () => {
      window.framesDrawn += 1;
    };
  });
  await waitForFrames(page, 1);
}

export function framesDrawn(page) {
  return page.evaluate(() => window.framesDrawn);
}

// Waits until `count` more frames have been drawn than `since` (by default, than now).
export async function waitForFrames(page, count, since) {
  const start = since ?? (await framesDrawn(page));
  await page.waitForFunction((target) => window.framesDrawn >= target, {}, start + count);
}

// For evaluateOnNewDocument: runs in the page before its scripts. Counts the program's frames
// from its very first in window.frameControl.drawn, holds the frames after `holdAfter` (the
// toolkit skips a frame, display and all, when Module.preMainLoop returns false) until the
// test lets them go, counts the key presses that reach the page, and reads the canvas back
// right after each frame of `readAfter`, before the browser shows it and clears it. The page's
// own script sets Module, so the hooks go onto it as it is set. A canvas held after a frame
// goes on showing that frame.
export function controlFrames(holdAfter, readAfter = []) {
  const control = { drawn: 0, holdAfter, keys: 0, images: {} };
  window.frameControl = control;
  window.addEventListener('keydown', () => (control.keys += 1), true);
  function readCanvas() {
    const gl = window.Module.ctx;
    const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
    gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(value) {
      module = value;
      module.preMainLoop = () => control.drawn < control.holdAfter;
      module.postMainLoop = () => {
        control.drawn += 1;
        if (readAfter.includes(control.drawn)) {
          control.images[control.drawn] = readCanvas();
        }
      };
    },
  });
}

// Waits until the page opened with controlFrames has drawn `frame` frames.
export function waitForFrameDrawn(page, frame) {
  return page.waitForFunction((last) => window.frameControl?.drawn >= last, {}, frame);
}

// --- Pictures -----------------------------------------------------------------------------

// The canvas as the page shows it, read back as pixels at the size of its drawing buffer
// (640x480) however large the page shows it: { width, height, at(x, y) -> [r, g, b] }.
export async function grabCanvas(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const scale = CANVAS_WIDTH / box.width / (await page.evaluate(() => window.devicePixelRatio));
  const png = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png', clip: { ...box, scale } })));
  return {
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = (png.width * y + x) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

// The brightest of a pixel's three channels.
export function brightness([r, g, b]) {
  return Math.max(r, g, b);
}

// The largest group of touching pixels (8-connected) that satisfy `inside`, with its size,
// centre and extent: { area, x, y, left, right, top, bottom }. Area 0 when there is none.
export function largestBlob(image, inside) {
  const seen = new Uint8Array(image.width * image.height);
  let best = { area: 0, x: NaN, y: NaN, left: NaN, right: NaN, top: NaN, bottom: NaN };
  for (let start = 0; start < seen.length; ++start) {
    if (seen[start] || !inside(image.at(start % image.width, Math.floor(start / image.width)))) {
      continue;
    }
    const blob = { area: 0, sumX: 0, sumY: 0, left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
    const stack = [start];
    seen[start] = 1;
    while (stack.length > 0) {
      const index = stack.pop();
      const x = index % image.width;
      const y = Math.floor(index / image.width);
      blob.area += 1;
      blob.sumX += x;
      blob.sumY += y;
      blob.left = Math.min(blob.left, x);
      blob.right = Math.max(blob.right, x);
      blob.top = Math.min(blob.top, y);
      blob.bottom = Math.max(blob.bottom, y);
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          const nx = x + dx;
          const ny = y + dy;
          const next = ny * image.width + nx;
          if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height && !seen[next] && inside(image.at(nx, ny))) {
            seen[next] = 1;
            stack.push(next);
          }
        }
      }
    }
    if (blob.area > best.area) {
      best = {
        area: blob.area,
        x: blob.sumX / blob.area,
        y: blob.sumY / blob.area,
        left: blob.left,
        right: blob.right,
        top: blob.top,
        bottom: blob.bottom,
      };
    }
  }
  return best;
}

// --- A phone ------------------------------------------------------------------------------

// A phone held upright, as Chromium's device emulation makes one: 390x844 CSS pixels at three
// device pixels each, a mobile viewport, and a touch screen in place of the mouse.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// For openDemo's beforeLoad: the tab becomes the phone before the page loads, so that the page
// and the toolkit find a touch screen from the start.
export function asPhone(page) {
  return page.setViewport(PHONE);
}

// Fingers on the tab's touch screen, each placed exactly, fractions of a CSS pixel included
// (puppeteer's own touchscreen rounds them to whole pixels), through Chromium's DevTools
// protocol, which tells the fingers apart by their ids. Returns
// { press(id, x, y), move(id, x, y), lift(id), cancel(), tap(x, y) }.
export async function touchScreen(page) {
  const session = await page.createCDPSession();
  const fingers = new Map(); // id -> { x, y }, the fingers on the screen
  const send = (type, ids) => session.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: ids.map((id) => ({ id, ...fingers.get(id) })),
  });
  const TAPPING_FINGER = 9; // an id that the gestures' fingers do not use
  return {
    press(id, x, y) {
      fingers.set(id, { x, y });
      return send('touchStart', [id]);
    },
    move(id, x, y) {
      fingers.set(id, { x, y });
      return send('touchMove', [id]);
    },
    async lift(id) {
      await send('touchEnd', [id]);
      fingers.delete(id);
    },
    // The browser takes every finger over, as it does for a gesture of its own.
    async cancel() {
      await send('touchCancel', []);
      fingers.clear();
    },
    // A tap that is short by construction: the lift is sent right behind the press, without
    // waiting for the page to take the press first, so that a busy machine cannot stretch it
    // into a held button.
    tap(x, y) {
      const pressed = this.press(TAPPING_FINGER, x, y);
      const lifted = this.lift(TAPPING_FINGER);
      return Promise.all([pressed, lifted]);
    },
  };
}

// --- WebGL calls --------------------------------------------------------------------------

// For openDemo's beforeLoad: counts every WebGL call the page makes, by name, in
// window.webglCalls, from before the page's own scripts run.
export function countWebGLCalls(page) {
  return page.evaluateOnNewDocument(() => {
    window.webglCalls = {};
    const prototype = WebGLRenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(prototype)) {
      const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
      if (typeof descriptor.value !== 'function') {
        continue;
      }
      const original = descriptor.value;
      prototype[name] = function (...callArgs) {
        window.webglCalls[name] = (window.webglCalls[name] ?? 0) + 1;
        return original.apply(this, callArgs);
      };
    }
  });
}

// The WebGL calls of one frame, by name: their mean over the next `frames` frames of a page
// opened with countWebGLCalls whose frames are being counted (startCountingFrames).
export function webGLCallsPerFrame(page, frames) {
  return page.evaluate(async (count) => {
    const before = { ...window.webglCalls };
    const start = window.framesDrawn;
    await new Promise((resolve) => {
      const check = () => (window.framesDrawn >= start + count ? resolve() : requestAnimationFrame(check));
      check();
    });
    const drawn = window.framesDrawn - start;
    const perFrame = {};
    for (const [name, total] of Object.entries(window.webglCalls)) {
      const calls = (total - (before[name] ?? 0)) / drawn;
      if (calls > 0) {
        perFrame[name] = calls;
      }
    }
    return perFrame;
  }, frames);
}

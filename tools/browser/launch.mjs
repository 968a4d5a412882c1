// Starts the browsers that the browser tests, the web screenshot tool and the web benchmarks
// drive, and ends them: Debian's Chromium through ANGLE, Debian's Firefox ESR, or WebKitGTK's
// MiniBrowser, each drawing with the machine's OpenGL, in a fresh profile and home folder.
// Chromium and Firefox are driven by puppeteer-core, pinned with pngjs in package.json beside
// it; WebKit by webkit.mjs, over the W3C WebDriver protocol. Here too is the web server for
// the page they open (server.mjs), serving WebKit's pages what its driver cannot give them.
//
// A browser that dies while it starts, before it has answered anything (a crash of a browser
// starting on a busy machine, say), is started once more, its death named in the output; a
// second death in a row fails the launch. One that dies later is not: that is a fault of what
// it was doing, for its case to report.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { LANGUAGE, WEBKIT_LOCALE, browserEnvironment } from './environment.mjs';
import { commandName, killProcesses, processTree, waitUntilEnded } from './processes.mjs';
import { startServer as serveFolder } from './server.mjs';
import { WAIT_LIMIT_MS } from './waits.mjs';
import { WebKitBrowser, pageScripts, waitForDriver } from './webkit.mjs';

// Debian's browsers, never one of puppeteer's own; for WebKit, the driver that starts
// MiniBrowser. Each with the Debian package that brings it, and the environment variable that
// may name another program to start in its place (a stand-in of a test's, say), which is given
// the same arguments.
export const BROWSERS = {
  chromium: { executable: '/usr/bin/chromium', package: 'chromium', variable: 'KESTRAVO_CHROMIUM' },
  firefox: { executable: '/usr/bin/firefox-esr', package: 'firefox-esr', variable: 'KESTRAVO_FIREFOX' },
  webkit: {
    executable: '/usr/bin/WebKitWebDriver',
    package: 'webkit2gtk-driver',
    variable: 'KESTRAVO_WEBKIT_DRIVER',
  },
};
export const ENGINES = Object.keys(BROWSERS);

// Thrown by a case whose engine cannot do what the case tests, for a reason outside the page
// (a fault of the engine's driver, say), which the message names. The case counts as skipped,
// neither passed nor failed.
export class SkippedCase extends Error {}

// The tool that runs a command on a private virtual display (tools/private_display.cpp), from
// the build the tests run in, or else from build/ of this repository.
export const PRIVATE_DISPLAY = process.env.KESTRAVO_PRIVATE_DISPLAY ??
  new URL('../../build/tools/kestravo-private-display', import.meta.url).pathname;

// startServer(pageDir, { port, pageScripts }) and the policy it sends with every page
// (STRICT_POLICY): see server.mjs. Unless told otherwise, it serves WebKit's pages the scripts
// they are to run first (webkit.mjs); a page asked for by another browser gets none.
export function startServer(pageDir, options = {}) {
  return serveFolder(pageDir, { pageScripts, ...options });
}

// Chromium's settings wherever the harness starts it (Lighthouse's runs too,
// bench/lighthouse.mjs): WebGL through ANGLE on the machine's OpenGL whatever its blocklist,
// nothing from the network, the harness's language, and none of the browser's own pages for
// its address bar's drop-down. Chromium 156 loads those, web pages of its own, in two
// renderers beside every new window's first page, even headless: while the page under test
// loaded they took about twice its renderer's time of the two cores, and so lengthened, and
// scattered, the times of its start (bench/web_page_load.mjs).
export const CHROMIUM_ARGUMENTS = [
  '--no-sandbox',
  '--ignore-gpu-blocklist',
  '--use-gl=angle',
  '--use-angle=gl-egl',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,WebUIOmniboxFullPopup,PreloadTopChromeWebUI',
  `--lang=${LANGUAGE}`,
];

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
// A browser that dies as it starts is started once more, after `log` is told of its death
// (how it ended and its last words); should it die again, the launch fails with the same.
// Resolves to { browser, engine, close, kill }: close ends it as a user would; kill ends every
// process of it by its id, for a browser that no longer answers, and resolves to what each
// was doing then (describeProcesses).
export async function launchBrowser(engine = 'chromium', { log = console.error } = {}) {
  if (!BROWSERS[engine]) {
    throw new Error(`no browser engine named ${engine} (${ENGINES.join(', ')})`);
  }
  const { executable: debianExecutable, package: debianPackage, variable } = BROWSERS[engine];
  const executable = process.env[variable] || debianExecutable;
  if (!fs.existsSync(executable)) {
    const whence = process.env[variable] ? `named in ${variable}` : `Debian: ${debianPackage}`;
    throw new Error(`${executable} is missing (${whence})`);
  }
  try {
    return await startBrowser(engine, executable);
  } catch (error) {
    if (!(error instanceof DiedAtStart)) {
      throw error;
    }
    log(`${engine} died as it started (${error.message}), and is started once more${error.lastWords}`);
  }
  try {
    return await startBrowser(engine, executable);
  } catch (error) {
    if (error instanceof DiedAtStart) {
      error.message = `${engine} died as it started, a second time in a row (${error.message})${error.lastWords}`;
      error.stack = error.message; // where it was thrown tells nothing
    }
    throw error;
  }
}

// What a browser that died while it started left: how it ended, and the last lines it wrote
// to its error output, where a browser tells of its crash. Those of the private display's X
// server looking for a free display number ("_XSERVTrans...: server already running") tell
// nothing of the browser.
class DiedAtStart extends Error {
  constructor(how, output = '') {
    super(how);
    const lines = output.split('\n').filter((line) => line.trim() !== '' && !line.startsWith('_XSERVTrans'))
      .slice(-LAST_WORDS);
    this.lastWords = lines.length > 0 ? `; its last words:\n${lines.map((line) => `  ${line}`).join('\n')}` :
      ', without a word';
  }
}
const LAST_WORDS = 6; // lines of a dead browser's output that name its death

// For a puppeteer.launch that failed: the browser's death, if it died before it answered, or
// null. Puppeteer fails a browser that ended before it told where it listens with its output;
// one that ended after it told is gone from that address.
function deathOf(error) {
  const ENDED = 'Failed to launch the browser process!';
  if (error.message.startsWith(ENDED)) {
    const output = error.message.slice(ENDED.length).replace(/^ undefined/, '').replace(/\nTROUBLESHOOTING: .*/s, '');
    return new DiedAtStart('it ended before it told where it listens', output);
  }
  if (/\bECONN(REFUSED|RESET)\b/.test(error.message)) {
    return new DiedAtStart(`it was gone from the address it told: ${error.message}`);
  }
  return null;
}

// One try of launchBrowser's: the browser started, or the error it failed with, a
// DiedAtStart if it died.
async function startBrowser(engine, executable) {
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
      args: [...CHROMIUM_ARGUMENTS, `--user-data-dir=${profile}`],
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
    throw deathOf(error) ?? error;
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

// WebKitWebDriver on a private display, for launchBrowser. Each page is a session of the
// driver, which starts a MiniBrowser for it as its child; but a MiniBrowser outlives a driver
// that ends, and is then no one's child: the id of each is noted as its session starts, so
// that kill finds it still. MiniBrowser's settings, were it to read or keep any, are in a
// profile folder of this launch, never the user's; what the driver and its browsers write to
// their error output is kept there too, to name a driver that died before it was ready.
async function launchWebKit(executable, env, profile) {
  const port = await freePort();
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  const folders = { XDG_CONFIG_HOME: 'config', XDG_DATA_HOME: 'data', XDG_CACHE_HOME: 'cache' };
  const ownEnv = { ...env };
  for (const [variable, folder] of Object.entries(folders)) {
    ownEnv[variable] = path.join(profile, folder);
  }
  const outputFile = path.join(profile, 'driver-output.txt');
  const output = fs.openSync(outputFile, 'w');
  const driver = spawn(PRIVATE_DISPLAY, [executable, `--port=${port}`], {
    env: ownEnv,
    stdio: ['ignore', 'ignore', output],
  });
  fs.closeSync(output); // the driver's own copy stays open
  let ended = false;
  let exitStatus;
  driver.on('exit', (code, signal) => {
    ended = true;
    exitStatus = signal ? `signal ${signal}` : `exit status ${code}`;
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
    const death = ended ?
      new DiedAtStart(`WebKitWebDriver ended with ${exitStatus} before it was ready`,
        fs.readFileSync(outputFile, 'utf8')) :
      null;
    await kill();
    throw death ?? error;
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

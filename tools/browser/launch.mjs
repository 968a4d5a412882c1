// Starts the browsers that the browser tests, the web screenshot tool and the web benchmarks
// drive, and ends them: Debian's Chromium through ANGLE, Debian's Firefox ESR, or WebKitGTK's
// MiniBrowser, each drawing with the machine's OpenGL, in a fresh profile and home folder.
// Chromium and Firefox are driven by puppeteer-core, pinned with pngjs in package.json beside
// it; WebKit by webkit.mjs, over the W3C WebDriver protocol. Here too is the web server for
// the page they open (server.mjs), serving WebKit's pages what its driver cannot give them.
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
// MiniBrowser. Each with the Debian package that brings it.
export const BROWSERS = {
  chromium: { executable: '/usr/bin/chromium', package: 'chromium' },
  firefox: { executable: '/usr/bin/firefox-esr', package: 'firefox-esr' },
  webkit: { executable: '/usr/bin/WebKitWebDriver', package: 'webkit2gtk-driver' },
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

// WebKit for the browser tests: WebKitGTK's MiniBrowser, driven through WebKitWebDriver over
// the W3C WebDriver protocol (plain HTTP and JSON, sent with fetch), and shown to the tests as
// the part of puppeteer's Browser and Page that they use. launch.mjs's launchBrowser starts
// the driver; this module speaks to it.
//
// What the protocol lacks, and how the tests are given it instead:
// - The driver holds one session at a time, and a session is one window: here a session is a
//   page, and each page opens in a MiniBrowser of its own, with nothing kept from the one before.
// - No script can run before the page's own. The tests' web server puts the page's scripts
//   (evaluateOnNewDocument) into the page it serves, as the first element of its <head>, when
//   the page is asked for with this page's token (pageScripts below is the server's option).
// - No events tell of the page's errors, and a page cannot call out: a script of our own, put
//   into every page the same way, notes uncaught exceptions, the elements' failed loads, the
//   refused answers to the page's requests and the calls of exposed functions in the tab's
//   session storage, which outlives a reload, and every command that runs script in the page
//   brings the notes back to the handlers and the exposed functions.
// - Touch, a phone's viewport and a scaled screenshot are refused with an error that says so.
import { randomUUID } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';
import { PNG } from 'pngjs';

// WebKitGTK's browser for automation. --full-screen takes its header bar away, so that the
// page's area is the whole window and Set Window Rect sizes the page exactly.
const CAPABILITIES = {
  browserName: 'MiniBrowser',
  'webkitgtk:browserOptions': {
    binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    args: ['--automation', '--full-screen'],
  },
};
// The query parameter that names a page to the web server, for its scripts.
const PAGE_PARAMETER = 'kestravo-page';
const NOTES_KEY = 'kestravo-page-notes'; // in the tab's session storage
const DEFAULT_WAIT_MS = 30000; // as puppeteer's, until setDefaultTimeout says otherwise
const POLL_MS = 50; // between two evaluations of a condition waited for
// The W3C buttons by puppeteer's names.
const BUTTONS = { left: 0, middle: 1, right: 2 };
// The W3C codes of the keys that are not characters, by puppeteer's names.
const KEYS = { Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Escape: '\uE00C', Space: '\uE00D' };

// What WebDriver calls the key that puppeteer calls `key`: a character is itself.
function webDriverKey(key) {
  return KEYS[key] ?? key;
}

// --- The scripts put into the served page -------------------------------------------------

const scriptsByPage = new Map(); // token -> the sources to run before the page's own

// The web server's pageScripts option: the scripts of the page named in the request, if any.
export function pageScripts(requestUrl) {
  return scriptsByPage.get(requestUrl.searchParams.get(PAGE_PARAMETER)) ?? [];
}

// Runs first in every page driven here: notes what puppeteer's pageerror, requestfailed and
// response events would tell, and shows that the server put the page's scripts in.
// window.kestravoNote notes for exposeFunction.
function noteProblems(key) {
  window.kestravoPageScripts = true;
  const note = (problem) => {
    const noted = JSON.parse(sessionStorage.getItem(key) ?? '[]');
    sessionStorage.setItem(key, JSON.stringify([...noted, problem]));
  };
  window.kestravoNote = note;
  // An element's failed load does not bubble, but passes the window on its way down.
  window.addEventListener('error', (event) => {
    if (event.target instanceof Element) {
      const { currentSrc, src, href, outerHTML } = event.target;
      note({ event: 'requestfailed', url: currentSrc || src || href || outerHTML.slice(0, 100) });
    } else {
      note({ event: 'pageerror', message: event.error?.message ?? event.message });
    }
  }, true);
  window.addEventListener('unhandledrejection', (event) => {
    note({ event: 'pageerror', message: event.reason?.message ?? String(event.reason) });
  });
  // The requests that the server refused, made by the page's scripts: WebKit tells a page no
  // status of the requests of its elements, but a script's own requests are seen through.
  const refused = (url, status) => status >= 400 && note({ event: 'response', url, status });
  const fetchResource = window.fetch;
  window.fetch = async function fetch(...request) {
    const response = await fetchResource.apply(this, request);
    refused(response.url, response.status);
    return response;
  };
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (...body) {
    this.addEventListener('loadend', () => refused(this.responseURL, this.status));
    return send.apply(this, body);
  };
}

// Makes window[name] note each call with its arguments, for exposeFunction.
function exposeToNode(name) {
  window[name] = async (...args) => window.kestravoNote({ event: 'call', name, args });
}

// The text of a call of `fn` with `args` in the page, as a script of its own.
function callText(fn, args) {
  return `(${fn})(...${JSON.stringify(args)});`;
}

// --- The protocol -------------------------------------------------------------------------

const unanswered = new Map(); // a number for each command sent -> what it was

// Forgets the commands sent so far (run.mjs notes requests case by case).
export function forgetCommands() {
  unanswered.clear();
}

// The commands sent and not yet answered, each as what it asked for.
export function unansweredCommands() {
  return [...unanswered.values()];
}

let commandsSent = 0;

// An error the driver answered with, named by its W3C error code.
class WebDriverError extends Error {
  constructor(command, { error, message }) {
    super(`${command}: ${error}: ${message}`);
    this.code = error;
  }
}

// Sends one command to the driver at `base` and resolves to its value.
async function send(base, method, path, body, what) {
  const number = commandsSent++;
  unanswered.set(number, what);
  try {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) {
      throw new WebDriverError(what, value);
    }
    return value;
  } finally {
    unanswered.delete(number);
  }
}

// Waits until the driver at `base` is ready for a session, for at most `limit` ms.
export async function waitForDriver(base, limit, hasEnded) {
  const giveUp = Date.now() + limit;
  while (Date.now() < giveUp && !hasEnded()) {
    try {
      if ((await send(base, 'GET', '/status', undefined, 'Status')).ready) {
        return;
      }
    } catch {
      // not listening yet
    }
    await sleep(POLL_MS);
  }
  throw new Error(hasEnded() ? 'WebKitWebDriver ended at start' : `WebKitWebDriver was not ready within ${limit / 1000} s`);
}

// --- Browser and page ---------------------------------------------------------------------

// The driver at `base`, started as `process` (a ChildProcess). onSession(page) is told of each
// page as its session has started, so that its MiniBrowser can be known by id.
export class WebKitBrowser {
  #base;
  #process;
  #onSession;
  #page = null;

  constructor(base, process, onSession) {
    this.#base = base;
    this.#process = process;
    this.#onSession = onSession;
  }

  process() {
    return this.#process;
  }

  async newPage() {
    if (this.#page) {
      throw new Error('WebKitWebDriver drives one page at a time: close the open page first');
    }
    const { sessionId } = await send(this.#base, 'POST', '/session',
      { capabilities: { alwaysMatch: CAPABILITIES } }, 'New Session');
    const page = new WebKitPage(`${this.#base}/session/${sessionId}`, () => {
      this.#page = null;
    });
    this.#page = page;
    // Scripts may wait as long as a test gives them; the test's own limits end them.
    await page.command('POST', '/timeouts', { script: null }, 'Set Timeouts');
    await this.#onSession(page);
    return page;
  }

  // A fresh profile, as puppeteer's browser context is. Every page here has one of its own
  // already, so a context only keeps its pages, to close them with it.
  async createBrowserContext() {
    const pages = [];
    return {
      browser: () => this,
      newPage: async () => {
        const page = await this.newPage();
        pages.push(page);
        return page;
      },
      close: () => Promise.all(pages.splice(0).map((page) => page.close())),
    };
  }

  // Ends the open page's session, which closes its MiniBrowser; the driver is ended by the
  // launch's close.
  async close() {
    await this.#page?.close();
  }
}

class WebKitPage {
  #session;
  #onClose;
  #queue = Promise.resolve(); // the driver answers a session's commands one after another
  #timeout = DEFAULT_WAIT_MS;
  #handlers = { pageerror: [], requestfailed: [], response: [] };
  #exposed = new Map(); // name -> the function in Node that its calls in the page reach
  #scripts = [callText(noteProblems, [NOTES_KEY])];
  #token = randomUUID();
  #pointer = { x: 0, y: 0 };

  constructor(session, onClose) {
    this.#session = session;
    this.#onClose = onClose;
    scriptsByPage.set(this.#token, this.#scripts);
    const keys = (actions) => this.#actions([{ type: 'key', id: 'keyboard', actions }]);
    this.keyboard = {
      press: (key) => keys([{ type: 'keyDown', value: webDriverKey(key) }, { type: 'keyUp', value: webDriverKey(key) }]),
      down: (key) => keys([{ type: 'keyDown', value: webDriverKey(key) }]),
      up: (key) => keys([{ type: 'keyUp', value: webDriverKey(key) }]),
    };
    this.mouse = {
      move: (x, y, { steps = 1 } = {}) => {
        const from = this.#pointer;
        const moves = Array.from({ length: steps }, (_, step) => ({
          type: 'pointerMove',
          duration: 0,
          x: Math.round(from.x + ((x - from.x) * (step + 1)) / steps),
          y: Math.round(from.y + ((y - from.y) * (step + 1)) / steps),
        }));
        this.#pointer = { x, y };
        return this.#pointerActions(moves);
      },
      down: ({ button = 'left' } = {}) => this.#pointerActions([{ type: 'pointerDown', button: BUTTONS[button] }]),
      up: ({ button = 'left' } = {}) => this.#pointerActions([{ type: 'pointerUp', button: BUTTONS[button] }]),
    };
  }

  // Sends a command of this page's session, after those sent before it have been answered.
  command(method, path, body, what) {
    const answer = this.#queue.then(() => send(this.#session, method, path, body, what));
    this.#queue = answer.catch(() => {});
    return answer;
  }

  setDefaultTimeout(ms) {
    this.#timeout = ms;
  }

  async setViewport({ width, height, deviceScaleFactor = 1, isMobile = false, hasTouch = false }) {
    if (isMobile || hasTouch || deviceScaleFactor !== 1) {
      throw new Error('WebKit here has no touch, no mobile viewport and no device scale: ' +
        'WebKitWebDriver offers none of them');
    }
    await this.command('POST', '/window/rect', { width, height }, 'Set Window Rect');
  }

  on(event, handler) {
    if (!this.#handlers[event]) {
      throw new Error(`WebKit's pages here tell of no ${event} events`);
    }
    this.#handlers[event].push(handler);
  }

  // window[name](...args) in the page calls fn(...args) here. A page cannot call out to a
  // WebDriver client: the call reaches fn with the next command that runs script in the page,
  // and its promise in the page resolves to nothing, not to what fn returns.
  async exposeFunction(name, fn) {
    this.#exposed.set(name, fn);
    this.#scripts.push(callText(exposeToNode, [name]));
  }

  // The script runs in every document this page loads from now on, before the page's own.
  async evaluateOnNewDocument(fn, ...args) {
    this.#scripts.push(callText(fn, args));
  }

  async goto(url, { waitUntil = 'load' } = {}) {
    if (waitUntil !== 'load') {
      throw new Error(`WebKit's pages here wait for the load event alone, not ${waitUntil}`);
    }
    const named = new URL(url);
    named.searchParams.set(PAGE_PARAMETER, this.#token);
    await this.command('POST', '/url', { url: named.href }, `Navigate To ${url}`);
    if (!(await this.evaluate(() => window.kestravoPageScripts === true))) {
      throw new Error(`${url} came without the page's scripts: serve it with startServer of ` +
        "launch.mjs, which puts them in");
    }
  }

  title() {
    return this.command('GET', '/title', undefined, 'Get Title');
  }

  // Loads the page's document again, as the browser's reload button does, and waits for its
  // load event.
  async reload({ waitUntil = 'load' } = {}) {
    if (waitUntil !== 'load') {
      throw new Error(`WebKit's pages here wait for the load event alone, not ${waitUntil}`);
    }
    await this.command('POST', '/refresh', {}, 'Refresh');
  }

  // Runs fn(...args) in the page, awaits what it returns, and resolves to that; what the page
  // noted comes back with it and goes to the handlers and exposed functions first.
  async evaluate(fn, ...args) {
    const key = JSON.stringify(NOTES_KEY);
    // The driver awaits the promise that the script returns.
    const script = `return (async (args) => {
        const value = await (${fn})(...args);
        return { value: value === undefined ? null : value };
      })([...arguments]).catch((error) => ({ thrown: String(error?.stack || error) })).then((answer) => {
        answer.noted = JSON.parse(sessionStorage.getItem(${key}) ?? '[]');
        sessionStorage.removeItem(${key});
        return answer;
      });`;
    const firstLine = String(fn).trim().split('\n')[0].slice(0, 100);
    const answer = await this.command('POST', '/execute/sync', { script, args }, `Execute Script (${firstLine})`);
    for (const note of answer.noted) {
      if (note.event === 'call') {
        await this.#exposed.get(note.name)(...note.args);
        continue;
      }
      const detail = note.event === 'pageerror' ? new Error(note.message)
        : { url: () => note.url, status: () => note.status };
      this.#handlers[note.event].forEach((handler) => handler(detail));
    }
    if (answer.thrown !== undefined) {
      throw new Error(`the page threw: ${answer.thrown}`);
    }
    return answer.value;
  }

  $eval(selector, fn, ...args) {
    return this.evaluate(`(selector, ...rest) => (${fn})(document.querySelector(selector), ...rest)`,
      selector, ...args);
  }

  $$eval(selector, fn, ...args) {
    return this.evaluate(`(selector, ...rest) => (${fn})([...document.querySelectorAll(selector)], ...rest)`,
      selector, ...args);
  }

  // An element by its selector, with what the tests ask of one: where it is on the page.
  async $(selector) {
    if (!(await this.evaluate((chosen) => document.querySelector(chosen) !== null, selector))) {
      return null;
    }
    return {
      boundingBox: () => this.evaluate((chosen) => {
        const { x, y, width, height } = document.querySelector(chosen).getBoundingClientRect();
        return { x, y, width, height };
      }, selector),
    };
  }

  async click(selector) {
    const element = await this.command('POST', '/element', { using: 'css selector', value: selector },
      `Find Element ${selector}`);
    const [id] = Object.values(element);
    await this.command('POST', `/element/${id}/click`, {}, `Element Click ${selector}`);
  }

  // Evaluates fn(...args) in the page until it is true, every POLL_MS. Commands the driver
  // refuses while the page is between two documents are tried again.
  async waitForFunction(fn, { timeout = this.#timeout } = {}, ...args) {
    const giveUp = Date.now() + timeout;
    let lastError;
    while (Date.now() < giveUp) {
      try {
        if (await this.evaluate(fn, ...args)) {
          return;
        }
      } catch (error) {
        if (!(error instanceof WebDriverError)) {
          throw error;
        }
        lastError = error;
      }
      await sleep(POLL_MS);
    }
    throw new Error(`waited ${timeout / 1000} s for ${String(fn).split('\n')[0]}` +
      (lastError ? ` (last refusal: ${lastError.message})` : ''));
  }

  // Resolves once the page has loaded another document. The document it has now is marked,
  // before any command sent after this call.
  async waitForNavigation({ timeout = this.#timeout } = {}) {
    await this.evaluate(() => {
      window.kestravoLeft = true;
    });
    await this.waitForFunction(() => window.kestravoLeft === undefined && document.readyState === 'complete',
      { timeout });
  }

  // The view's pixels, cropped to clip; WebKit's screenshot of an element loses rows of a
  // WebGL canvas, the view's does not.
  async screenshot({ type = 'png', clip } = {}) {
    if (type !== 'png' || (clip?.scale ?? 1) !== 1) {
      throw new Error('WebKit takes the view as PNG at its own scale alone');
    }
    const view = Buffer.from(await this.command('GET', '/screenshot', undefined, 'Take Screenshot'), 'base64');
    if (!clip) {
      return view;
    }
    const whole = PNG.sync.read(view);
    const [x, y, width, height] = [clip.x, clip.y, clip.width, clip.height].map(Math.round);
    if (x < 0 || y < 0 || x + width > whole.width || y + height > whole.height) {
      throw new Error(`the clip ${width}x${height} at (${x}, ${y}) leaves the ${whole.width}x${whole.height} view`);
    }
    const part = new PNG({ width, height });
    PNG.bitblt(whole, part, x, y, width, height, 0, 0);
    return PNG.sync.write(part);
  }

  // Ends the session: MiniBrowser closes. A page closed already stays closed.
  async close() {
    if (!scriptsByPage.has(this.#token)) {
      return;
    }
    scriptsByPage.delete(this.#token);
    this.#onClose();
    await this.command('DELETE', '', undefined, 'Delete Session');
  }

  #actions(sources) {
    return this.command('POST', '/actions', { actions: sources }, 'Perform Actions');
  }

  #pointerActions(actions) {
    return this.#actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
  }
}

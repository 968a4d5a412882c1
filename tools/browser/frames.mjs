// The demo in a tab and its frames: the page opened with what goes wrong in it collected, the
// frames the program draws counted from its first, and, for a test that must see one exact
// frame, the frames held after a given one and the canvas read back right after the frames it
// names.
import { WAIT_LIMIT_MS } from './waits.mjs';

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

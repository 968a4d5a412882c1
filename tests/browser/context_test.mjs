// The demo's page when the browser takes its WebGL context away, as a phone does to a tab in
// the background or short of memory. WEBGL_lose_context, the extension through which a page
// can try this, loses the canvas's context and gives it back as the browser would. The page
// must ask for no frames while the context is lost, say so under the canvas, and start the
// demo afresh when the context comes back or its button is pressed, with the camera where
// the visitor left it.
import assert from 'node:assert/strict';
import { FRAMES_TO_SHOW_INPUT, assertEarthAtCentre, assertSunDeadCentre, withDemo } from './page_test.mjs';
import { grabCanvas } from '../../tools/browser/canvas.mjs';
import { startCountingFrames, waitForFrames } from '../../tools/browser/frames.mjs';

// Animation frames the browser shows with the context lost before the test judges what the
// page did meanwhile: the demo draws one in each when it runs.
const FRAMES_WHILE_LOST = 10;

// For openDemo's beforeLoad: collects in window.callsWhileLost the name of every WebGL call
// made on a lost context, from before the page's own scripts run. isContextLost is the one
// call meant for that time, and is not counted.
function collectCallsWhileLost(page) {
  return page.evaluateOnNewDocument(() => {
    window.callsWhileLost = [];
    const prototype = WebGLRenderingContext.prototype;
    const isContextLost = prototype.isContextLost;
    for (const name of Object.getOwnPropertyNames(prototype)) {
      const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
      if (typeof descriptor.value !== 'function' || name === 'isContextLost') {
        continue;
      }
      const original = descriptor.value;
      prototype[name] = function (...callArgs) {
        if (isContextLost.call(this)) {
          window.callsWhileLost.push(name);
        }
        return original.apply(this, callArgs);
      };
    }
  });
}

// Loses the demo's context, then lets the browser show FRAMES_WHILE_LOST animation frames.
// What the page did and shows then: the frames it drew meanwhile, the line under the canvas
// with its button, and where they lie.
export function loseContext(page) {
  return page.evaluate(async (frames) => {
    window.loseContext = Module.ctx.getExtension('WEBGL_lose_context');
    const drawnBefore = window.framesDrawn;
    window.loseContext.loseContext();
    for (let frame = 0; frame < frames; ++frame) {
      await new Promise(requestAnimationFrame);
    }
    const line = document.getElementById('context-lost');
    const shown = (element) => element.getClientRects().length > 0;
    return {
      framesDrawn: window.framesDrawn - drawnBefore,
      line: shown(line) ? line.innerText : null,
      button: shown(document.getElementById('restart')),
      underCanvas: line.getBoundingClientRect().top >= document.getElementById('canvas').getBoundingClientRect().bottom,
    };
  }, FRAMES_WHILE_LOST);
}

// Waits for the page to load itself again after `action`, and for the demo's first frame.
export async function restartedBy(page, action) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), action()]);
  await startCountingFrames(page);
  await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
  assert.equal(await page.$eval('#context-lost', (line) => line.hidden), true, 'the line is still shown');
}

export const cases = [
  {
    name: 'a lost context that comes back: no frame and no GL call meanwhile, then the demo afresh with the Earth at the centre',
    async run(context) {
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        const shown = await loseContext(page);
        assert.equal(shown.framesDrawn, 0, 'frames were drawn with the context lost');
        assert.deepEqual(await page.evaluate(() => window.callsWhileLost), []);
        assert.ok(shown.line && shown.button, 'no line and button under the canvas');

        await restartedBy(page, () => page.evaluate(() => window.loseContext.restoreContext()));
        assertEarthAtCentre(await grabCanvas(page));
        assert.deepEqual(problems, []);
      }, { beforeLoad: collectCallsWhileLost });
    },
  },
  {
    name: 'a lost context that stays lost: a line under the canvas says so, and its button restarts the demo with the camera kept',
    async run(context) {
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        // Turned to the sun first: the restarted demo must face it still.
        for (let press = 0; press < 27; ++press) {
          await page.keyboard.press('a');
        }
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        const shown = await loseContext(page);
        assert.match(shown.line ?? '', /WebGL.*comes back by itself/s);
        assert.ok(shown.button && shown.underCanvas, 'the button is not shown, or not under the canvas');

        await restartedBy(page, () => page.click('#restart'));
        assertSunDeadCentre(await grabCanvas(page));
        assert.deepEqual(problems, []);
      });
    },
  },
];

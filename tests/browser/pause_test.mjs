// The demo's pause in a real browser: the button by the canvas, the start of a browser set to
// reduce motion, and Module.demoPause, through which the page's other scripts pause the demo
// and draw the moment as it stands again. Judged by what a visitor sees (the button's name, the
// canvas) and by what the program holds: the frames it draws and its two animation angles.
import assert from 'node:assert/strict';
import { grabCanvas } from '../../tools/browser/canvas.mjs';
import {
  controlFrames,
  framesDrawn,
  startCountingFrames,
  waitForFrameDrawn,
  waitForFrames,
} from '../../tools/browser/frames.mjs';
import { assertEarthAtCentre, assertSunDeadCentre, withDemo } from './page_test.mjs';

// How long a paused page is watched for a frame that must not come: in the browser's own
// animation frames, which come whatever the machine's speed (the program draws one frame in
// each, when it plays).
const STILL_FRAMES = 60;
const TURNS_TO_THE_SUN = 27; // presses of A, 5 degrees each

// Resolves once the browser has shown `count` more animation frames of the page.
function browserFrames(page, count) {
  return page.evaluate((left) => new Promise((resolve) => {
    const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);
}

// The animation as the program holds it: the Earth's spin and the Moon's orbit, in degrees.
function animationMoment(page) {
  return page.evaluate(() => [HEAPF32[Module._earthSpin / 4], HEAPF32[Module._moonOrbit / 4]]);
}

function buttonName(page) {
  return page.$eval('#pause', (button) => button.textContent);
}

// How many pixels of two pictures of the canvas, as grabCanvas reads them, differ.
function differingCanvasPixels(a, b) {
  let differing = 0;
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      differing += a.at(x, y).some((channel, i) => channel !== b.at(x, y)[i]) ? 1 : 0;
    }
  }
  return differing;
}

// A browser set to reduce motion. Chromium is told so as a visitor's setting would; the other
// engines' drivers offer no such setting, so their page gets the answer from matchMedia.
async function reducingMotion(page, engine) {
  if (engine === 'chromium') {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    return;
  }
  await page.evaluateOnNewDocument(() => {
    const matchMedia = window.matchMedia;
    window.matchMedia = function (query) {
      const answer = matchMedia.call(this, query);
      if (!/prefers-reduced-motion:\s*reduce/.test(query)) {
        return answer;
      }
      return Object.create(answer, { matches: { value: true } });
    };
  });
}

export const cases = [
  {
    name: 'the Pause button stops the frames and the animation, the canvas stays as it was, and Play starts them again',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await waitForFrames(page, 5);
        assert.equal(await buttonName(page), 'Pause');
        await page.click('#pause');
        assert.equal(await buttonName(page), 'Play');

        const frames = await framesDrawn(page);
        const moment = await animationMoment(page);
        const image = await grabCanvas(page);
        await browserFrames(page, STILL_FRAMES);
        assert.equal(await framesDrawn(page), frames, 'frames were drawn while paused');
        assert.deepEqual(await animationMoment(page), moment, 'the animation went on while paused');
        assert.equal(differingCanvasPixels(await grabCanvas(page), image), 0, 'the paused canvas changed');

        await page.click('#pause');
        assert.equal(await buttonName(page), 'Pause');
        await waitForFrames(page, 5);
        const [spin] = await animationMoment(page);
        assert.notEqual(spin, moment[0], 'the Earth does not turn again after Play');
      });
    },
  },
  {
    name: 'paused, the keys still fly the camera, and the page shows the same moment from where it looks now',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await page.evaluate(() => Module.demoPause.set(true)); // the focus stays on the canvas
        const moment = await animationMoment(page);
        const frames = await framesDrawn(page);
        for (let press = 0; press < TURNS_TO_THE_SUN; ++press) {
          await page.keyboard.press('a');
        }
        await browserFrames(page, 3);
        assertSunDeadCentre(await grabCanvas(page));
        assert.deepEqual(await animationMoment(page), moment, 'the animation went on while paused');
        // One frame at most for each frame the browser showed while the keys came.
        const redrawn = (await framesDrawn(page)) - frames;
        assert.ok(redrawn >= 1 && redrawn <= TURNS_TO_THE_SUN, `${redrawn} frames for ${TURNS_TO_THE_SUN} keys`);
      });
    },
  },
  {
    name: 'a browser set to reduce motion gets the first frame, then the pause, the button reading Play',
    async run(context) {
      await withDemo(context, async (page) => {
        await waitForFrameDrawn(page, 1);
        await browserFrames(page, STILL_FRAMES);
        assert.equal(await page.evaluate(() => window.frameControl.drawn), 1, 'frames after the first');
        assert.equal(await buttonName(page), 'Play');
        assert.equal(await page.evaluate(() => Module.demoPause.paused), true);
        assertEarthAtCentre(await grabCanvas(page));

        await page.click('#pause');
        assert.equal(await buttonName(page), 'Pause');
        await waitForFrameDrawn(page, 10);
      }, {
        async beforeLoad(page) {
          await reducingMotion(page, context.engine);
          await page.evaluateOnNewDocument(controlFrames, Number.MAX_SAFE_INTEGER);
        },
      });
    },
  },
  {
    name: "Module.demoPause: ready with the program, set as the button, and redraw() keeps the moment",
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        assert.equal(await page.evaluate(() => window.pauseReady), true, 'kestravo-pause-ready came without demoPause');
        await page.evaluate(() => {
          window.changes = [];
          Module.demoPause.onChange((paused) => window.changes.push(paused));
        });
        // A redraw, and how many frames it drew right away: none while playing.
        const redraw = () => page.evaluate(() => {
          const before = window.framesDrawn;
          Module.demoPause.redraw();
          return window.framesDrawn - before;
        });
        assert.equal(await redraw(), 0, 'redraw() drew while playing');

        await page.evaluate(() => Module.demoPause.set(true));
        await page.evaluate(() => Module.demoPause.set(true));
        assert.deepEqual(await page.evaluate(() => window.changes), [true]);
        assert.equal(await buttonName(page), 'Play');
        assert.equal(await page.evaluate(() => Module.demoPause.paused), true);

        const moment = await animationMoment(page);
        const image = await grabCanvas(page);
        for (let time = 0; time < 3; ++time) {
          assert.equal(await redraw(), 1, 'redraw() drew no frame while paused');
          await browserFrames(page, 1);
        }
        assert.deepEqual(await animationMoment(page), moment, 'redraw() moved the animation on');
        assert.equal(differingCanvasPixels(await grabCanvas(page), image), 0, 'redraw() drew another moment');

        await page.evaluate(() => Module.demoPause.set(false));
        assert.deepEqual(await page.evaluate(() => window.changes), [true, false]);
        assert.equal(await buttonName(page), 'Pause');
        await waitForFrames(page, 3);
      }, {
        beforeLoad: (page) => page.evaluateOnNewDocument(() => {
          document.addEventListener('kestravo-pause-ready', () => {
            window.pauseReady = typeof Module.demoPause?.set === 'function';
          });
        }),
      });
    },
  },
];

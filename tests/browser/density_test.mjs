// The page on screens of other densities: the canvas's drawing buffer has a pixel for each of
// the screen's under its box, and follows the density when it changes, while the program goes
// on seeing its 640x480 window. Judged by the picture: at density 2 the page draws what the
// desktop program draws in a 1280x960 window, a drag turns the view by the page pixels it
// crosses, and a change of density leaves the picture whole and sharp. Chromium and Firefox
// emulate a density; WebKitWebDriver cannot (tools/browser/density.mjs), and its cases are
// skipped with that reason.
import assert from 'node:assert/strict';
import { VIEWS, differingPixels, framesOfView } from './batch_test.mjs';
import { LIT_CHANNEL_TOLERANCE } from './engines_test.mjs';
import { FRAMES_TO_SHOW_INPUT, assertEarthAtCentre, assertSunDeadCentre, withDemo } from './page_test.mjs';
import { grabCanvasAtDensity } from '../../tools/browser/canvas.mjs';
import { atDensity, canvasSize, sharpSize } from '../../tools/browser/density.mjs';
import { desktopFrame } from '../../tools/browser/desktop.mjs';
import { startCountingFrames, waitForFrames } from '../../tools/browser/frames.mjs';
import { SkippedCase } from '../../tools/browser/launch.mjs';
import { CANVAS_HEIGHT, CANVAS_WIDTH, CONTROLS_TEXT } from './expected_program.mjs';

// The frame of each view held to the desktop's. The screenshot tool lets the program run on
// while it resizes the window and until the keys are typed, and the frame must come after
// that: far enough on that a busy machine's delays leave room.
const COMPARED_FRAME = 300;
const DENSITY = 2; // a Retina laptop's
// The most of the canvas's pixels that may differ from the desktop's at all: four times the
// share that the two roundings make.
const MAX_DIFFERING_SHARE = 0.0025;

function requireDensities(engine) {
  if (engine === 'webkit') {
    throw new SkippedCase('WebKitWebDriver cannot give a tab another density (no device scale)');
  }
}

// The page's canvas as WebGL reads it, rows from the bottom up, against a picture whose rows
// run from the top down: the pixels in which a colour channel differs by more than `tolerance`.
function differingFromPicture(canvas, picture, tolerance = 0) {
  const row = picture.width * 4;
  const flipped = Buffer.alloc(canvas.length);
  for (let y = 0; y < picture.height; ++y) {
    canvas.copy(flipped, (picture.height - 1 - y) * row, y * row, (y + 1) * row);
  }
  // Only the colour is compared: the desktop's window has no alpha to read.
  for (let i = 3; i < flipped.length; i += 4) {
    flipped[i] = picture.data[i];
  }
  return differingPixels(flipped, picture.data, tolerance);
}

// A drag of `length` page pixels to the left from the canvas's centre, in 27 steps.
async function dragLeft(page, length) {
  const box = await (await page.$('#canvas')).boundingBox();
  const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x - length, from.y, { steps: 27 });
  await page.mouse.up();
}

// The drawing buffer is sharp for the canvas's box at the page's density: asserted.
async function assertSharp(page, expectedDensity) {
  const size = await canvasSize(page);
  assert.equal(size.density, expectedDensity, 'the tab has another density');
  assert.deepEqual(size.buffer, sharpSize(size), `a ${size.box.join('x')} box at density ${size.density}`);
  return size;
}

export const cases = [
  // Every frame the program draws, projection and all, is the same at any density: only the
  // pixels are smaller. The views of batch_test.mjs, reached by the same keys on both. The
  // desktop's GL and the page's emulation round a little differently where textures are
  // sampled and the halo is blended, as the engines do among themselves: at density 1 as at
  // 2, a few hundred pixels (176 of the sun view's at density 1, 806 at 2) are a level apart.
  // So each pixel is held within the engines' tolerance, and only a small share may differ
  // at all: a fault in the geometry, the Earth moved or scaled by a pixel, moves thousands of
  // pixels by tens of levels.
  {
    name: `at density ${DENSITY} the canvas shows frame ${COMPARED_FRAME} as the desktop program ` +
      `draws it in a ${CANVAS_WIDTH * DENSITY}x${CANVAS_HEIGHT * DENSITY} window, each pixel within ` +
      `${LIT_CHANNEL_TOLERANCE} levels`,
    // Twice run.mjs's deadline: two views, each drawn for 300 frames at four times the pixels,
    // and each drawn again by the desktop program.
    deadlineMs: 480000,
    async run({ browser, url, engine }) {
      requireDensities(engine);
      const [width, height] = [CANVAS_WIDTH * DENSITY, CANVAS_HEIGHT * DENSITY];
      const problems = [];
      for (const name of ['the sun', 'the start view']) {
        const view = { ...VIEWS.find((candidate) => candidate.name === name), frames: [COMPARED_FRAME] };
        const inPage = (await framesOfView(browser, url, view, { beforeLoad: atDensity(DENSITY) }))[COMPARED_FRAME];
        const onDesktop = await desktopFrame({ width, height, keys: view.keys, frame: COMPARED_FRAME });
        assert.equal(inPage.length, width * height * 4, `${name}: the drawing buffer is not ${width}x${height}`);
        assert.deepEqual([onDesktop.width, onDesktop.height], [width, height]);
        const differing = differingFromPicture(inPage, onDesktop);
        const beyond = differingFromPicture(inPage, onDesktop, LIT_CHANNEL_TOLERANCE);
        console.log(`        ${name}, frame ${COMPARED_FRAME}: ${differing} pixels differ, ${beyond} by more than ${LIT_CHANNEL_TOLERANCE} levels`);
        if (beyond > 0 || differing > MAX_DIFFERING_SHARE * width * height) {
          problems.push(`${name}: ${differing} pixels differ, ${beyond} by more than ${LIT_CHANNEL_TOLERANCE} levels`);
        }
      }
      assert.deepEqual(problems, []);
    },
  },
  // The program's window stays 640 pixels wide whatever the density, so a drag across 135 of
  // the box's 640 page pixels turns 135 degrees. Were the mouse measured in the drawing
  // buffer's pixels, it would turn 270 at density 2, 202.5 at density 1.5. And the program
  // prints its controls as ever.
  ...[1.5, DENSITY, 3].map((density) => ({
    name: `at density ${density} the drawing buffer is sharp, and a drag of 135 page pixels to the left ` +
      'turns the view 135 degrees, to the sun dead centre',
    async run({ engine, ...context }) {
      requireDensities(engine);
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        await assertSharp(page, density);
        assert.equal(await page.$eval('#output', (pre) => pre.textContent), CONTROLS_TEXT);
        await dragLeft(page, 135);
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertSunDeadCentre(await grabCanvasAtDensity(page));
        assert.deepEqual(problems, []);
      }, { beforeLoad: atDensity(density) });
    },
  })),
  // The screen changes under the running page: the density alone, as when its window is
  // moved to another screen, or the window's size with it, as when a phone is turned and the
  // canvas's box grows to its full 640 pixels and shrinks back. The drawing buffer follows,
  // and the next frames fill it whole, the Earth still in the middle: were the viewport left
  // as it was, the picture would keep to one corner of a larger buffer, or be cut by a
  // smaller one. Chromium's emulated density reaches the page's devicePixelRatio and its media
  // queries, but no media query's listener hears of the change, as it does in a real
  // Chromium moved to another screen; only Firefox's emulation tells the page.
  ...[
    {
      name: 'the density alone changes',
      start: { width: 800, height: 800, density: 1 },
      changes: [{ density: DENSITY }, { density: 3 }, { density: 1 }],
      engines: ['firefox'],
    },
    {
      name: 'a phone-sized window at density 3 is turned and turned back',
      start: { width: 390, height: 844, density: 3 },
      changes: [{ width: 844, height: 390 }, { width: 390, height: 844 }],
      engines: ['chromium', 'firefox'],
    },
    // Paused, no frame comes by itself to fill the cleared buffer: the page draws the frame
    // as it stands once more.
    {
      name: 'a phone-sized window at density 3 is turned and turned back',
      start: { width: 390, height: 844, density: 3 },
      changes: [{ width: 844, height: 390 }, { width: 390, height: 844 }],
      engines: ['chromium', 'firefox'],
      paused: true,
    },
  ].map(({ name, start, changes, engines, paused }) => ({
    name: `while the demo ${paused ? 'stands paused' : 'runs'}, ${name}: the drawing buffer follows, ` +
      'and the picture stays whole',
    async run({ engine, ...context }) {
      requireDensities(engine);
      if (!engines.includes(engine)) {
        throw new SkippedCase("Chromium's emulated change of density reaches no media query listener " +
          '(DevTools protocol), so the page cannot hear of it');
      }
      const toScreen = (page, { width, height, density }) =>
        page.setViewport({ width, height, deviceScaleFactor: density });
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        if (paused) {
          if (!(await page.evaluate(() => Module.demoPause !== undefined))) {
            throw new SkippedCase('the page has no pause (Module.demoPause) to stand in');
          }
          await page.evaluate(() => Module.demoPause.set(true));
        }
        let screen = start;
        for (const change of changes) {
          screen = { ...screen, ...change };
          await toScreen(page, screen);
          await page.waitForFunction(() => {
            const canvas = document.getElementById('canvas');
            const box = canvas.getBoundingClientRect();
            return canvas.width === Math.round(box.width * window.devicePixelRatio) &&
              canvas.height === Math.round(box.height * window.devicePixelRatio);
          });
          await assertSharp(page, screen.density);
          if (!paused) {
            await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
          }
          assertEarthAtCentre(await grabCanvasAtDensity(page));
        }
        assert.deepEqual(problems, []);
      }, { beforeLoad: (page) => toScreen(page, start) });
    },
  })),
];

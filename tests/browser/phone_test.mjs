// The demo's page on a phone: Chromium emulating one (support.mjs's PHONE), driven by real
// touch events, judged as page_test.mjs judges the desktop page: by what the page shows.
// On a phone the canvas is shown 358 CSS pixels wide, so a canvas pixel is 358/640 of a
// screen pixel, and positions reach the program in whole canvas pixels.
import assert from 'node:assert/strict';
import {
  CENTRE_X,
  CENTRE_Y,
  FRAMES_TO_SHOW_INPUT,
  assertSunDeadCentre,
  distanceToEarth,
  findEarth,
  withDemo,
} from './page_test.mjs';
import {
  CANVAS_HEIGHT,
  CANVAS_WIDTH,
  PHONE,
  asPhone,
  grabCanvas,
  startCountingFrames,
  waitForFrames,
} from '../../tools/browser/support.mjs';

// The buttons, named as the controls text names what they do.
const KEY_BUTTONS = ['move forward', 'move backward', 'turn left', 'turn right', 'look down', 'look up'];
const FLY_BUTTON = 'fly forward';
const MOVE_STEP = 0.5; // world units moved by one press of W or one frame of flying
const HELD_STEPS = 160; // steps a held button takes before it is released: 80 units
// Gestures that scroll or zoom a page, each the paths of its fingers from a place `at`:
// where each finger is at `t`, from 0 (the touch) to 1 (the lift).
const GESTURES = {
  'a swipe up': [(at, t) => ({ x: at.x, y: at.y - 150 * t })],
  'a pinch open': [
    (at, t) => ({ x: at.x - 15 - 80 * t, y: at.y }),
    (at, t) => ({ x: at.x + 15 + 80 * t, y: at.y }),
  ],
};
const GESTURE_STEPS = 10; // moves of each finger along its path

// The centre of the button named `label`, in the page's CSS pixels.
async function buttonCentre(page, label) {
  const box = await (await page.$(`[aria-label="${label}"]`)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// The point `x` CSS pixels right of the canvas's left edge, halfway down it.
async function acrossCanvas(page, x) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + x, y: box.y + box.height / 2 };
}

// Counts the key events that reach the page (the program acts on each), from now on.
function countKeyEvents(page) {
  return page.evaluate(() => {
    window.keyEvents = 0;
    window.addEventListener('keydown', () => {
      window.keyEvents += 1;
    }, true);
  });
}

// A tap that lifts the finger as soon as it touches: both touch events are sent at once, and
// the page handles them one right after the other. A tap that waited for the page to answer
// the touch before lifting (as puppeteer's tap does) could last longer than the half second
// after which a held button repeats its key, on a busy machine, and press it more than once.
async function quickTap(session, { x, y }) {
  const point = { x: Math.round(x), y: Math.round(y) };
  await Promise.all([
    session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] }),
    session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
  ]);
}

// The page as it lies on the screen: its width against the screen's, the canvas's box and
// drawing buffer, and which of the touch controls show.
function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const shown = (element) => element !== null && element.getClientRects().length > 0;
    return {
      // The phone's own screen: a mobile browser widens its window to a page too wide for
      // the screen, and zooms out to show it all, so the window's width would hide that.
      screenWidth: window.screen.width,
      screenHeight: window.screen.height,
      pageWidth: document.documentElement.scrollWidth,
      canvas: canvas.getBoundingClientRect().toJSON(),
      buffer: [canvas.width, canvas.height],
      buttons: [...document.querySelectorAll('#touch-controls button')]
        .filter(shown)
        .map((button) => button.getAttribute('aria-label')),
      help: shown(document.getElementById('touch-help')),
    };
  });
}

// The Earth straight ahead and nearer by `expected` units, within what the steps around a
// press and a release and the Earth's size in pixels allow.
function assertFlewStraightAhead(before, after, expected, what) {
  assert.ok(Math.abs(after.x - CENTRE_X) <= 3 && Math.abs(after.y - CENTRE_Y) <= 3,
    `the Earth is no longer straight ahead, but at (${after.x}, ${after.y})`);
  const travelled = distanceToEarth(before) - distanceToEarth(after);
  assert.ok(Math.abs(travelled - expected) <= 0.15 * expected + 5, `moved ${travelled} units for ${what}`);
}

// The Earth's height in pixels stays what it was: the camera has not moved.
function assertStayed(before, after) {
  assert.ok(Math.abs((after.bottom - after.top) - (before.bottom - before.top)) <= 1,
    `the Earth went from ${before.bottom - before.top} to ${after.bottom - after.top} pixels`);
}

export const cases = [
  ...[
    { screen: 'a 390x844 phone', viewport: {} },
    { screen: 'a 320x568 phone', viewport: { width: 320, height: 568 } },
  ].map(({ screen, viewport }) => ({
    name: `on ${screen} the page fits the screen, the canvas whole at 4:3, with the touch controls`,
    async run(context) {
      const onThisPhone = (page) => page.setViewport({ ...PHONE, ...viewport });
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        const shown = await layout(page);
        assert.ok(shown.pageWidth <= shown.screenWidth,
          `the page is ${shown.pageWidth} wide on ${shown.screenWidth}`);
        const { left, right, top, bottom, width, height } = shown.canvas;
        assert.ok(left >= 0 && right <= shown.screenWidth && top >= 0 && bottom <= shown.screenHeight,
          `the canvas lies at ${JSON.stringify(shown.canvas)}`);
        assert.ok(Math.abs(height - (width * 3) / 4) <= 0.5, `the canvas is shown ${width}x${height}`);
        assert.deepEqual(shown.buffer, [CANVAS_WIDTH, CANVAS_HEIGHT]);
        assert.deepEqual(shown.buttons.sort(), [...KEY_BUTTONS, FLY_BUTTON].sort());
        assert.ok(shown.help, 'the line on the touch controls is not shown');

        // The scene is whole and unmoved: the start view, with the Earth at its centre.
        const earth = findEarth(await grabCanvas(page));
        assert.ok(Math.abs(earth.x - CENTRE_X) <= 3 && Math.abs(earth.y - CENTRE_Y) <= 3,
          `Earth at (${earth.x}, ${earth.y})`);
        assert.deepEqual(problems, []);
      }, { beforeLoad: onThisPhone });
    },
  })),
  {
    name: 'on a desktop the page has no touch controls, until a touch screen is first touched',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        const before = await layout(page);
        assert.deepEqual([before.buttons, before.help], [[], false]);
        assert.equal(before.canvas.width, CANVAS_WIDTH);
        const onCanvas = await acrossCanvas(page, CANVAS_WIDTH / 2);
        await page.touchscreen.tap(onCanvas.x, onCanvas.y);
        const after = await layout(page);
        assert.equal(after.buttons.length, KEY_BUTTONS.length + 1);
        assert.ok(after.help, 'the line on the touch controls is not shown');
      });
    },
  },
  // A drag from screen pixel 179 of the canvas, its centre, canvas pixel 320, to screen pixel
  // 104, canvas pixel 185.9, which the program gets as 185: 135 pixels of the canvas, 135
  // degrees, as a drag across the same part of the desktop's canvas. Alone, and with a second
  // finger holding "fly forward" for part of the way: the right button goes down and up where
  // the steering finger is, so the view does not jump.
  ...[
    { name: '', flying: null },
    { name: ', with another finger holding "fly forward" on the way', flying: { from: 8, until: 12 } },
  ].map(({ name, flying }) => ({
    name: `a drag of 75 screen pixels left across the phone's canvas turns the view 135 degrees${name}`,
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        assert.equal((await layout(page)).canvas.width, 358);
        const from = await acrossCanvas(page, 179);
        const fly = await buttonCentre(page, FLY_BUTTON);
        const steering = await page.touchscreen.touchStart(from.x, from.y);
        let flyingFinger = null;
        for (let step = 1; step <= 15; ++step) {
          await steering.move(from.x - 5 * step, from.y);
          if (step === flying?.from) {
            flyingFinger = await page.touchscreen.touchStart(fly.x, fly.y);
            await waitForFrames(page, 10);
          } else if (step === flying?.until) {
            await flyingFinger.end();
          }
        }
        await steering.end();
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertSunDeadCentre(await grabCanvas(page));
      }, { beforeLoad: asPhone });
    },
  })),
  {
    name: '27 taps of "turn left" turn the view 135 degrees left, to the sun, as 27 presses of A do',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await countKeyEvents(page);
        const button = await buttonCentre(page, 'turn left');
        const session = await page.createCDPSession();
        for (let tap = 0; tap < 27; ++tap) {
          await quickTap(session, button);
        }
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assert.equal(await page.evaluate(() => window.keyEvents), 27, 'key presses of 27 taps');
        assertSunDeadCentre(await grabCanvas(page));
      }, { beforeLoad: asPhone });
    },
  },
  // The two buttons that move the camera while held, and what counts their steps of half a
  // unit: the key events that "move forward" repeats as a held key does, and the frames drawn
  // while "fly forward" holds the right button down.
  ...[
    { label: 'move forward', steps: 'key events', counter: 'keyEvents' },
    { label: FLY_BUTTON, steps: 'frames drawn', counter: 'framesDrawn' },
  ].map(({ label, steps, counter }) => ({
    name: `"${label}" held moves toward the Earth, half a unit for each of its ${steps}, and stops on release`,
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await countKeyEvents(page);
        const count = () => page.evaluate((name) => window[name], counter);
        const before = findEarth(await grabCanvas(page));
        const button = await buttonCentre(page, label);
        const start = await count();
        const finger = await page.touchscreen.touchStart(button.x, button.y);
        await page.waitForFunction((name, target) => window[name] >= target, {}, counter, start + HELD_STEPS);
        await finger.end();
        const taken = (await count()) - start;
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        const released = findEarth(await grabCanvas(page));
        assertFlewStraightAhead(before, released, MOVE_STEP * taken, `${taken} ${steps}`);

        // Released, it stays where it is, and no key is pressed any more.
        const keyEvents = await page.evaluate(() => window.keyEvents);
        await waitForFrames(page, 60);
        assertStayed(released, findEarth(await grabCanvas(page)));
        assert.equal(await page.evaluate(() => window.keyEvents), keyEvents);
      }, { beforeLoad: asPhone });
    },
  })),
  {
    name: 'fingers moving on the canvas or a button neither scroll nor zoom the page',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        // Below the page, room to scroll into.
        await page.evaluate(() => {
          const room = document.createElement('div');
          room.style.height = '3000px';
          document.body.append(room);
        });
        const places = {
          'the canvas': await acrossCanvas(page, 100),
          'a key button': await buttonCentre(page, 'look down'),
          'the fly button': await buttonCentre(page, FLY_BUTTON),
        };
        for (const [place, at] of Object.entries(places)) {
          for (const [gesture, fingerPaths] of Object.entries(GESTURES)) {
            const fingers = [];
            for (const path of fingerPaths) {
              const start = path(at, 0);
              fingers.push(await page.touchscreen.touchStart(start.x, start.y));
            }
            for (let step = 1; step <= GESTURE_STEPS; ++step) {
              for (const [i, path] of fingerPaths.entries()) {
                const next = path(at, step / GESTURE_STEPS);
                await fingers[i].move(next.x, next.y);
              }
            }
            for (const finger of fingers) {
              await finger.end();
            }
            await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
            const view = await page.evaluate(() =>
              [window.scrollX, window.scrollY, window.visualViewport.scale]);
            assert.deepEqual(view, [0, 0, 1], `${gesture} on ${place} scrolled or zoomed the page`);
          }
        }
      }, { beforeLoad: asPhone });
    },
  },
];

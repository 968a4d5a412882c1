// The demo's page on a phone: Chromium emulating one (phone.mjs's PHONE), driven by real
// touch events, judged as page_test.mjs judges the desktop page: by what the page shows.
// On a phone the canvas is shown 358 CSS pixels wide, so a canvas pixel is 358/640 of a
// screen pixel, and positions reach the program in whole canvas pixels.
import assert from 'node:assert/strict';
import {
  CENTRE_X,
  CENTRE_Y,
  FRAMES_TO_SHOW_INPUT,
  assertEarthAtCentre,
  assertSunDeadCentre,
  distanceToEarth,
  findEarth,
  withDemo,
} from './page_test.mjs';
import { grabCanvas } from '../../tools/browser/canvas.mjs';
import { startCountingFrames, waitForFrames } from '../../tools/browser/frames.mjs';
import { PHONE, asPhone, touchScreen } from '../../tools/browser/phone.mjs';
import { CANVAS_WIDTH } from './expected_program.mjs';

// The buttons by their names, which are what they show: the key, and what it does as the
// controls text says it.
const KEY_BUTTONS = ['W move forward', 'S move backward', 'A turn left', 'D turn right', 'Z look down', 'X look up'];
const FLY_BUTTON = 'hold to fly';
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

// The centre of the button named `label`, in the page's CSS pixels: found by its accessible
// name, as a screen reader or a voice user finds it.
async function buttonCentre(page, label) {
  const box = await (await page.$(`#touch-controls ::-p-aria(${label})`)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// The point `x` CSS pixels right of the canvas's left edge, halfway down it.
async function acrossCanvas(page, x) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + x, y: box.y + box.height / 2 };
}

// The fingers of the gestures below, by their ids on the touch screen.
const STEERING = 0;
const SECOND = 1;
// Places across the phone's canvas, 358 screen pixels wide, in screen pixels from its left
// edge: its middle, a little off the pixel grid as a finger is, and a third of its width.
const CANVAS_MIDDLE = 179.35;
const THIRD = 358 / 3;

// One finger's drag across the canvas, halfway down it: from `from` screen pixels off the
// canvas's left edge, by `by` of them (to the left if negative), in `steps` equal moves.
function drag(from, by, steps) {
  return { from, by, steps };
}

// Makes the drag with the touch screen's steering finger; a second finger, if the drag has
// one, is put down `at` screen pixels across the canvas before move `from` and moves along
// with the steering finger, 10 pixels a move, until it is lifted before move `until`.
async function dragAcross(page, touch, { from, by, steps, secondFinger }) {
  const start = await acrossCanvas(page, from);
  const second = secondFinger ? await acrossCanvas(page, secondFinger.at) : null;
  await touch.press(STEERING, start.x, start.y);
  for (let step = 1; step <= steps; ++step) {
    if (step === secondFinger?.from) {
      await touch.press(SECOND, second.x, second.y + 40);
    } else if (step === secondFinger?.until) {
      await touch.lift(SECOND);
    } else if (step > secondFinger?.from && step < secondFinger?.until) {
      await touch.move(SECOND, second.x + 10 * (step - secondFinger.from), second.y + 40);
    }
    await touch.move(STEERING, start.x + (by * step) / steps, start.y);
  }
  await touch.lift(STEERING);
}

// 27 taps of "A turn left", each short by construction, turn the view 135 degrees from where
// it was: from a view that has not turned, to the sun dead centre. Each tap must press the key
// once: a tap that a busy machine stretched into a held button would repeat it, and the count
// says so before the picture does.
async function assertTurnLeftTapsFaceTheSun(page, touch) {
  const button = await buttonCentre(page, 'A turn left');
  await countKeyEvents(page);
  for (let tap = 0; tap < 27; ++tap) {
    await touch.tap(button.x, button.y);
  }
  await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
  assert.equal(await page.evaluate(() => window.keyEvents), 27, 'key presses of 27 taps');
  assertSunDeadCentre(await grabCanvas(page));
}

// Counts the key events that reach the page (the program acts on each), from now on. Called
// again on the same page, it starts the count over, with the one listener it added before.
function countKeyEvents(page) {
  return page.evaluate(() => {
    if (window.keyEvents === undefined) {
      window.addEventListener('keydown', () => {
        window.keyEvents += 1;
      }, true);
    }
    window.keyEvents = 0;
  });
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
        // What each shows, less what is hidden from screen readers (the fly button's arrow).
        .map((button) => [...button.childNodes]
          .filter((node) => node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') !== 'true')
          .map((node) => node.textContent).join('').replace(/\s+/g, ' ').trim()),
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
        // Sharp: a pixel of the drawing buffer for each of the screen's pixels under the box.
        const density = PHONE.deviceScaleFactor;
        assert.deepEqual(shown.buffer, [Math.round(width * density), Math.round(height * density)]);
        assert.deepEqual(shown.buttons.sort(), [...KEY_BUTTONS, FLY_BUTTON].sort());
        assert.ok(shown.help, 'the line on the touch controls is not shown');

        // The scene is whole and unmoved: the start view, with the Earth at its centre.
        assertEarthAtCentre(await grabCanvas(page));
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
  // degrees, as a drag across the same part of the desktop's canvas. Alone; ending between two
  // screen pixels, at 103.6, canvas pixel 185.2, where a drag measured in whole screen pixels
  // would end at 103, canvas pixel 184.1, and turn 136 degrees; and with a second finger
  // holding "hold to fly" for part of the way, from 179.9 to 104.4, canvas pixels 321.6 to
  // 186.6: the right button goes down and up exactly where the steering finger is, between
  // screen pixels too, so the view does not jump.
  ...[
    { name: '', from: 179, length: 75, flying: null },
    { name: ', its end between two screen pixels', from: 179, length: 75.4, flying: null },
    { name: ', with another finger holding "hold to fly" on the way', from: 179.9, length: 75.5, flying: { from: 8, until: 12 } },
  ].map(({ name, from: start, length, flying }) => ({
    name: `a drag of ${length} screen pixels left across the phone's canvas turns the view 135 degrees${name}`,
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        assert.equal((await layout(page)).canvas.width, 358);
        const from = await acrossCanvas(page, start);
        const fly = await buttonCentre(page, FLY_BUTTON);
        const touch = await touchScreen(page);
        await touch.press(STEERING, from.x, from.y);
        for (let step = 1; step <= 15; ++step) {
          await touch.move(STEERING, from.x - (length * step) / 15, from.y);
          if (step === flying?.from) {
            await touch.press(SECOND, fly.x, fly.y);
            await waitForFrames(page, 10);
          } else if (step === flying?.until) {
            await touch.lift(SECOND);
          }
        }
        await touch.lift(STEERING);
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertSunDeadCentre(await grabCanvas(page));
      }, { beforeLoad: asPhone });
    },
  })),
  // A drag and its reverse turn the view there and back by the same canvas pixels: afterwards
  // the 27 taps of "A turn left" face the sun as from a view that never turned. The drags go a
  // third of the canvas from its centre, between screen pixels, in shapes that the touch
  // screen once got wrong: back in short drags, each within the 15 pixels around its touch
  // where the browser held back the moves of a drag that the page did not claim; and with a
  // second finger on the canvas, which the view once followed.
  ...[
    { name: 'in 7 steps each way', out: [drag(CANVAS_MIDDLE, -THIRD, 7)], back: [drag(CANVAS_MIDDLE - THIRD, THIRD, 7)] },
    {
      name: 'out in one drag, back in short drags of 10 screen pixels',
      out: [drag(CANVAS_MIDDLE, -THIRD, 7)],
      back: Array.from({ length: 12 }, (_, i) => drag(CANVAS_MIDDLE - THIRD + (i * THIRD) / 12, THIRD / 12, 3)),
    },
    {
      name: 'with a second finger put down, moved and lifted on the canvas on the way out',
      out: [{ ...drag(CANVAS_MIDDLE, -THIRD, 7), secondFinger: { at: 40, from: 2, until: 5 } }],
      back: [drag(CANVAS_MIDDLE - THIRD, THIRD, 7)],
    },
  ].map(({ name, out, back }) => ({
    name: `a drag across a third of the phone's canvas and back leaves the view unturned, ${name}`,
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        const touch = await touchScreen(page);
        for (const stroke of [...out, ...back]) {
          await dragAcross(page, touch, stroke);
        }
        await assertTurnLeftTapsFaceTheSun(page, touch);
      }, { beforeLoad: asPhone });
    },
  })),
  {
    name: 'a drag and its reverse leave the view unturned after a tap, a pinch and a touch the browser took over',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        const touch = await touchScreen(page);
        const centre = await acrossCanvas(page, CANVAS_MIDDLE);
        await touch.tap(centre.x + 30.3, centre.y);
        await touch.press(STEERING, centre.x - 20, centre.y);
        await touch.press(SECOND, centre.x + 20, centre.y);
        for (let step = 1; step <= 5; ++step) {
          await touch.move(STEERING, centre.x - 20 - 10 * step, centre.y);
          await touch.move(SECOND, centre.x + 20 + 10 * step, centre.y);
        }
        await touch.lift(SECOND);
        await touch.lift(STEERING);
        // That pinch turned the view by its first finger's 50 screen pixels: back by as much.
        await dragAcross(page, touch, drag(CANVAS_MIDDLE - 70, 50, 5));
        // A finger that the browser takes over lets the button go: a mouse passing over the
        // canvas after it turns nothing.
        await touch.press(STEERING, centre.x, centre.y);
        await touch.cancel();
        await page.mouse.move(centre.x, centre.y + 10);
        await page.mouse.move(centre.x + 50, centre.y + 30, { steps: 5 });

        await dragAcross(page, touch, drag(CANVAS_MIDDLE, -THIRD, 7));
        await dragAcross(page, touch, drag(CANVAS_MIDDLE - THIRD, THIRD, 7));
        await assertTurnLeftTapsFaceTheSun(page, touch);
      }, { beforeLoad: asPhone });
    },
  },
  {
    name: '27 taps of "A turn left" turn the view 135 degrees left, to the sun, as 27 presses of A do',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await assertTurnLeftTapsFaceTheSun(page, await touchScreen(page));
      }, { beforeLoad: asPhone });
    },
  },
  // The two buttons that move the camera while held, and what counts their steps of half a
  // unit: the key events that "move forward" repeats as a held key does, and the frames drawn
  // while "hold to fly" holds the right button down.
  ...[
    { label: 'W move forward', steps: 'key events', counter: 'keyEvents' },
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
          'a key button': await buttonCentre(page, 'Z look down'),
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

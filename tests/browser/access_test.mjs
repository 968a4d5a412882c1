// The page for everyone, in a real browser: a visitor with a keyboard alone goes through the
// whole page and works its controls, the demo's keys act on the focused canvas alone, and the
// page passes the web's own checks: axe-core's rules, no layout shift, a clean console, on the
// desktop and on a phone's narrow screen.
import assert from 'node:assert/strict';
import { axeViolations, watchConsole, watchLayout } from '../../tools/browser/audit.mjs';
import { grabCanvas } from '../../tools/browser/canvas.mjs';
import { startCountingFrames, waitForFrames } from '../../tools/browser/frames.mjs';
import { PHONE } from '../../tools/browser/phone.mjs';
import { CONTROLS_TEXT } from './expected_program.mjs';
import { FRAMES_TO_SHOW_INPUT, assertEarthAtCentre, assertSunDeadCentre, withDemo } from './page_test.mjs';

const TURNS_TO_THE_SUN = 27; // presses of A, 5 degrees each
const NOTHING = 'nothing'; // the focus on no element of the page: on its body, or out of it
// A narrow window, a phone's width, for the engines that cannot be made a phone here (see
// run.mjs): its layout without the touch screen's events.
const NARROW = { width: PHONE.width, height: PHONE.height };

// What Tab goes through on the page as it is shown, in order, and the element that has the
// focus, each named by its id, the address it links to, or, for the frame's controls, the
// switch it is or the group of choices. Every link, button, control and element given a tab
// stop that is shown counts (none has an order of its own); of a group of radio buttons only
// the chosen one is a stop, as Tab goes to it alone. Given `focusStop`, it first puts the
// focus on the stop of that place in the order (negative: from the end).
function focusState(page, focusStop = null) {
  return page.evaluate((nothing, focusStop) => {
    const nameOf = (element) => {
      if (element.id) return `#${element.id}`;
      if (element.dataset.control) return `switch ${element.dataset.control}`;
      if (element.type === 'radio') return `choice of ${element.name}`;
      return element.getAttribute('href') ?? element.localName;
    };
    const stopElements = [...document.querySelectorAll('a[href], button, input, [tabindex]')]
      .filter((element) => element.tabIndex >= 0 && element.getClientRects().length > 0)
      .filter((element) => element.type !== 'radio' || element.checked);
    if (focusStop !== null) {
      stopElements.at(focusStop).focus();
    }
    const stops = stopElements.map(nameOf);
    const element = document.activeElement;
    const active = !element || element === document.body || !document.hasFocus() ? nothing : nameOf(element);
    return { stops, active };
  }, NOTHING, focusStop);
}

async function focused(page) {
  return (await focusState(page)).active;
}

async function tabStops(page) {
  return (await focusState(page)).stops;
}

async function pressTimes(page, key, times) {
  for (let press = 0; press < times; ++press) {
    await page.keyboard.press(key);
  }
}

async function shiftTab(page) {
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
}

// A click in the middle of the element that `selector` finds, or near its top-left corner
// (on the first characters of a text).
const NEAR_CORNER = 5; // CSS pixels in from the corner
async function clickOn(page, selector, { nearCorner = false } = {}) {
  await page.evaluate((chosen) => document.querySelector(chosen).scrollIntoView({ block: 'center' }), selector);
  const box = await (await page.$(selector)).boundingBox();
  const at = nearCorner ? { x: box.x + NEAR_CORNER, y: box.y + NEAR_CORNER }
    : { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.up();
}

function clickCanvas(page) {
  return clickOn(page, '#canvas');
}

// The layouts the audits look at: the desktop's, and a phone's. Chromium is made a phone with
// a touch screen; Firefox and WebKit get a window of a phone's width, and, where asked, the
// touch controls that a touch would show (their drivers have no touch, but the page takes any
// touchstart event).
function layouts(engine, { touched }) {
  const desktop = { name: 'desktop', beforeLoad: () => {} };
  if (engine === 'chromium') {
    return [desktop, { name: 'phone', beforeLoad: (page) => page.setViewport(PHONE) }];
  }
  return [desktop, {
    name: 'narrow window',
    beforeLoad: (page) => page.setViewport(NARROW),
    afterLoad: touched ? (page) => page.evaluate(() => window.dispatchEvent(new Event('touchstart'))) : undefined,
  }];
}

export const cases = [
  // Each walk in a page of its own: past the end Firefox's focus leaves for the browser's own
  // controls, and the page does not get it back there.
  ...[
    { key: 'Tab', from: 'the canvas', order: (stops) => stops },
    { key: 'Shift+Tab', from: 'the last tab stop', order: (stops) => [...stops].reverse() },
  ].map(({ key, from, order }) => ({
    name: `${key} goes from ${from} through the whole page, and on out of it`,
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        const stops = await tabStops(page);
        assert.deepEqual(stops.slice(0, 2), ['#canvas', '#pause']);
        assert.ok(stops.includes('frame.md'), `the tour's link is no tab stop: ${stops}`);
        assert.equal(await focused(page), '#canvas');
        const press = () => (key === 'Tab' ? page.keyboard.press('Tab') : shiftTab(page));

        // From nothing focused, after a click on the page's text: on from there.
        const starts = key === 'Tab'
          ? [{ text: 'h1', expected: '#canvas' }, { text: '#output', expected: stops[2] }]
          : [{ text: '#output', expected: '#pause' }];
        for (const { text, expected } of starts) {
          await clickOn(page, text, { nearCorner: true });
          assert.equal(await focused(page), NOTHING, `a click on ${text}`);
          await press();
          assert.equal(await focused(page), expected, `${key} after a click on ${text}`);
        }

        // Past the last stop the focus leaves the page, or, in WebKit, goes round to the first.
        const walk = order(stops);
        await focusState(page, key === 'Tab' ? 0 : -1);
        const seen = [];
        for (let step = 1; step < walk.length; ++step) {
          await press();
          seen.push(await focused(page));
        }
        assert.deepEqual(seen, walk.slice(1));
        await press();
        const past = await focused(page);
        assert.ok([NOTHING, walk[0]].includes(past), `${key} past the last stop: ${past}`);
      });
    },
  })),
  {
    name: "Enter and Space work the focused control: the pause button, and a link of the tour",
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await page.keyboard.press('Tab');
        assert.equal(await focused(page), '#pause');
        const name = () => page.$eval('#pause', (button) => button.textContent);
        await page.keyboard.press(' ');
        assert.equal(await name(), 'Play', 'Space on the pause button');
        await page.keyboard.press('Enter');
        assert.equal(await name(), 'Pause', 'Enter on the pause button');

        // The next stop is the tour's first link. Enter on it must reach it as a click (the
        // link's own activation), which a key listener that takes Enter would stop; the click is
        // recorded and goes nowhere, so that the page stays to be asked.
        await page.keyboard.press('Tab');
        const link = await focused(page);
        assert.equal(link, 'frame.md');
        await page.evaluate(() => document.addEventListener('click', (event) => {
          window.clickedLink = event.target.closest('a')?.getAttribute('href') ?? null;
          event.preventDefault();
        }, { capture: true, once: true }));
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(() => window.clickedLink), link, 'Enter on a link of the tour');
      });
    },
  },
  {
    name: "the demo's keys fly it only while the canvas has the focus, which a click gives back",
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        await page.keyboard.press('Tab');
        assert.equal(await focused(page), '#pause');
        await pressTimes(page, 'a', TURNS_TO_THE_SUN);
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertEarthAtCentre(await grabCanvas(page));

        await page.evaluate(() => document.activeElement.blur());
        await pressTimes(page, 'a', TURNS_TO_THE_SUN);
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertEarthAtCentre(await grabCanvas(page));

        await clickCanvas(page);
        assert.equal(await focused(page), '#canvas', 'a click on the canvas');
        await pressTimes(page, 'a', TURNS_TO_THE_SUN);
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertSunDeadCentre(await grabCanvas(page));
      });
    },
  },
  {
    name: 'axe-core finds no violation, playing and paused, on the desktop and a phone',
    async run(context) {
      const found = [];
      for (const layout of layouts(context.engine, { touched: true })) {
        await withDemo(context, async (page) => {
          await startCountingFrames(page);
          await layout.afterLoad?.(page);
          for (const state of ['playing', 'paused']) {
            found.push(...(await axeViolations(page)).map((violation) => `${layout.name}, ${state}: ${violation}`));
            await page.click('#pause');
          }
        }, { beforeLoad: layout.beforeLoad });
      }
      assert.deepEqual(found, []);
    },
  },
  {
    name: 'nothing on the page moves once it is shown, on the desktop and a phone',
    async run(context) {
      const found = [];
      for (const layout of layouts(context.engine, { touched: false })) {
        let layoutNotes;
        await withDemo(context, async (page) => {
          await startCountingFrames(page);
          await page.waitForFunction((text) => document.getElementById('output').textContent === text, {}, CONTROLS_TEXT);
          await waitForFrames(page, 10);
          const { measured, shifts, moved } = await layoutNotes();
          found.push(...shifts.map((shift) => `${layout.name}: a shift of ${shift}`));
          found.push(...moved.map((element) => `${layout.name}: ${element}`));
          assert.ok(measured || context.engine !== 'chromium', 'Chromium measured no layout shift');
        }, {
          async beforeLoad(page) {
            await layout.beforeLoad(page);
            layoutNotes = await watchLayout(page);
          },
        });
      }
      assert.deepEqual(found, []);
    },
  },
  {
    name: "the console holds none of the page's errors or warnings, through a start, a pause and a flight",
    async run(context) {
      let consoleNotes;
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        await pressTimes(page, 'w', 3);
        await page.click('#pause');
        await clickCanvas(page);
        await pressTimes(page, 'd', 3);
        await page.click('#pause');
        await waitForFrames(page, 10);
        assert.deepEqual(await consoleNotes(), []);
        assert.deepEqual(problems, []);
      }, {
        async beforeLoad(page) {
          consoleNotes = await watchConsole(page, context.engine);
        },
      });
    },
  },
];

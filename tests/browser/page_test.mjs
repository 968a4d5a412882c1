// The demo's page in a real browser, judged as a person would judge it: by what the page says
// and what the canvas shows, after keys and mouse input sent as the browser's own events.
// Every case gets a tab of its own; run.mjs runs them.
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { brightness, grabCanvas, largestBlob } from '../../tools/browser/canvas.mjs';
import { framesDrawn, openDemo, startCountingFrames, waitForFrames } from '../../tools/browser/frames.mjs';
import { SkippedCase, startServer } from '../../tools/browser/launch.mjs';
import { CANVAS_HEIGHT, CANVAS_WIDTH, CONTROLS_TEXT } from './expected_program.mjs';
import { WAIT_LIMIT_MS } from '../../tools/browser/waits.mjs';

export const CENTRE_X = (CANVAS_WIDTH - 1) / 2; // pixels
export const CENTRE_Y = (CANVAS_HEIGHT - 1) / 2; // pixels
const SKY = 8; // brightness below which a pixel is the black of space
const GLOW = 60; // brightness of the sun's halo and core, above the Earth's and the stars'

// The camera's projection: 45 degrees of the canvas height, so an object of radius R at
// distance d from the eye shows a radius of FOCAL * R / sqrt(d^2 - R^2) pixels.
const FOCAL = CANVAS_HEIGHT / 2 / Math.tan((22.5 * Math.PI) / 180); // pixels
const EARTH_RADIUS = 10; // world units
const START_DISTANCE = 353.55; // world units from the eye to the Earth at start
const RIGHT_BUTTON_STEP = 0.5; // world units flown per frame with the right button held
// Frames after an input before its effect is judged: the browser has handled the events by
// the time they are sent, the next frame draws their effect, and one more is the margin.
export const FRAMES_TO_SHOW_INPUT = 3;

// The Earth: the largest patch of lit or night-side pixels, far bigger than any star.
export function findEarth(image) {
  return largestBlob(image, (pixel) => brightness(pixel) >= SKY);
}

// The Earth at the centre of the canvas, to within a few pixels, as the start view has it.
export function assertEarthAtCentre(image) {
  const earth = findEarth(image);
  assert.ok(Math.abs(earth.x - CENTRE_X) <= 3 && Math.abs(earth.y - CENTRE_Y) <= 3,
    `Earth at (${earth.x}, ${earth.y})`);
}

// How far the eye is from the Earth's centre, from the height of its disc on the canvas.
export function distanceToEarth(earth) {
  const radius = (earth.bottom - earth.top + 1) / 2;
  return EARTH_RADIUS * Math.sqrt(1 + (FOCAL / radius) ** 2);
}

// The sun, core and halo: the largest glowing patch.
function findSun(image) {
  return largestBlob(image, (pixel) => brightness(pixel) >= GLOW);
}

// Dead centre: the glow is centred to within a pixel, the core there is white (its pale
// yellow with the halo's glow added over it), and the glow is no wider than the halo, whose
// radius of 10 units at 500 is about 12 pixels.
export function assertSunDeadCentre(image) {
  const sun = findSun(image);
  assert.ok(Math.abs(sun.x - CENTRE_X) <= 1, `sun at x ${sun.x}, not ${CENTRE_X}`);
  assert.ok(Math.abs(sun.y - CENTRE_Y) <= 1, `sun at y ${sun.y}, not ${CENTRE_Y}`);
  assert.ok(sun.right - sun.left <= 26, `the glow is ${sun.right - sun.left} pixels wide`);
  const [r, g, b] = image.at(Math.round(CENTRE_X), Math.round(CENTRE_Y));
  assert.ok(r >= 240 && g >= 240 && b >= 220, `the core is (${r}, ${g}, ${b}), not white`);
}

// Runs body with the demo's page open in a new tab; closes the tab after.
export async function withDemo({ browser, url }, body, options) {
  const { page, problems } = await openDemo(browser, url, options);
  try {
    return await body(page, problems);
  } finally {
    await page.close();
  }
}

// The page's point where the canvas pixel (x, y) is.
async function canvasPoint(page, x, y) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + x, y: box.y + y };
}

// A page that breaks the server's policy in each of the four ways a page can (inline_page/).
const INLINE_PAGE = fileURLToPath(new URL('inline_page', import.meta.url));
// What the policy refuses in it, by the directive that refuses each: its script and its
// style sheet, its event handler attribute and its style attribute.
const INLINE_REFUSALS = ['script-src-attr', 'script-src-elem', 'style-src-attr', 'style-src-elem'];

export const cases = [
  {
    name: 'the strict policy is in force, and each of its refusals counts as a problem',
    async run({ browser }) {
      const server = await startServer(INLINE_PAGE);
      try {
        await withDemo({ browser, url: server.url }, async (page, problems) => {
          // The refusals are reported as they happen, some after the page has loaded.
          await page.waitForFunction(() => document.readyState === 'complete');
          // (The browser's own request for a favicon, which the page does not have, is a
          // problem of another kind.)
          const refusals = () => problems.filter((problem) => problem.startsWith('content policy: '));
          const giveUp = Date.now() + WAIT_LIMIT_MS;
          while (refusals().length < INLINE_REFUSALS.length && Date.now() < giveUp) {
            await page.evaluate(() => new Promise(requestAnimationFrame));
          }
          const refused = refusals().map((problem) => /^content policy: ([\w-]+) refused inline/.exec(problem)?.[1]);
          assert.deepEqual(refused.sort(), INLINE_REFUSALS, problems.join('\n'));
          // Nothing of the page's own ran or styled it.
          const shown = await page.evaluate(() => ({
            title: document.title,
            background: getComputedStyle(document.body).backgroundColor,
            text: getComputedStyle(document.querySelector('p')).color,
          }));
          assert.equal(shown.title, 'A page against the policy');
          assert.notEqual(shown.background, 'rgb(255, 0, 0)');
          assert.notEqual(shown.text, 'rgb(0, 255, 0)');
        });
      } finally {
        await server.stop();
      }
    },
  },
  {
    name: 'the page starts without an error, titled, focused, with the controls text in full',
    async run(context) {
      await withDemo(context, async (page, problems) => {
        await startCountingFrames(page);
        assert.equal(await page.title(), 'OpenGL Demo - Kestravo');
        assert.equal(await page.$eval('#output', (pre) => pre.textContent), CONTROLS_TEXT);
        const canvas = await page.$eval('#canvas', (element) => ({
          width: element.width,
          height: element.height,
          shownWidth: element.getBoundingClientRect().width,
          shownHeight: element.getBoundingClientRect().height,
          focused: document.activeElement === element,
        }));
        assert.deepEqual([canvas.width, canvas.height], [CANVAS_WIDTH, CANVAS_HEIGHT]);
        assert.deepEqual([canvas.shownWidth, canvas.shownHeight], [CANVAS_WIDTH, CANVAS_HEIGHT]);
        assert.ok(canvas.focused, 'the keys do not go to the canvas without a click');
        // What a visitor reads is the project's own: no loading note left, no toolchain.
        const text = await page.evaluate(() => document.body.innerText);
        assert.doesNotMatch(text, /loading|emscripten|webassembly|wasm/i);
        await waitForFrames(page, 10);
        assert.deepEqual(problems, []);
      });
    },
  },
  {
    name: "the page's text is in the harness's faces, its language and time zone fixed, whatever the machine's",
    async run(context) {
      await withDemo(context, async (page) => {
        const seen = await page.evaluate(() => {
          // How wide a line is in a font: each face draws it at a width of its own.
          const measure = document.createElement('canvas').getContext('2d');
          const width = (font) => {
            measure.font = `40px ${font}`;
            return measure.measureText('Controls: W - move forward, 0123').width;
          };
          const widths = (fonts) => Object.fromEntries(fonts.map((font) => [font, width(font)]));
          return {
            generic: widths(['sans-serif', 'serif', 'monospace']),
            faces: widths(['"DejaVu Sans"', '"DejaVu Serif"', '"DejaVu Sans Mono"']),
            language: navigator.language,
            // Minutes from UTC, in winter and in summer.
            offsets: [new Date(2026, 0, 1).getTimezoneOffset(), new Date(2026, 6, 1).getTimezoneOffset()],
          };
        });
        const { generic, faces } = seen;
        assert.equal(new Set(Object.values(faces)).size, 3, `the faces measure alike: ${JSON.stringify(faces)}`);
        assert.deepEqual(
          [generic['sans-serif'], generic.serif, generic.monospace],
          [faces['"DejaVu Sans"'], faces['"DejaVu Serif"'], faces['"DejaVu Sans Mono"']],
          `the generic families are not the harness's faces: ${JSON.stringify(seen)}`,
        );
        assert.equal(seen.language, 'en-US');
        assert.deepEqual(seen.offsets, [0, 0], 'the time zone is not UTC');
      });
    },
  },
  {
    name: 'the start view has the Earth at the centre, lit from the left',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        const image = await grabCanvas(page);
        const earth = findEarth(image);
        assert.ok(Math.abs(earth.x - CENTRE_X) <= 3, `Earth at x ${earth.x}`);
        assert.ok(Math.abs(earth.y - CENTRE_Y) <= 3, `Earth at y ${earth.y}`);
        const distance = distanceToEarth(earth);
        assert.ok(Math.abs(distance - START_DISTANCE) <= 20, `Earth ${distance} units away`);

        // The sun lies toward world -x, behind the eye and to its left: the left half of the
        // disc is in full light, the right half toward the night.
        let left = 0;
        let right = 0;
        for (let y = earth.top; y <= earth.bottom; ++y) {
          for (let x = earth.left; x <= earth.right; ++x) {
            const [r, g, b] = image.at(x, y);
            if (x < earth.x) {
              left += r + g + b;
            } else {
              right += r + g + b;
            }
          }
        }
        assert.ok(left > 1.5 * right, `left half ${left}, right half ${right}`);
      });
    },
  },
  {
    name: '27 presses of A turn the view 135 degrees left, to the sun dead centre',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        for (let press = 0; press < 27; ++press) {
          await page.keyboard.press('a');
        }
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertSunDeadCentre(await grabCanvas(page));
      });
    },
  },
  {
    name: 'a drag of 135 pixels to the left turns the view 135 degrees, to the sun dead centre',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        const from = await canvasPoint(page, CANVAS_WIDTH / 2, CANVAS_HEIGHT / 2);
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move(from.x - 135, from.y, { steps: 27 });
        await page.mouse.up();
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        assertSunDeadCentre(await grabCanvas(page));
      });
    },
  },
  {
    name: 'the right button held flies toward the Earth, half a unit a frame, and stops on release',
    async run(context) {
      await withDemo(context, async (page) => {
        await startCountingFrames(page);
        // The browser's own menu must not take the right button. And the release is noted as
        // it reaches the page.
        await page.evaluate(() => {
          window.menuShown = false;
          window.addEventListener('contextmenu', (event) => {
            window.menuShown ||= !event.defaultPrevented;
          });
          window.releases = [];
          for (const type of ['pointerup', 'mouseup']) {
            window.addEventListener(type, (event) => window.releases.push(`${type} of button ${event.button}`), true);
          }
        });
        const before = findEarth(await grabCanvas(page));

        const centre = await canvasPoint(page, CANVAS_WIDTH / 2, CANVAS_HEIGHT / 2);
        await page.mouse.move(centre.x, centre.y);
        await page.mouse.down({ button: 'right' });
        const pressedAt = await framesDrawn(page);
        await waitForFrames(page, 160, pressedAt);
        await page.mouse.up({ button: 'right' });
        const flown = (await framesDrawn(page)) - pressedAt;
        await page.waitForFunction(() => window.releases.some((release) => release.startsWith('mouseup')));
        const releases = await page.evaluate(() => window.releases);
        if (context.engine === 'webkit' && !releases.includes('mouseup of button 2')) {
          throw new SkippedCase("WebKitWebDriver does not deliver the right button's release: " +
            `the page gets ${releases.join(' and ')} where a pointerup and a mouseup of button 2 belong`);
        }
        await waitForFrames(page, FRAMES_TO_SHOW_INPUT);
        const released = findEarth(await grabCanvas(page));

        // Straight ahead, and nearer by half a unit for every frame drawn meanwhile (the
        // frames around the press and the release give a few units either way).
        assert.ok(Math.abs(released.x - CENTRE_X) <= 3 && Math.abs(released.y - CENTRE_Y) <= 3,
          `the Earth is no longer straight ahead, but at (${released.x}, ${released.y})`);
        const travelled = distanceToEarth(before) - distanceToEarth(released);
        const expected = RIGHT_BUTTON_STEP * flown;
        assert.ok(Math.abs(travelled - expected) <= 0.15 * expected + 5,
          `flew ${travelled} units in ${flown} frames`);

        // Released, it stays where it is: 60 more frames would have flown 30 units.
        await waitForFrames(page, 60);
        const later = findEarth(await grabCanvas(page));
        assert.ok(Math.abs((later.bottom - later.top) - (released.bottom - released.top)) <= 1,
          `the Earth went from ${released.bottom - released.top} to ${later.bottom - later.top} pixels`);
        assert.equal(await page.evaluate(() => window.menuShown), false, 'a context menu opened');
      });
    },
  },
  {
    name: 'without WebGL the page says so plainly and the program does not start',
    async run(context) {
      // A browser without WebGL: every canvas refuses a WebGL context.
      const withoutWebGL = (page) =>
        page.evaluateOnNewDocument(() => {
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
            return /webgl/i.test(type) ? null : getContext.call(this, type, ...rest);
          };
        });
      await withDemo(context, async (page, problems) => {
        await page.waitForFunction(() => Module.calledRun === true);
        const shown = await page.evaluate(() => ({
          message: !document.getElementById('no-webgl').hidden,
          canvas: document.getElementById('canvas').getClientRects().length > 0, // shown at all
          text: document.body.innerText,
          output: document.getElementById('output').textContent,
        }));
        assert.ok(shown.message && !shown.canvas, 'the message and not the canvas');
        assert.match(shown.text, /needs WebGL|draws with WebGL/);
        assert.equal(shown.output, '', 'the program ran');
        assert.deepEqual(problems, []);
      }, { beforeLoad: withoutWebGL });
    },
  },
];

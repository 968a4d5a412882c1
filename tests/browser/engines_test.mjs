// The same page in three engines: Chromium draws the program's WebGL through ANGLE, Firefox and
// WebKit through their own WebGL, all on Mesa's llvmpipe. Driven alike, their canvases are read
// back right after the same frames (batch_test.mjs's views and read-back), and Firefox's and
// WebKit's must agree with Chromium's. Where nothing is lit (the sun's view: stars, the sun's
// core and its additive halo) they agree to the pixel. The lit Earth is computed per vertex by
// shaders that each engine compiles in its own way, and a rounding may fall the other way: a
// few pixels a level apart, never more. run.mjs runs these cases from Chromium; each opens the
// engine it compares itself.
import assert from 'node:assert/strict';
import { VIEWS, differingPixels, framesOfView } from './batch_test.mjs';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './expected_program.mjs';

// What the engines may differ by in a view with the lit Earth: this many pixels, each by no
// more than this many levels of 255 in any channel. A mark or a shift of the Earth by one
// pixel changes hundreds of pixels by tens of levels.
const LIT_DIFFERING_PIXELS = 100;
const LIT_CHANNEL_TOLERANCE = 2; // levels

// The views held to each other: exactly, or within the tolerance above.
const COMPARED = [
  { view: 'the sun', exact: true },
  { view: 'the start view', exact: false },
];

// The engines held to Chromium, by their names in the cases'.
const OTHER_ENGINES = [
  { engine: 'firefox', name: 'Firefox' },
  { engine: 'webkit', name: 'WebKit' },
];

export const cases = OTHER_ENGINES.map(({ engine, name: engineName }) => ({
  name: `${engineName} draws the same frames as Chromium: the sun view exactly, the start view ` +
    `within ${LIT_CHANNEL_TOLERANCE} levels in ${LIT_DIFFERING_PIXELS} pixels`,
  async run({ browserFor, url }) {
    const chromium = await browserFor('chromium');
    const other = await browserFor(engine);
    const problems = [];
    for (const { view: name, exact } of COMPARED) {
      const view = VIEWS.find((candidate) => candidate.name === name);
      const inChromium = await framesOfView(chromium, url, view);
      const inOther = await framesOfView(other, url, view);
      for (const frame of view.frames) {
        const [one, another] = [inChromium[frame], inOther[frame]];
        assert.equal(one.length, CANVAS_WIDTH * CANVAS_HEIGHT * 4, `${name}, frame ${frame}`);
        assert.equal(another.length, one.length, `${name}, frame ${frame}`);
        const differing = differingPixels(one, another);
        const beyond = differingPixels(one, another, LIT_CHANNEL_TOLERANCE);
        console.log(`        ${name}, frame ${frame}: ${differing} pixels differ`);
        if (exact ? differing > 0 : differing > LIT_DIFFERING_PIXELS || beyond > 0) {
          problems.push(`${name}, frame ${frame}: ${differing} pixels differ, ` +
            `${beyond} by more than ${LIT_CHANNEL_TOLERANCE} levels`);
        }
      }
    }
    assert.deepEqual(problems, []);
  },
}));

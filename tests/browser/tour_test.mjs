// The frame tour, live: the controls under the canvas take the running frame apart, and at the
// tour's own view and frame they draw the tour's own pictures (docs/images/frame, made from the
// desktop program's recorded calls). Each setting is opened by its address, as a shared link
// is, and the canvas read back right after the tour's frame. run.mjs runs these cases after
// those of page_test.mjs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { differingPixels } from './batch_test.mjs';
import {
  CANVAS_HEIGHT,
  CANVAS_WIDTH,
  controlFrames,
  openDemo,
  waitForFrameDrawn,
} from '../../tools/browser/support.mjs';

// The picture reader that the harness's driver brings, installed beside it in tools/browser.
const { PNG } = createRequire(new URL('../../tools/browser/package.json', import.meta.url))('pngjs');

const ROOT = new URL('../../', import.meta.url);
const TOUR_DOCUMENT = fs.readFileSync(new URL('docs/frame.md', ROOT), 'utf8');
const HOLD_AFTER_FRAME = 1; // the frame after which the tour's keys are pressed

// The tour's frame and the keys that fly to its view, as the tour's own tool gives them.
export const [TOUR_FRAME, TOUR_KEYS] = (() => {
  const lines = execFileSync('python3', [new URL('tools/frame_tour.py', ROOT).pathname, '--print-view'],
    { encoding: 'utf8' }).trim().split('\n');
  return [Number(lines[0]), lines[1]];
})();

// What the page's canvas may differ from the desktop's pictures by. The desktop draws with
// Mesa's fixed-function pipeline, the page with the emulation's shaders on WebGL, and their
// roundings differ as the engines' own do (engines_test.mjs): by no more than 2 levels of 255
// in any channel, in a sprinkling of pixels over the stars' texture, the halo's edge and the
// lit bodies. A wrong state, or a body moved by a pixel, changes hundreds of pixels by tens of
// levels.
const CHANNEL_TOLERANCE = 2; // levels of 255
const DIFFERING_SHARE = 0.01; // of the picture's pixels, the most that may differ at all

// Each picture of the tour and the controls' setting that draws it, as the address's
// fragment: a stage, or a "what if" at the stage it stands beside.
export const TOUR_PICTURES = [
  { picture: '1-cleared', fragment: 'stage=1' },
  { picture: '2-star-box', fragment: 'stage=2' },
  { picture: '3-sun-core', fragment: 'stage=3' },
  { picture: '3-sun-core-textured', fragment: 'stage=3&on=sun-core-textured' },
  { picture: '4-halo', fragment: 'stage=4' },
  { picture: '4-halo-no-blend', fragment: 'stage=4&on=halo-no-blend' },
  { picture: '5-earth', fragment: 'stage=5' },
  { picture: '5-earth-replace', fragment: 'stage=5&on=earth-replace' },
  { picture: '6-moon', fragment: '' },
  { picture: '6-moon-cull-front', fragment: 'on=cull-front' },
];

// A picture of the tour as the document shows it: the whole frame, or a crop of it at the
// place the note under it gives. { left, top, width, height, at(x, y) -> [r, g, b] }.
function tourPicture(name) {
  const png = PNG.sync.read(fs.readFileSync(new URL(`docs/images/frame/${name}.png`, ROOT)));
  const escaped = name.replace(/[-.]/g, '\\$&');
  const crop = new RegExp(`images/frame/${escaped}\\.png\\)\\s*\\*A \\d+x\\d+ crop of the ${CANVAS_WIDTH}x${CANVAS_HEIGHT} ` +
    'frame at full resolution, from \\((\\d+), (\\d+)\\)').exec(TOUR_DOCUMENT);
  assert.ok(TOUR_DOCUMENT.includes(`images/frame/${name}.png`), `frame.md does not show ${name}`);
  return {
    left: crop ? Number(crop[1]) : 0,
    top: crop ? Number(crop[2]) : 0,
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = (png.width * y + x) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

// For page.evaluate: presses the keys, one after another, as the keyboard does, on the canvas.
// The toolkit reads keyCode, the letter's upper case.
export function pressKeysInPage(keys) {
  const canvas = document.getElementById('canvas');
  for (const key of keys) {
    for (const type of ['keydown', 'keyup']) {
      const event = new KeyboardEvent(type, { key, bubbles: true, cancelable: true });
      Object.defineProperty(event, 'keyCode', { value: key.toUpperCase().charCodeAt(0) });
      canvas.dispatchEvent(event);
    }
  }
}

// Opens the page at `fragment`, flies to the tour's view after its first frame and lets it run
// to the tour's frame. Resolves to { page, problems, image }: the canvas right after that
// frame, as RGBA bytes, bottom row first as WebGL reads it; the page stays held after it.
export async function openAtTourFrame(browser, url, fragment) {
  const { page, problems } = await openDemo(browser, fragment ? `${url}#${fragment}` : url, {
    beforeLoad: (newPage) => newPage.evaluateOnNewDocument(controlFrames, HOLD_AFTER_FRAME, [TOUR_FRAME]),
  });
  await page.waitForFunction((frame) => window.frameControl?.drawn === frame, {}, HOLD_AFTER_FRAME);
  await page.evaluate(pressKeysInPage, TOUR_KEYS);
  await page.evaluate((frame) => {
    window.frameControl.holdAfter = frame;
  }, TOUR_FRAME);
  await waitForFrameDrawn(page, TOUR_FRAME);
  const text = await page.evaluate((frame) => window.frameControl.images[frame], TOUR_FRAME);
  return { page, problems, image: Buffer.from(text, 'base64') };
}

// The part of a canvas read back (RGBA, bottom row first) that a tour picture shows, as RGBA
// bytes top row first, beside the picture's own.
function canvasAndPicture(canvas, picture) {
  const shown = Buffer.alloc(picture.width * picture.height * 4);
  const wanted = Buffer.alloc(shown.length);
  for (let y = 0; y < picture.height; ++y) {
    const row = CANVAS_HEIGHT - 1 - (picture.top + y);
    canvas.copy(shown, y * picture.width * 4, (row * CANVAS_WIDTH + picture.left) * 4,
      (row * CANVAS_WIDTH + picture.left + picture.width) * 4);
    for (let x = 0; x < picture.width; ++x) {
      const [r, g, b] = picture.at(x, y);
      wanted.set([r, g, b, 255], (y * picture.width + x) * 4);
    }
  }
  return { shown, wanted };
}

// How far the canvas is from a tour picture: null if within the bounds, else what differs.
export function differenceFromPicture(canvas, name) {
  const picture = tourPicture(name);
  const { shown, wanted } = canvasAndPicture(canvas, picture);
  const differing = differingPixels(shown, wanted);
  const beyond = differingPixels(shown, wanted, CHANNEL_TOLERANCE);
  const report = `${name}: ${differing} of ${picture.width * picture.height} pixels differ, ` +
    `${beyond} by more than ${CHANNEL_TOLERANCE} levels`;
  console.log(`        ${report}`);
  return beyond === 0 && differing <= DIFFERING_SHARE * picture.width * picture.height ? null : report;
}

export const cases = [
  {
    name: 'at the tour\'s view and frame each stage and each "what if", opened by its address, draws the tour\'s picture',
    async run({ browser, url }) {
      const differences = [];
      for (const setting of TOUR_PICTURES) {
        const { page, problems, image } = await openAtTourFrame(browser, url, setting.fragment);
        try {
          assert.equal(image.length, CANVAS_WIDTH * CANVAS_HEIGHT * 4, setting.picture);
          const difference = differenceFromPicture(image, setting.picture);
          if (difference) {
            differences.push(difference);
          }
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      }
      assert.deepEqual(differences, []);
    },
  },
];

// The page draws its frames in batches (web/batch.h); these cases hold it to the page built
// without the batcher, which hands every glBegin/glEnd pair to the emulation as a draw of its
// own. Both pages are driven alike and their canvases read back right after the same frames:
// not one pixel may differ. And the batched page must draw a frame in a handful of draws.
// run.mjs runs them when it is given both pages.
import assert from 'node:assert/strict';
import {
  controlFrames,
  openDemo,
  startCountingFrames,
  waitForFrameDrawn,
  waitForFrames,
} from '../../tools/browser/frames.mjs';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './expected_program.mjs';
import { countWebGLCalls, webGLCallsPerFrame } from '../../tools/browser/webgl_calls.mjs';

const HOLD_AFTER_FRAME = 1; // the frame after which the keys of a view are pressed
const MAX_DRAWS = 10; // WebGL draws a frame of the batched page may make
const SKY = 8; // brightness below which a pixel is the black of space
const MIN_LIT_PIXELS = 1000; // fewer would be an empty canvas, which any two pages share

// Each view is reached by the same keys on both pages, pressed after the first frame, and
// read back after each of its frames, counted from the program's very first.
export const VIEWS = [
  { name: 'the start view', keys: '', frames: [1, 2, 30, 90] },
  { name: 'the sun', keys: 'a'.repeat(27), frames: [2, 30, 90] },
  { name: 'the Earth close up', keys: 'w'.repeat(560), frames: [2, 30, 90] },
];

// The canvas after each frame of the view, as RGBA bytes by frame number.
export async function framesOfView(browser, url, view) {
  const { page, problems } = await openDemo(browser, url, {
    beforeLoad: (newPage) => newPage.evaluateOnNewDocument(controlFrames, HOLD_AFTER_FRAME, view.frames),
  });
  try {
    await page.waitForFunction((frame) => window.frameControl?.drawn === frame, {}, HOLD_AFTER_FRAME);
    for (const key of view.keys) {
      await page.keyboard.press(key);
    }
    await page.waitForFunction((count) => window.frameControl.keys === count, {}, view.keys.length);
    await page.evaluate(() => {
      window.frameControl.holdAfter = Infinity;
    });
    await waitForFrameDrawn(page, Math.max(...view.frames));
    const images = await page.evaluate(() => window.frameControl.images);
    assert.deepEqual(problems, []);
    return Object.fromEntries(Object.entries(images).map(([frame, text]) => [frame, Buffer.from(text, 'base64')]));
  } finally {
    await page.close();
  }
}

// The pixels of two RGBA images in which some channel differs by more than `tolerance` levels.
export function differingPixels(one, other, tolerance = 0) {
  let count = 0;
  for (let i = 0; i < one.length; i += 4) {
    for (let channel = i; channel < i + 4; ++channel) {
      if (Math.abs(one[channel] - other[channel]) > tolerance) {
        count += 1;
        break;
      }
    }
  }
  return count;
}

function litPixels(image) {
  let count = 0;
  for (let i = 0; i < image.length; i += 4) {
    if (Math.max(image[i], image[i + 1], image[i + 2]) >= SKY) {
      count += 1;
    }
  }
  return count;
}

// Draws a frame of the open page makes, once its frames have settled.
async function drawsPerFrame(browser, url) {
  const { page } = await openDemo(browser, url, { beforeLoad: countWebGLCalls });
  try {
    await startCountingFrames(page);
    await waitForFrames(page, 10);
    const calls = await webGLCallsPerFrame(page, 10);
    return (calls.drawArrays ?? 0) + (calls.drawElements ?? 0);
  } finally {
    await page.close();
  }
}

export const cases = [
  {
    name: 'the batched page draws every frame read exactly as the unbatched page, to the pixel',
    async run({ browser, url, unbatchedUrl }) {
      const differences = [];
      for (const view of VIEWS) {
        const batched = await framesOfView(browser, url, view);
        const unbatched = await framesOfView(browser, unbatchedUrl, view);
        for (const frame of view.frames) {
          const [one, other] = [batched[frame], unbatched[frame]];
          assert.equal(one.length, CANVAS_WIDTH * CANVAS_HEIGHT * 4, `${view.name}, frame ${frame}`);
          assert.ok(litPixels(one) >= MIN_LIT_PIXELS, `${view.name}, frame ${frame}: the canvas is empty`);
          const count = differingPixels(one, other);
          if (count > 0) {
            differences.push(`${view.name}, frame ${frame}: ${count} pixels differ`);
          }
        }
      }
      assert.deepEqual(differences, []);
    },
  },
  {
    name: `the batched page draws a frame in at most ${MAX_DRAWS} WebGL draws`,
    async run({ browser, url, unbatchedUrl }) {
      const batched = await drawsPerFrame(browser, url);
      const unbatched = await drawsPerFrame(browser, unbatchedUrl);
      // The unbatched page's hundreds show that the count sees the emulation's draws.
      assert.ok(unbatched > MAX_DRAWS, `the unbatched page makes ${unbatched} draws a frame`);
      assert.ok(batched >= 1 && batched <= MAX_DRAWS, `the batched page makes ${batched} draws a frame`);
    },
  },
];

// The desktop program's own picture, for the page's to be held to: kestravo-screenshot
// (tools/screenshot.cpp) runs the real kestravo on a private virtual display, resizes its
// window, types keys into it and takes the picture of a given frame, counted from its first,
// as the page's frames are counted (frames.mjs's controlFrames). The Earth's spin and the
// Moon's orbit are a count of frames, so the same frame is the same picture on both.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { PNG } from 'pngjs';
import { PRIVATE_DISPLAY } from './launch.mjs';
import { WAIT_LIMIT_MS } from './waits.mjs';

// The tool, from the build the tests run in, or else from build/ of this repository.
const SCREENSHOT = process.env.KESTRAVO_SCREENSHOT ??
  new URL('../../build/tools/kestravo-screenshot', import.meta.url).pathname;
// Room on the private screen around the window, which the program places 100 pixels from the
// screen's top left corner: the whole window must be on the screen for its picture to be read.
const SCREEN_MARGIN = 200; // pixels on each side

// The program's picture of frame `frame` in a window of `width` by `height` pixels, after
// `keys` typed once its first frame is shown: { width, height, data }, data RGBA bytes, rows
// from the top down.
export async function desktopFrame({ width, height, keys = '', frame }) {
  for (const tool of [SCREENSHOT, PRIVATE_DISPLAY]) {
    if (!fs.existsSync(tool)) {
      throw new Error(`${tool} is missing: build the targets kestravo-screenshot and kestravo-private-display`);
    }
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-desktop-'));
  try {
    const picture = path.join(folder, 'frame.png');
    const screen = `${width + 2 * SCREEN_MARGIN}x${height + 2 * SCREEN_MARGIN}`;
    await promisify(execFile)(PRIVATE_DISPLAY, [
      '--screen', screen, SCREENSHOT,
      '--timeout', String(WAIT_LIMIT_MS / 1000),
      '--window-size', `${width}x${height}`,
      ...(keys ? ['--keys', keys] : []),
      '--stop-at-frame', String(frame),
      picture,
    ], { timeout: 2 * WAIT_LIMIT_MS });
    return PNG.sync.read(fs.readFileSync(picture));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Screens of other densities for the browser tests and the web benchmark: a tab whose screen
// has `density` device pixels to the CSS pixel, as a Retina laptop has 2 and many phones 3,
// with its viewport's CSS size kept. Chromium and Firefox emulate a density for a tab, before
// its page loads or while it runs; WebKitWebDriver offers no way to (webkit.mjs), and its tab
// refuses with an error that says so.
import { PNG } from 'pngjs';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './support.mjs';

// Gives the tab's screen `density` device pixels to the CSS pixel. A page already loaded sees
// its devicePixelRatio change, as when its window is moved to another screen.
export function setDensity(page, density) {
  // (WebKit's tab keeps no viewport of its own to read, and refuses any density.)
  const viewport = typeof page.viewport === 'function' ? page.viewport() : {};
  return page.setViewport({ ...viewport, deviceScaleFactor: density });
}

// For openDemo's beforeLoad: the tab's screen has `density` from the page's start.
export function atDensity(density) {
  return (page) => setDensity(page, density);
}

// The canvas's drawing buffer and box as they stand in the open page: { buffer: [width,
// height], box: [width, height], density }, the box in CSS pixels.
export function canvasSize(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { buffer: [canvas.width, canvas.height], box: [box.width, box.height], density: window.devicePixelRatio };
  });
}

// The drawing buffer's size that makes the canvas sharp: a pixel of it for each device pixel
// under the canvas's box.
export function sharpSize({ box, density }) {
  return box.map((length) => Math.round(length * density));
}

// The canvas as the page shows it, at the size of the program's window (640x480) whatever the
// density: { width, height, at(x, y) -> [r, g, b] }, as support.mjs's grabCanvas gives it. The
// screenshot is taken in the screen's own pixels, each a share of a window pixel, and every
// window pixel is the mean of those whose centres lie in it. (grabCanvas has the browser scale
// the screenshot; Firefox's WebDriver BiDi cannot.)
export async function grabCanvasAtDensity(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const shot = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png', clip: box })));
  const sums = new Float64Array(CANVAS_WIDTH * CANVAS_HEIGHT * 3);
  const counts = new Uint32Array(CANVAS_WIDTH * CANVAS_HEIGHT);
  for (let y = 0; y < shot.height; ++y) {
    const row = Math.floor(((y + 0.5) * CANVAS_HEIGHT) / shot.height);
    for (let x = 0; x < shot.width; ++x) {
      const pixel = row * CANVAS_WIDTH + Math.floor(((x + 0.5) * CANVAS_WIDTH) / shot.width);
      const from = (y * shot.width + x) * 4;
      for (let channel = 0; channel < 3; ++channel) {
        sums[pixel * 3 + channel] += shot.data[from + channel];
      }
      counts[pixel] += 1;
    }
  }
  return {
    width: CANVAS_WIDTH,
    height: CANVAS_HEIGHT,
    at(x, y) {
      const pixel = y * CANVAS_WIDTH + x;
      return [0, 1, 2].map((channel) => Math.round(sums[pixel * 3 + channel] / counts[pixel]));
    },
  };
}

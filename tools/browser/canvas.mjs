// The canvas read back as pixels, as the page shows it, the pictures it is held to, and what
// the tests look for in them: how bright a pixel is, and the largest group of touching pixels
// of a kind (the Earth, the sun).
import fs from 'node:fs';
import { PNG } from 'pngjs';
import { CANVAS_WIDTH } from './program.mjs';

// The canvas as the page shows it, read back as pixels at the size of its drawing buffer
// (640x480) however large the page shows it: { width, height, at(x, y) -> [r, g, b] }.
export async function grabCanvas(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const scale = CANVAS_WIDTH / box.width / (await page.evaluate(() => window.devicePixelRatio));
  return pixelsOf(Buffer.from(await page.screenshot({ type: 'png', clip: { ...box, scale } })));
}

// A PNG file's pixels, in the same form: a picture of the docs that the canvas is held to.
export function readPicture(file) {
  return pixelsOf(fs.readFileSync(file));
}

function pixelsOf(pngBytes) {
  const png = PNG.sync.read(pngBytes);
  return {
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = (png.width * y + x) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

// The brightest of a pixel's three channels.
export function brightness([r, g, b]) {
  return Math.max(r, g, b);
}

// The largest group of touching pixels (8-connected) that satisfy `inside`, with its size,
// centre and extent: { area, x, y, left, right, top, bottom }. Area 0 when there is none.
export function largestBlob(image, inside) {
  const seen = new Uint8Array(image.width * image.height);
  let best = { area: 0, x: NaN, y: NaN, left: NaN, right: NaN, top: NaN, bottom: NaN };
  for (let start = 0; start < seen.length; ++start) {
    if (seen[start] || !inside(image.at(start % image.width, Math.floor(start / image.width)))) {
      continue;
    }
    const blob = { area: 0, sumX: 0, sumY: 0, left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
    const stack = [start];
    seen[start] = 1;
    while (stack.length > 0) {
      const index = stack.pop();
      const x = index % image.width;
      const y = Math.floor(index / image.width);
      blob.area += 1;
      blob.sumX += x;
      blob.sumY += y;
      blob.left = Math.min(blob.left, x);
      blob.right = Math.max(blob.right, x);
      blob.top = Math.min(blob.top, y);
      blob.bottom = Math.max(blob.bottom, y);
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          const nx = x + dx;
          const ny = y + dy;
          const next = ny * image.width + nx;
          if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height && !seen[next] && inside(image.at(nx, ny))) {
            seen[next] = 1;
            stack.push(next);
          }
        }
      }
    }
    if (blob.area > best.area) {
      best = {
        area: blob.area,
        x: blob.sumX / blob.area,
        y: blob.sumY / blob.area,
        left: blob.left,
        right: blob.right,
        top: blob.top,
        bottom: blob.bottom,
      };
    }
  }
  return best;
}

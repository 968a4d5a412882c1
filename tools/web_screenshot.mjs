// Saves a picture of the web page as headless Chromium shows it: the page served from a
// built folder, the demo held still after its Nth frame, counted from its first (the 60th
// unless told otherwise), then the page's content cut out with a margin around it. The Earth's
// spin is a count of frames, so the same frame makes the same picture on every run. With
// --phone, the page on a phone held upright, touch controls and all: the phone's whole screen.
// The documents' pictures of the page come from it (docs/pictures.md).
//
//   node tools/web_screenshot.mjs PAGE_DIR OUTPUT.png [--frames N] [--phone]
//
// It uses the browser driver of tools/browser: run `npm ci` there first.
import fs from 'node:fs';
import { parseArgs } from 'node:util';
import { controlFrames, openDemo, waitForFrameDrawn } from './browser/frames.mjs';
import { launchBrowser, startServer } from './browser/launch.mjs';
import { asPhone } from './browser/phone.mjs';

const MARGIN = 16; // pixels of the page's background kept around its content

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { frames: { type: 'string', default: '60' }, phone: { type: 'boolean', default: false } },
});
const [pageDir, output] = positionals;
const frame = Number(values.frames);
if (!pageDir || !fs.existsSync(`${pageDir}/index.html`) || !output || !Number.isInteger(frame) || frame < 1) {
  console.error('usage: node tools/web_screenshot.mjs PAGE_DIR OUTPUT.png [--frames N] [--phone] (PAGE_DIR with index.html)');
  process.exit(2);
}

const server = await startServer(pageDir);
const { browser, close } = await launchBrowser();
try {
  const holdAfterFrame = async (newPage) => {
    if (values.phone) {
      await asPhone(newPage);
    }
    await newPage.evaluateOnNewDocument(controlFrames, frame);
  };
  const { page } = await openDemo(browser, server.url, { beforeLoad: holdAfterFrame });
  await waitForFrameDrawn(page, frame);
  if (values.phone) {
    await page.screenshot({ path: output });
  } else {
    const box = await (await page.$('main')).boundingBox();
    await page.screenshot({
      path: output,
      clip: {
        x: box.x - MARGIN,
        y: box.y - MARGIN,
        width: box.width + 2 * MARGIN,
        height: box.height + 2 * MARGIN,
      },
    });
  }
  console.log(output);
} finally {
  await close();
  await server.stop();
}

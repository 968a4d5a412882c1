// Saves a picture of the web page as headless Chromium shows it: the page served from a
// built folder, the demo left to run for a number of frames, then the page's content cut out
// with a margin around it. With --phone, the page on a phone held upright, touch controls and
// all: the phone's whole screen. The README's pictures of the page come from it.
//
//   node tools/web_screenshot.mjs PAGE_DIR OUTPUT.png [--frames N] [--phone]
//
// It uses the browser driver of tools/browser: run `npm ci` there first.
import { parseArgs } from 'node:util';
import { asPhone, launchBrowser, openDemo, startCountingFrames, startServer, waitForFrames } from
  './browser/support.mjs';

const MARGIN = 16; // pixels of the page's background kept around its content

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { frames: { type: 'string', default: '60' }, phone: { type: 'boolean', default: false } },
});
const [pageDir, output] = positionals;
if (!pageDir || !output) {
  console.error('usage: node tools/web_screenshot.mjs PAGE_DIR OUTPUT.png [--frames N] [--phone]');
  process.exit(2);
}

const server = await startServer(pageDir);
const { browser, close } = await launchBrowser();
try {
  const { page } = await openDemo(browser, server.url, { beforeLoad: values.phone ? asPhone : undefined });
  await startCountingFrames(page);
  await waitForFrames(page, Number(values.frames));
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
  server.stop();
}

// The frame tour's strip under the canvas: six small pictures of one frame, stage by stage,
// copied into the page folder from docs/images/frame, each a link to its full picture, and a
// link to the tour's document. run.mjs runs these cases after those of page_test.mjs.
import assert from 'node:assert/strict';
import { openDemo } from '../../tools/browser/frames.mjs';

const STAGES = 6; // pictures in the strip: the cleared buffer up to the finished frame

export const cases = [
  {
    name: 'the frame tour strip shows every stage, each opening its picture, and links the tour',
    async run({ browser, url }) {
      const { page, problems } = await openDemo(browser, url);
      try {
        const strip = await page.$$eval('#frame-tour .tour-strip a', (links) =>
          links.map((link) => {
            const image = link.querySelector('img');
            return { href: link.href, src: image.src, shown: image.complete && image.naturalWidth > 0 };
          }),
        );
        assert.equal(strip.length, STAGES);
        for (const { href, src, shown } of strip) {
          assert.ok(shown, `${src} did not load`);
          assert.equal(href, src, 'a picture that does not open itself');
        }
        const documentLink = await page.$eval('#frame-tour p a', (link) => link.href);
        const answer = await page.evaluate(async (address) => {
          const response = await fetch(address);
          return { status: response.status, text: await response.text() };
        }, documentLink);
        assert.equal(answer.status, 200, `${documentLink} is not served`);
        assert.match(answer.text, /^# How a frame is drawn/);
        // Every picture the document shows is in the page folder too.
        for (const [, picture] of answer.text.matchAll(/\]\((images\/frame\/[^)]+)\)/g)) {
          const status = await page.evaluate(async (address) => (await fetch(address)).status,
            new URL(picture, documentLink).href);
          assert.equal(status, 200, `${picture} is missing from the page folder`);
        }
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    },
  },
];

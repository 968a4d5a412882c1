// The frame tour, live: the controls under the canvas take the running frame apart, and at the
// tour's own view and frame they draw the tour's own pictures (docs/images/frame, made from the
// desktop program's recorded calls). Each setting is opened by its address, as a shared link
// is, and the canvas read back right after the tour's frame. run.mjs runs these cases after
// those of page_test.mjs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { differingPixels } from './batch_test.mjs';
import { loseContext } from './context_test.mjs';
import { readPicture } from '../../tools/browser/canvas.mjs';
import {
  controlFrames,
  openDemo,
  startCountingFrames,
  waitForFrameDrawn,
  waitForFrames,
} from '../../tools/browser/frames.mjs';
import { asPhone, touchScreen } from '../../tools/browser/phone.mjs';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './expected_program.mjs';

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

// Each picture of the tour and the controls' setting that draws it: a stage, and the "what
// if" switched on at the stage it stands beside.
export const TOUR_PICTURES = [
  { picture: '1-cleared', stage: 1 },
  { picture: '2-star-box', stage: 2 },
  { picture: '3-sun-core', stage: 3 },
  { picture: '3-sun-core-textured', stage: 3, on: 'sun-core-textured' },
  { picture: '4-halo', stage: 4 },
  { picture: '4-halo-no-blend', stage: 4, on: 'halo-no-blend' },
  { picture: '5-earth', stage: 5 },
  { picture: '5-earth-replace', stage: 5, on: 'earth-replace' },
  { picture: '6-moon', stage: 6 },
  { picture: '6-moon-cull-front', stage: 6, on: 'cull-front' },
];
// Frames read back after the tour's frame, each the tour's frame drawn again: enough for a
// redraw at every click of the controls.
const REDRAWS_READ = 4 * TOUR_PICTURES.length;

// A picture of the tour as the document shows it: the whole frame, or a crop of it at the
// place the note under it gives. { left, top, width, height, at(x, y) -> [r, g, b] }.
function tourPicture(name) {
  const picture = readPicture(new URL(`docs/images/frame/${name}.png`, ROOT));
  const escaped = name.replace(/[-.]/g, '\\$&');
  const crop = new RegExp(`images/frame/${escaped}\\.png\\)\\s*\\*A \\d+x\\d+ crop of the ${CANVAS_WIDTH}x${CANVAS_HEIGHT} ` +
    'frame at full resolution, from \\((\\d+), (\\d+)\\)').exec(TOUR_DOCUMENT);
  assert.ok(TOUR_DOCUMENT.includes(`images/frame/${name}.png`), `frame.md does not show ${name}`);
  return { ...picture, left: crop ? Number(crop[1]) : 0, top: crop ? Number(crop[2]) : 0 };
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

// Opens the page at `fragment` (none: ''), flies to the tour's view after its first frame
// and lets it run to the tour's frame, where it is paused. Every redraw after it is read back
// too, into window.frameControl.images by the count of frames drawn. Resolves to { page,
// problems, image }: the canvas right after the tour's frame, as RGBA bytes, bottom row first
// as WebGL reads them.
export async function openAtTourFrame(browser, url, fragment) {
  const readAfter = Array.from({ length: REDRAWS_READ + 1 }, (_, i) => TOUR_FRAME + i);
  const { page, problems } = await openDemo(browser, fragment ? `${url}#${fragment}` : url, {
    beforeLoad: (newPage) => newPage.evaluateOnNewDocument(controlFrames, HOLD_AFTER_FRAME, readAfter),
  });
  await page.waitForFunction((frame) => window.frameControl?.drawn === frame, {}, HOLD_AFTER_FRAME);
  await page.evaluate(pressKeysInPage, TOUR_KEYS);
  // The pause, right after the tour's frame, holds the animation there; the frames are let go,
  // so that the pause's redraws are drawn.
  await page.evaluate((frame) => {
    const afterFrame = Module.postMainLoop;
    Module.postMainLoop = () => {
      afterFrame();
      if (window.frameControl.drawn === frame) {
        Module.demoPause.set(true);
      }
    };
    window.frameControl.holdAfter = Infinity;
  }, TOUR_FRAME);
  await waitForFrameDrawn(page, TOUR_FRAME);
  const text = await page.evaluate((frame) => window.frameControl.images[frame], TOUR_FRAME);
  return { page, problems, image: Buffer.from(text, 'base64') };
}

// For page.evaluate: sets the controls to each setting in turn, by clicking them as a visitor
// does, and then back to their defaults. Returns the frame count after each setting, whose
// read-back is the paused frame drawn again with it, the count after all were set back, and
// the Earth's spin before and after.
function setEachInTurn(settings) {
  const earthSpin = () => HEAPF32[Module._earthSpin / 4];
  const spinBefore = earthSpin();
  const set = (input, checked) => {
    if (input.checked !== checked) {
      input.click();
    }
  };
  const stageInput = (stage) => document.querySelector(`#frame-controls input[name="stage"][value="${stage}"]`);
  const switchInput = (name) => document.querySelector(`#frame-controls input[data-control="${name}"]`);
  const drawnWith = {};
  for (const { picture, stage, on } of settings) {
    set(stageInput(stage), true);
    if (on) {
      set(switchInput(on), true);
    }
    drawnWith[picture] = window.frameControl.drawn;
    if (on) {
      set(switchInput(on), false);
    }
  }
  set(stageInput(6), true);
  return { drawnWith, drawnBack: window.frameControl.drawn, spinBefore, spinAfter: earthSpin() };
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

// The switches, by their names in the address, in the order the page lists them.
const SWITCHES = ['sun-core-textured', 'halo-no-blend', 'earth-replace', 'cull-front', 'lighting-off',
  'depth-test-off', 'star-box-follows-eye'];
const STAGES = 6;

// The sections of frame.md by the anchors that a Markdown viewer gives its headings: lower
// case, punctuation dropped, spaces as hyphens.
const SECTIONS = [...TOUR_DOCUMENT.matchAll(/^#{2,} (.*)$/gm)].map(([, heading]) =>
  heading.toLowerCase().replace(/[^\w\- ]/g, '').replace(/ /g, '-'));

// For evaluateOnNewDocument: keeps what the page warns of in window.pageWarnings.
function collectWarnings() {
  window.pageWarnings = [];
  const warn = console.warn;
  console.warn = (...args) => {
    window.pageWarnings.push(args.join(' '));
    warn.apply(console, args);
  };
}

// What the page shows of the view: the address's fragment, the camera as the program holds
// it, the controls' states and the pause.
function shownView() {
  const camera = [Module._cameraPos, Module._cameraAngles].flatMap((address) =>
    Array.from(HEAPF32.subarray(address / 4, address / 4 + 3)));
  const checked = (selector) => [...document.querySelectorAll(selector)].filter((input) => input.checked);
  return {
    hash: location.hash,
    camera,
    stages: checked('#frame-controls input[name="stage"]').map((input) => Number(input.value)),
    on: checked('#frame-controls input[data-control]').map((input) => input.dataset.control),
    paused: Module.demoPause.paused,
    warnings: window.pageWarnings.length,
  };
}

// A switch's label, which a visitor clicks or taps.
const switchLabel = (name) => `#what-ifs li:nth-child(${SWITCHES.indexOf(name) + 1}) label`;

// Waits until the page has set itself up as its address says: the controls are shown once the
// program has started, before its first frame.
function waitForView(page) {
  return page.waitForFunction(() => document.getElementById('frame-controls').hidden === false);
}

// The view that a teacher sets up: flown somewhere, two switches on, a stage, paused.
const SET_UP = { keys: 'w'.repeat(40) + 'd'.repeat(7) + 'x', stage: 4, on: ['halo-no-blend', 'cull-front'] };

// Fragments that are no view, each ignored whole with a warning.
const MALFORMED = [
  'stage=9', 'stage=0', 'stage=two', 'stage=4&stage=5', 'on=warp-drive', 'on=', 'on=cull-front,,',
  'camera=1,2,3', 'camera=1,2,3,4,5,6,7', 'camera=1,2,3,4,5,NaN', 'camera=1e39,0,0,0,0,0',
  'camera=0x10,0,0,0,0,0', 'paused=yes', 'zoom=2', '%E0%A4%A', '&&&',
];

// The WebDriver key of the left arrow; puppeteer's browsers take its name.
const ARROW_LEFT = { chromium: 'ArrowLeft', firefox: 'ArrowLeft', webkit: '\uE012' };

export const cases = [
  {
    name: 'at the tour\'s view and frame, paused, each stage and each "what if" draws the tour\'s picture, and set back the frame before',
    async run({ browser, url }) {
      const { page, problems, image } = await openAtTourFrame(browser, url, '');
      try {
        assert.equal(image.length, CANVAS_WIDTH * CANVAS_HEIGHT * 4);
        const { drawnWith, drawnBack, spinBefore, spinAfter } = await page.evaluate(setEachInTurn, TOUR_PICTURES);
        const images = await page.evaluate(() => window.frameControl.images);
        const differences = [];
        for (const { picture } of TOUR_PICTURES) {
          const drawn = images[drawnWith[picture]];
          assert.ok(drawn, `no frame was read back with ${picture}'s setting`);
          const difference = differenceFromPicture(Buffer.from(drawn, 'base64'), picture);
          if (difference) {
            differences.push(difference);
          }
        }
        assert.deepEqual(differences, []);
        // Every click redrew the paused frame, and the animation stood still.
        assert.ok(drawnBack > TOUR_FRAME && drawnBack <= TOUR_FRAME + REDRAWS_READ, `${drawnBack} frames drawn`);
        assert.equal(spinAfter, spinBefore);
        assert.equal(differingPixels(Buffer.from(images[drawnBack], 'base64'), image), 0,
          'the controls set back do not draw the frame before');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'the address follows the camera, the controls and the pause in place, and opened, or after a lost context, sets them again',
    async run({ browser, url }) {
      const withWarnings = { beforeLoad: (newPage) => newPage.evaluateOnNewDocument(collectWarnings) };
      let setUp;
      let startCamera;
      {
        const { page, problems } = await openDemo(browser, url, withWarnings);
        try {
          await startCountingFrames(page);
          startCamera = (await page.evaluate(shownView)).camera;
          const historyBefore = await page.evaluate(() => history.length);
          await page.evaluate(pressKeysInPage, SET_UP.keys);
          await page.click(`.tour-strip label:nth-child(${SET_UP.stage}) img`);
          for (const name of SET_UP.on) {
            await page.click(switchLabel(name));
          }
          await page.click('#pause');
          await page.waitForFunction((parts) => parts.every((part) => location.hash.includes(part)), {},
            ['camera=', `stage=${SET_UP.stage}`, `on=${SET_UP.on.join(',')}`, '&paused']);
          setUp = await page.evaluate(shownView);
          assert.equal(await page.evaluate(() => history.length), historyBefore, 'the history grew');
          assert.deepEqual(setUp.stages, [SET_UP.stage]);
          assert.deepEqual(setUp.on, SET_UP.on);

          // The page that loses its context starts again as its address says.
          await loseContext(page);
          await Promise.all([page.waitForNavigation({ waitUntil: 'load' }),
            page.evaluate(() => window.loseContext.restoreContext())]);
          await waitForView(page);
          assert.deepEqual(await page.evaluate(shownView), setUp);
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      }

      // The link, opened in a tab of its own, shows the same.
      const { page, problems } = await openDemo(browser, url + setUp.hash, withWarnings);
      try {
        await waitForView(page);
        assert.deepEqual(await page.evaluate(shownView), setUp);
        assert.equal(await page.$eval('#pause', (button) => button.textContent), 'Play');

        // Each malformed fragment, typed into the address bar, is ignored with a warning, and
        // the address goes back to what is shown.
        for (const [i, fragment] of MALFORMED.entries()) {
          await page.evaluate((text) => {
            location.hash = text;
          }, fragment);
          await page.waitForFunction((count) => window.pageWarnings.length >= count, {}, i + 1);
          await page.waitForFunction((hash) => location.hash === hash, {}, setUp.hash);
        }
        const afterMalformed = await page.evaluate(shownView);
        assert.deepEqual({ ...afterMalformed, warnings: 0 }, setUp);
        assert.equal(afterMalformed.warnings, MALFORMED.length);

        // A view typed in without a camera is the one the same link opens in a new tab: at
        // the start camera.
        await page.evaluate(() => {
          location.hash = 'stage=2&paused';
        });
        await page.waitForFunction(() =>
          document.querySelector('#frame-controls input[name="stage"]:checked').value === '2');
        const typed = await page.evaluate(shownView);
        assert.deepEqual({ camera: typed.camera, stages: typed.stages, on: typed.on, paused: typed.paused },
          { camera: startCamera, stages: [2], on: [], paused: true });
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    },
  },
  {
    name: 'a page opened at a malformed address warns and starts as it always does',
    async run({ browser, url }) {
      const withWarnings = { beforeLoad: (newPage) => newPage.evaluateOnNewDocument(collectWarnings) };
      const views = [];
      for (const address of [url, `${url}#stage=7&on=cull-front`]) {
        const { page, problems } = await openDemo(browser, address, withWarnings);
        try {
          await startCountingFrames(page);
          views.push(await page.evaluate(shownView));
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      }
      const [start, malformed] = views;
      assert.deepEqual({ ...malformed, hash: '', warnings: 0 }, start);
      assert.equal(malformed.warnings, 1);
    },
  },
  {
    name: 'every control is named by its GL call, links to its section of frame.md, and works by mouse and keyboard',
    async run({ browser, url, engine }) {
      const { page, problems } = await openDemo(browser, url);
      try {
        await startCountingFrames(page);
        const controls = await page.$$eval('#frame-controls input', (inputs) => inputs.map((input) => {
          const around = input.closest('li') ?? input.closest('fieldset');
          return {
            type: input.type,
            role: input.getAttribute('role'),
            name: input.labels.length === 1 ? input.labels[0].textContent.replace(/\s+/g, ' ').trim() : null,
            links: [...around.querySelectorAll('a')].map((link) => link.getAttribute('href')),
          };
        }));
        assert.equal(controls.filter(({ type }) => type === 'radio').length, STAGES);
        assert.deepEqual(controls.filter(({ role }) => role === 'switch').map(({ name }) => name.length > 0), SWITCHES.map(() => true));
        for (const { type, name, links } of controls) {
          if (type !== 'radio') {
            // A switch names the call or state it changes, as the program writes it.
            assert.match(name, /\b(gl[A-Z]\w*|GL_[A-Z_]+|applyViewTranslation)\b/, name);
          }
          assert.ok(links.length > 0, `${name} links to nothing`);
          for (const link of links) {
            const [file, section] = link.split('#');
            assert.equal(file, 'frame.md', link);
            assert.ok(SECTIONS.includes(section), `${link}: frame.md has no such section`);
          }
        }
        // Each stage's picture shows once the strip comes into view, as a visitor scrolls to it:
        // the pictures load only then (loading="lazy").
        await page.$eval('.tour-strip', (strip) => strip.scrollIntoView());
        await page.waitForFunction(() => [...document.querySelectorAll('.tour-strip img')]
          .every((picture) => picture.complete && picture.naturalWidth > 0)).catch(async (error) => {
          const unloaded = await page.$$eval('.tour-strip label', (labels) => labels
            .filter((label) => !(label.querySelector('img').complete && label.querySelector('img').naturalWidth > 0))
            .map((label) => label.textContent.trim()));
          assert.fail(`the pictures of stages ${unloaded.join(', ')} did not load (${error.message})`);
        });
        // Each stage's note names its calls and links to its section.
        const notes = await page.$$eval('#stage-notes [data-stage]', (all) => all.map((note) => note.querySelector('a').getAttribute('href')));
        assert.equal(notes.length, STAGES);
        assert.ok(notes.every((link) => SECTIONS.includes(link.split('#')[1])), notes.join(' '));

        const state = () => page.evaluate(() => ({
          stage: document.querySelector('#frame-controls input[name="stage"]:checked').value,
          on: [...document.querySelectorAll('#frame-controls input[data-control]:checked')].map((input) => input.dataset.control),
          camera: Array.from(HEAPF32.subarray(Module._cameraAngles / 4, Module._cameraAngles / 4 + 3)),
          focus: document.activeElement.dataset.control ?? document.activeElement.value,
        }));
        const before = await state();
        // The mouse: a click on a stage's picture and on a switch's label.
        await page.click('.tour-strip label:nth-child(2) img');
        await page.click(switchLabel('lighting-off'));
        assert.deepEqual({ ...(await state()), focus: null }, { ...before, stage: '2', on: ['lighting-off'], focus: null });
        // The keyboard: the arrows pick the stage before, Space flips a switch, and neither
        // reaches the demo's own keys.
        await page.evaluate(() => document.querySelector('#frame-controls input[name="stage"]:checked').focus());
        await page.keyboard.press(ARROW_LEFT[engine]);
        await page.evaluate(() => document.querySelector('input[data-control="lighting-off"]').focus());
        await page.keyboard.press(' ');
        await page.evaluate(() => document.querySelector('input[data-control="depth-test-off"]').focus());
        await page.keyboard.press(' ');
        await page.keyboard.press('a'); // a turn, were it the demo's
        await waitForFrames(page, 2);
        assert.deepEqual(await state(), { ...before, stage: '1', on: ['depth-test-off'], focus: 'depth-test-off' });
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    },
  },
];

// On a phone (Chromium alone can be one here): the controls fit its 390 pixels, answer a
// finger, and tell a screen reader their names and states.
export const phoneCases = [
  {
    name: 'on a phone the frame\'s controls fit the screen\'s width, a tap works each, and each has a name and a state',
    async run({ browser, url }) {
      const { page, problems } = await openDemo(browser, url, { beforeLoad: asPhone });
      try {
        await startCountingFrames(page);
        const layout = await page.evaluate(() => ({
          pageWidth: document.documentElement.scrollWidth,
          viewport: window.innerWidth,
          outside: [...document.querySelectorAll('#frame-controls label, #frame-controls a')].filter((element) => {
            const box = element.getBoundingClientRect();
            return box.left < 0 || box.right > window.innerWidth;
          }).length,
        }));
        assert.equal(layout.pageWidth, layout.viewport, 'the page is wider than the phone');
        assert.equal(layout.outside, 0, 'controls stick out of the screen');

        const screen = await touchScreen(page);
        for (const selector of ['.tour-strip label:nth-child(5) img', switchLabel('earth-replace')]) {
          const element = await page.$(selector);
          await element.scrollIntoView();
          const box = await element.boundingBox();
          await screen.tap(box.x + box.width / 2, box.y + box.height / 2);
        }
        await page.waitForFunction(() => location.hash.includes('stage=5') && location.hash.includes('on=earth-replace'));

        const tree = await page.accessibility.snapshot();
        const nodes = [];
        const walk = (node) => {
          nodes.push(node);
          (node.children ?? []).forEach(walk);
        };
        walk(tree);
        const radios = nodes.filter(({ role }) => role === 'radio');
        const switches = nodes.filter(({ role }) => role === 'switch');
        assert.deepEqual(radios.map(({ name }) => Boolean(name)), Array(STAGES).fill(true));
        assert.deepEqual(radios.filter(({ checked }) => checked).map(({ name }) => name[0]), ['5']);
        assert.equal(switches.length, SWITCHES.length);
        assert.deepEqual(switches.filter(({ checked }) => checked).map(({ name }) => /GL_REPLACE/.test(name)), [true]);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    },
  },
];

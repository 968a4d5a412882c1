// A phone, as Chromium's device emulation makes one: its screen for the tab, and fingers on its
// touch screen. No other engine here can be made a phone or touched.

// A phone held upright, as Chromium's device emulation makes one: 390x844 CSS pixels at three
// device pixels each, a mobile viewport, and a touch screen in place of the mouse.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// For openDemo's beforeLoad: the tab becomes the phone before the page loads, so that the page
// and the toolkit find a touch screen from the start.
export function asPhone(page) {
  return page.setViewport(PHONE);
}

// Fingers on the tab's touch screen, each placed exactly, fractions of a CSS pixel included
// (puppeteer's own touchscreen rounds them to whole pixels), through Chromium's DevTools
// protocol, which tells the fingers apart by their ids. Returns
// { press(id, x, y), move(id, x, y), lift(id), cancel(), tap(x, y) }.
export async function touchScreen(page) {
  const session = await page.createCDPSession();
  const fingers = new Map(); // id -> { x, y }, the fingers on the screen
  const send = (type, ids) => session.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: ids.map((id) => ({ id, ...fingers.get(id) })),
  });
  const TAPPING_FINGER = 9; // an id that the gestures' fingers do not use
  return {
    press(id, x, y) {
      fingers.set(id, { x, y });
      return send('touchStart', [id]);
    },
    move(id, x, y) {
      fingers.set(id, { x, y });
      return send('touchMove', [id]);
    },
    async lift(id) {
      await send('touchEnd', [id]);
      fingers.delete(id);
    },
    // The browser takes every finger over, as it does for a gesture of its own.
    async cancel() {
      await send('touchCancel', []);
      fingers.clear();
    },
    // A tap that is short by construction: the lift is sent right behind the press, without
    // waiting for the page to take the press first, so that a busy machine cannot stretch it
    // into a held button.
    tap(x, y) {
      const pressed = this.press(TAPPING_FINGER, x, y);
      const lifted = this.lift(TAPPING_FINGER);
      return Promise.all([pressed, lifted]);
    },
  };
}

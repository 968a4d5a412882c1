// Screens of other densities for the browser tests and the web benchmark: a tab whose screen
// has `density` device pixels to the CSS pixel, as a Retina laptop has 2 and many phones 3,
// with its viewport's CSS size kept. Chromium and Firefox emulate a density for a tab, before
// its page loads or while it runs; WebKitWebDriver offers no way to (webkit.mjs), and its tab
// refuses with an error that says so.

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

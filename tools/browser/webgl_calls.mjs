// The page's WebGL calls, counted by name from before its own scripts run, and their mean over
// a run of frames: what a frame costs the browser, call by call.

// For openDemo's beforeLoad: counts every WebGL call the page makes, by name, in
// window.webglCalls, from before the page's own scripts run.
export function countWebGLCalls(page) {
  return page.evaluateOnNewDocument(() => {
    window.webglCalls = {};
    const prototype = WebGLRenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(prototype)) {
      const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
      if (typeof descriptor.value !== 'function') {
        continue;
      }
      const original = descriptor.value;
      prototype[name] = function (...callArgs) {
        window.webglCalls[name] = (window.webglCalls[name] ?? 0) + 1;
        return original.apply(this, callArgs);
      };
    }
  });
}

// The WebGL calls of one frame, by name: their mean over the next `frames` frames of a page
// opened with countWebGLCalls whose frames are being counted (startCountingFrames).
export function webGLCallsPerFrame(page, frames) {
  return page.evaluate(async (count) => {
    const before = { ...window.webglCalls };
    const start = window.framesDrawn;
    await new Promise((resolve) => {
      const check = () => (window.framesDrawn >= start + count ? resolve() : requestAnimationFrame(check));
      check();
    });
    const drawn = window.framesDrawn - start;
    const perFrame = {};
    for (const [name, total] of Object.entries(window.webglCalls)) {
      const calls = (total - (before[name] ?? 0)) / drawn;
      if (calls > 0) {
        perFrame[name] = calls;
      }
    }
    return perFrame;
  }, frames);
}

// The page's canvas, sharp at any screen's density, linked into the browser build with
// --js-library after the toolkit's own libraries, so that what it defines replaces theirs.
//
// The canvas's backing store is the size of its box on the page in the screen's own pixels:
// its CSS width and height times devicePixelRatio, 1280x960 for the 640x480 box on a density-2
// laptop, 1074x806 for a phone's 358x268.5 at density 3. It follows the density when that
// changes (the browser's zoom, the window moved to another screen) and the box when the
// window's size does (a phone turned). The program never learns of it: for the program the
// window is the 640x480 it asked for, at any density. Three things are translated between its
// pixels and the store's:
// - the size that GLUT reports to the program's reshape callback: the window's, not the store's;
// - the mouse's place, which GLUT hands to the program in the window's pixels, so that a drag
//   of N page pixels across the 640-pixel box still turns the view N degrees;
// - the program's glViewport, given in the window's pixels and set in the store's.
// At density 1, with the canvas shown at 640x480, the store is the window and every call
// reaches WebGL as the program made it.

LibraryManager.library.$Browser.calculateMouseEvent = function(event) {
  // The mouse's place over the canvas in the program's window pixels: page pixels across the
  // canvas's box, scaled to the window's size. The toolkit's own version scaled them to the
  // backing store's, which is larger on a high-density screen. The page never locks the
  // pointer, and its touches reach GLUT as mouse events (glut_fixes.js).
  var rect = Module['canvas'].getBoundingClientRect();
  var x = event.clientX - rect.left;
  var y = event.clientY - rect.top;
  x = x * (GLUT.initWindowWidth / rect.width);
  y = y * (GLUT.initWindowHeight / rect.height);
  Browser.mouseMovementX = x - Browser.mouseX;
  Browser.mouseMovementY = y - Browser.mouseY;
  Browser.mouseX = x;
  Browser.mouseY = y;
};

mergeInto(LibraryManager.library, {
  // The viewport the program set last, in its window's pixels, set again in the backing
  // store's pixels whenever the store's size changes.
  $density: {
    viewport: null, // [x, y, width, height]

    // The store's size for the canvas's box at the screen's density, in whole pixels; null
    // while the canvas is not shown (the page hides it where there is no WebGL).
    wantedSize: function() {
      var rect = Module['canvas'].getBoundingClientRect();
      if (rect.width == 0 || rect.height == 0) return null;
      return [Math.round(rect.width * window.devicePixelRatio),
              Math.round(rect.height * window.devicePixelRatio)];
    },

    // Sets the program's viewport in the store's pixels: each edge scaled from the window's
    // size to the store's, rounded to the nearest pixel.
    setViewport: function() {
      var canvas = Module['canvas'];
      var scaleX = canvas.width / GLUT.initWindowWidth;
      var scaleY = canvas.height / GLUT.initWindowHeight;
      var v = density.viewport;
      var left = Math.round(v[0] * scaleX);
      var bottom = Math.round(v[1] * scaleY);
      GLctx.viewport(left, bottom, Math.round((v[0] + v[2]) * scaleX) - left,
                     Math.round((v[1] + v[3]) * scaleY) - bottom);
    },

    // Gives the store the size wanted, if it has another. A resized store is cleared: a frame
    // drawn next fills it again, and the viewport is set for the new size. While the demo is
    // paused no frame comes by itself, so the frame as it stands is drawn once more.
    fitBackingStore: function() {
      var canvas = Module['canvas'];
      var size = density.wantedSize();
      if (size === null || (canvas.width == size[0] && canvas.height == size[1])) return;
      canvas.width = size[0];
      canvas.height = size[1];
      if (density.viewport !== null && Module.ctx) density.setViewport();
      var pause = Module['demoPause'];
      if (pause && pause.paused) pause.redraw();
    },

    // Follows the density and the canvas's box from now on. A media query on the resolution
    // matches one density only: when it stops matching, a new one is made for the new density.
    // A resize of the window may change the box (the canvas is as wide as the page allows), and
    // so may the page's own layout (a scroll bar that comes as the page grows), which a
    // ResizeObserver sees where the browser has one.
    follow: function() {
      function watchResolution() {
        var query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
        query.addEventListener('change', function() {
          density.fitBackingStore();
          watchResolution();
        }, { once: true });
      }
      watchResolution();
      window.addEventListener('resize', density.fitBackingStore);
      if (typeof ResizeObserver === 'function') {
        new ResizeObserver(density.fitBackingStore).observe(Module['canvas']);
      }
    },
  },

  glViewport__deps: ['$density', '$GLUT'],
  glViewport: function(x, y, width, height) {
    density.viewport = [x, y, width, height];
    density.setViewport();
  },

  // The toolkit's own start of the loop, but the reshape callback is given the window's size
  // that the program asked for (glutInitWindowSize), not the canvas's: the backing store is
  // sized for the screen first, and followed from then on.
  glutMainLoop__deps: ['$density', '$GLUT', 'glutPostRedisplay'],
  glutMainLoop: function() {
    density.fitBackingStore();
    density.follow();
    if (GLUT.reshapeFunc) {
      {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(GLUT.initWindowWidth, GLUT.initWindowHeight);
    }
    _glutPostRedisplay();
    throw 'unwind';
  },
});

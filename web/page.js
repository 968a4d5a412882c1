// The page's own script (shell.html loads it before the program's): it gives the program its
// settings in the global Module (the canvas, where its printed lines go), and says so plainly,
// without starting the program, when the browser cannot draw with WebGL, and registers the
// service worker that keeps the page for visits without a network (service_worker.js). It is
// a file of its own, not a script inside the page, so that the page runs under a policy that
// allows no inline script.
//
// The program's script finds its settings in the global Module; everything else of the
// page's stays inside this function.
var Module = (function () {
  var canvas = document.getElementById('canvas');
  var output = document.getElementById('output');
  var loading = document.getElementById('status');
  var unwritten = ''; // the program's printed lines not yet on the page

  // Asks for a WebGL context on a canvas of its own, so that the program's canvas still
  // gets the context the program asks for, and frees it again at once.
  function webGLAvailable() {
    var gl = document.createElement('canvas').getContext('webgl');
    if (!gl) {
      return false;
    }
    var loseContext = gl.getExtension('WEBGL_lose_context');
    if (loseContext) {
      loseContext.loseContext();
    }
    return true;
  }

  var drawable = webGLAvailable();
  if (!drawable) {
    ['canvas', 'demo-bar', 'touch-controls', 'touch-help'].forEach(function (id) {
      document.getElementById(id).hidden = true;
    });
    document.getElementById('no-webgl').hidden = false;
  }

  // The right button flies the camera: the browser's own menu must not open on it.
  canvas.addEventListener('contextmenu', function (event) {
    event.preventDefault();
  });
  // The keys reach the demo at once, without a click on it first. They fly it while the
  // canvas has the focus, which a click or Tab gives back (glut_fixes.js).
  canvas.focus();

  // The service worker keeps a copy of every file of the page for the visits without a
  // network. It is registered once the program's WebAssembly and data are in, so that on a
  // first visit its own downloads never hold up the page's. Where the browser offers none (a
  // page opened from a file, or served by plain HTTP from another machine) the page works as
  // before, only not offline.
  function keepForOffline() {
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('service-worker.js').catch(function (error) {
        console.warn('The page will not work offline: ' + error.message);
      });
    }
  }

  return {
    canvas: canvas,
    // Without WebGL the program would fail at its first drawing call: it is not started.
    noInitialRun: !drawable,
    // What the program prints, one line a call: its list of controls, printed first thing in
    // main. The lines of one call into the program go to the page together, once it returns:
    // written one by one, each would leave the page's layout to be done again, and the
    // program's window, made next, measures the canvas on the page and so would wait for
    // that layout in the middle of main.
    print: function (line) {
      if (unwritten === '') {
        queueMicrotask(function () {
          output.textContent += unwritten;
          unwritten = '';
        });
      }
      unwritten += line + '\n';
    },
    // What goes to its standard error: the GL emulation's notes that it is at work ("WARNING:
    // using emscripten GL emulation...", three at the start), which come in every run and are
    // no fault, go to the console's debug level, out of sight unless asked for; anything else
    // is an error.
    printErr: function (line) {
      if (/^WARNING: using emscripten GL /.test(line)) {
        console.debug(line);
      } else {
        console.error(line);
      }
    },
    onRuntimeInitialized: function () {
      loading.hidden = true;
      keepForOffline();
    },
  };
})();

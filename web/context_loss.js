// What the page does when the browser takes its WebGL context away, as a phone does to a tab
// in the background or short of memory. Linked into the page's script with --post-js, it runs
// before the program starts.
//
// The browser may give the context back, but only to a page that asked for it by cancelling
// the loss; and even then everything the GL emulation built in the old context (its buffers,
// shaders and the program's three textures) is gone, and the emulation cannot build it again.
// So the page starts the demo afresh, by loading itself again: at once when the context comes
// back, or when the visitor presses the button under the canvas. Meanwhile GLUT asks for no
// frames (glut_fixes.js), and a line under the canvas says what happened.
//
// The camera goes over to the new start: its place and angles are all the program keeps of
// the visitor's flight, six floats that the page reads from the program's memory, keeps in
// the tab's session storage across the reload, and writes back once the program has set up
// its scene, before its first frame. The Earth's spin and the Moon's orbit start over.
//
// The camera in the program's memory is read and written here for the whole page, through
// Module.demoCamera (the pause and the frame's controls use it too):
//   read()         the six floats: the position's x, y, z, then the angles' pitch, heading, roll
//   write(floats)  puts six such floats back
(function () {
  var CAMERA_KEY = 'kestravo-camera'; // the session storage item that carries the camera
  var CAMERA_FLOATS = 6; // cameraPos's three, then cameraAngles's three
  var FLOATS_PER_VEC3 = 3; // x, y, z
  var BYTES_PER_FLOAT = 4;

  var canvas = Module['canvas'];
  var notice = document.getElementById('context-lost');
  var restartButton = document.getElementById('restart');

  // The program's camera variables, where they lie in its memory, each as three floats.
  function cameraVariables() {
    return [Module['_cameraPos'], Module['_cameraAngles']].map(function (address) {
      var first = address / BYTES_PER_FLOAT;
      return HEAPF32.subarray(first, first + FLOATS_PER_VEC3);
    });
  }

  Module['demoCamera'] = {
    read: function () {
      var floats = [];
      cameraVariables().forEach(function (variable) {
        floats.push.apply(floats, variable);
      });
      return floats;
    },
    write: function (floats) {
      cameraVariables().forEach(function (variable, i) {
        variable.set(floats.slice(i * FLOATS_PER_VEC3, (i + 1) * FLOATS_PER_VEC3));
      });
    },
  };

  function keepCamera() {
    try {
      sessionStorage.setItem(CAMERA_KEY, JSON.stringify(Module['demoCamera'].read()));
    } catch (error) {
      // Without session storage (a private window may refuse it) the camera starts over.
    }
  }

  // The camera kept by the page before it loaded itself again, if it is one: six finite
  // numbers. It is taken out, so that a reload by the visitor starts afresh.
  function takeKeptCamera() {
    var saved = null;
    try {
      saved = JSON.parse(sessionStorage.getItem(CAMERA_KEY));
      sessionStorage.removeItem(CAMERA_KEY);
    } catch (error) {
      return null;
    }
    return Array.isArray(saved) && saved.length === CAMERA_FLOATS && saved.every(Number.isFinite) ? saved : null;
  }

  function restart() {
    // Only a program that has started has a camera (the baseline page of the benchmarks
    // has none).
    if (Module['calledRun'] && Module['_cameraPos'] !== undefined) {
      keepCamera();
    }
    location.reload();
  }

  var kept = takeKeptCamera();
  if (kept) {
    // After main, which set the camera to its start, and before the first frame.
    addOnPostRun(function () {
      Module['demoCamera'].write(kept);
    });
  }

  canvas.addEventListener('webglcontextlost', function (event) {
    event.preventDefault(); // the browser gives the context back only if this is cancelled
    notice.hidden = false;
    // Chromium shows a white placeholder with a broken picture in a canvas without its
    // context; the page's own background, with the line under it, says more calmly what is on.
    canvas.style.visibility = 'hidden';
  });
  canvas.addEventListener('webglcontextrestored', restart);
  restartButton.addEventListener('click', restart);
})();

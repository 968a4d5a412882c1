// The demo's pause: the button by the canvas that stops the animation and starts it again,
// and the page's start without motion for a visitor who asks for less of it. Linked into the
// page's script with --post-js, it runs before the program starts.
//
// Paused, the page draws no frame of the program's own (glut_fixes.js holds them) and the
// animation stands: the Earth's spin and the Moon's orbit advance one step in every frame the
// program draws, and no frame means no step. The camera still flies: a key, a drag or a touch
// button moves it as ever, and the page then draws the moment it stands at once more, from
// the camera where it is now, one frame for each animation frame in which the camera moved.
// The right button's flight belongs to the frames of the animation, so it waits for Play. A
// browser set to reduce motion (prefers-reduced-motion: reduce) gets the first frame, then
// the pause, the button reading Play.
//
// Other scripts of the page use the pause through Module.demoPause, which exists before the
// program starts; document gets a kestravo-pause-ready event once the program has started:
//   paused         true while paused (read only)
//   set(paused)    pauses (true) or plays (false), exactly as the button does; nothing if the
//                  pause is so already
//   redraw()       while paused, draws the frame as it stands once more, without advancing the
//                  animation: for a change made meanwhile (the camera, a setting, the canvas's
//                  size). While playing it does nothing: the next frame shows the change anyway.
//   onChange(fn)   calls fn(paused) after every change of the pause
//
// To draw the moment again, the page keeps the program's two animation variables as they
// were before its last frame, which advanced them once: around a redraw, it puts them back
// to those values, so that the program's display callback advances them to the very moment
// shown, and then it restores them as they were.
(function () {
  var BYTES_PER_FLOAT = 4;

  var button = document.getElementById('pause');
  var canvas = Module['canvas'];
  var paused = false;
  var listeners = [];

  // The program's animation variables, by their addresses in its memory, as float arrays:
  // the Earth's spin and the Moon's orbit, one float each. The camera is demoCamera's
  // (context_loss.js).
  function floatsAt(address, count) {
    var first = address / BYTES_PER_FLOAT;
    return HEAPF32.subarray(first, first + count);
  }
  function animation() {
    return [floatsAt(Module['_earthSpin'], 1), floatsAt(Module['_moonOrbit'], 1)];
  }
  // A copy of variables' values, and the values written back.
  function read(variables) {
    return variables.map(function (floats) {
      return Array.prototype.slice.call(floats);
    });
  }
  function write(variables, values) {
    variables.forEach(function (floats, i) {
      floats.set(values[i]);
    });
  }
  function same(a, b) {
    return JSON.stringify(a) === JSON.stringify(b);
  }

  // Every frame of the program's: the animation as it was before it, and the camera it was
  // drawn from.
  var momentBefore = null;
  var cameraShown = null;
  var drawProgramFrame = GLUT.drawFrame;
  GLUT.drawFrame = function () {
    momentBefore = read(animation());
    cameraShown = Module['demoCamera'].read();
    drawProgramFrame();
  };

  function redraw() {
    if (!paused || momentBefore === null) {
      return;
    }
    var moment = read(animation());
    write(animation(), momentBefore);
    cameraShown = Module['demoCamera'].read();
    drawProgramFrame();
    write(animation(), moment);
  }

  // While paused, the input that may have moved the camera is followed by a redraw in the next
  // animation frame, when the camera has moved since the frame shown.
  var redrawAsked = false;
  function redrawIfCameraMoved() {
    if (!paused || redrawAsked || momentBefore === null) {
      return;
    }
    redrawAsked = true;
    requestAnimationFrame(function () {
      redrawAsked = false;
      if (!same(Module['demoCamera'].read(), cameraShown)) {
        redraw();
      }
    });
  }
  canvas.addEventListener('keydown', redrawIfCameraMoved);
  ['mousemove', 'mouseup'].forEach(function (type) {
    window.addEventListener(type, redrawIfCameraMoved);
  });

  function show() {
    button.textContent = paused ? 'Play' : 'Pause';
  }

  function set(pause) {
    pause = Boolean(pause);
    if (pause === paused) {
      return;
    }
    paused = pause;
    GLUT.hold(paused);
    show();
    listeners.forEach(function (listener) {
      listener(paused);
    });
  }

  Module['demoPause'] = {
    get paused() {
      return paused;
    },
    set: set,
    redraw: redraw,
    onChange: function (listener) {
      listeners.push(listener);
    },
  };

  button.addEventListener('click', function () {
    set(!paused);
  });
  if (window.matchMedia('(prefers-reduced-motion: reduce)').matches) {
    set(true);
  }
  show();
  addOnPostRun(function () {
    document.dispatchEvent(new Event('kestravo-pause-ready'));
  });
})();

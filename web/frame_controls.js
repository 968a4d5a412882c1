// The frame's controls under the canvas: they take the running frame apart. Linked into the
// page's script with --post-js, it runs once the page's elements exist and before the program
// starts.
//
// A stage control draws the frame only up to one of its six stages, and each switch changes
// one call of the frame or of the start-up (see web/frame_controls.h, where the call layer
// acts on them). A change acts from the next frame; while the demo is paused the same frame
// is drawn again at once with the change, the animation not advanced, so that changing a
// control back shows exactly the frame before.
//
// The address's fragment follows what is shown: the camera, the controls and the pause, each
// only when it differs from the start, for example
//
//   #camera=-599.4,-52.3,-35.7,-5,-145,0&stage=4&on=halo-no-blend,cull-front&paused
//
// (camera: x, y, z, then the pitch, heading and roll in degrees, as the program holds them).
// It is rewritten in place (history.replaceState), never added to the history, so a copied
// address or the browser's Share is a link to the view. Opened, or typed into the address bar,
// such an address sets the demo so; one that is malformed or out of range is ignored, whole,
// with a warning in the console.
(function () {
  // The switches by their names in the fragment, in the order of FrameControl in
  // web/frame_controls.h, after the stage, control 0.
  var SWITCHES = ['sun-core-textured', 'halo-no-blend', 'earth-replace', 'cull-front',
    'depth-test-off', 'lighting-off', 'star-box-follows-eye'];
  var STAGE_CONTROL = 0;
  var FIRST_STAGE = 1; // the cleared buffer
  var FINISHED_STAGE = 6; // the whole frame
  var CAMERA_FLOATS = 6; // the position's x, y, z and the angles' pitch, heading, roll
  var FLOAT_DIGITS = 9; // significant digits that tell every float apart
  // The fragment is rewritten at most this often while the view moves; browsers refuse a page
  // that rewrites its address every frame.
  var FRAGMENT_INTERVAL_MS = 250;

  var panel = document.getElementById('frame-controls');
  var stageInputs = Array.prototype.slice.call(panel.querySelectorAll('input[name="stage"]'));
  var stageNotes = Array.prototype.slice.call(panel.querySelectorAll('#stage-notes [data-stage]'));
  var switchInputs = {};
  SWITCHES.forEach(function (name) {
    switchInputs[name] = panel.querySelector('input[data-control="' + name + '"]');
  });

  // What the controls are set to: the stage, and the switches that are on.
  var settings = { stage: FINISHED_STAGE, on: [] };

  // The page built without the batcher has no controls in its call layer.
  function callLayerHasControls() {
    return typeof Module['_setFrameControl'] === 'function';
  }

  function pause() {
    return Module['demoPause'];
  }

  function isPaused() {
    return Boolean(pause() && pause().paused);
  }

  // --- The camera, in the program's memory ----------------------------------------------

  function cameraFloats() {
    return Module['demoCamera'].read();
  }

  function setCameraFloats(floats) {
    Module['demoCamera'].write(floats);
  }

  // The shortest decimal that reads back as the same float.
  function floatText(value) {
    for (var digits = 1; digits < FLOAT_DIGITS; ++digits) {
      var text = String(Number(value.toPrecision(digits)));
      if (Math.fround(Number(text)) === value) {
        return text;
      }
    }
    return String(Number(value.toPrecision(FLOAT_DIGITS)));
  }

  // --- The controls -----------------------------------------------------------------------

  // Gives the call layer the settings, shows them on the controls, and draws the frame again
  // if the demo is paused.
  function apply() {
    Module['_setFrameControl'](STAGE_CONTROL, settings.stage);
    SWITCHES.forEach(function (name, i) {
      Module['_setFrameControl'](STAGE_CONTROL + 1 + i, settings.on.indexOf(name) >= 0 ? 1 : 0);
    });
    stageInputs.forEach(function (input) {
      input.checked = Number(input.value) === settings.stage;
    });
    stageNotes.forEach(function (note) {
      note.hidden = Number(note.dataset.stage) !== settings.stage;
    });
    SWITCHES.forEach(function (name) {
      switchInputs[name].checked = settings.on.indexOf(name) >= 0;
    });
    redrawIfPaused();
  }

  function redrawIfPaused() {
    if (isPaused()) {
      pause().redraw();
    }
  }

  function readControls() {
    var chosen = stageInputs.filter(function (input) {
      return input.checked;
    })[0];
    settings = {
      stage: chosen ? Number(chosen.value) : FINISHED_STAGE,
      on: SWITCHES.filter(function (name) {
        return switchInputs[name].checked;
      }),
    };
    apply();
    writeFragment();
  }

  // --- The fragment -----------------------------------------------------------------------

  var startFloats = null; // the camera as the program set it at start
  var startCamera = null; // the same, in the fragment's text
  var viewWritten = null; // the fragment of the view when the address was last written
  var lastWrite = -Infinity; // when, in the rAF clock's milliseconds

  function fragmentOfView() {
    var parts = [];
    var camera = cameraFloats().map(floatText).join(',');
    if (camera !== startCamera) {
      parts.push('camera=' + camera);
    }
    if (settings.stage !== FINISHED_STAGE) {
      parts.push('stage=' + settings.stage);
    }
    if (settings.on.length > 0) {
      parts.push('on=' + settings.on.join(','));
    }
    if (isPaused()) {
      parts.push('paused');
    }
    return parts.join('&');
  }

  // Reads a fragment into { camera, stage, on, paused }; null, with a warning, for one that
  // is malformed or out of range. Every part may be left out; each may come once.
  function parseFragment(hash) {
    var text = hash.replace(/^#/, '');
    var view = { camera: null, stage: FINISHED_STAGE, on: [], paused: false };
    if (text === '') {
      return view;
    }
    var seen = Object.create(null); // no part's name may meet an Object's own property
    var problem = null;
    text.split('&').some(function (part) {
      var equals = part.indexOf('=');
      var key = equals < 0 ? part : part.slice(0, equals);
      var value = equals < 0 ? null : part.slice(equals + 1);
      if (seen[key]) {
        problem = key + ' is given twice';
      } else if (key === 'camera') {
        var numbers = value === null ? [] : value.split(',').map(function (number) {
          return /^-?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(number) ? Math.fround(Number(number)) : NaN;
        });
        if (numbers.length !== CAMERA_FLOATS || !numbers.every(Number.isFinite)) {
          problem = 'camera needs ' + CAMERA_FLOATS + ' numbers within a float\'s range';
        }
        view.camera = numbers;
      } else if (key === 'stage') {
        view.stage = /^\d$/.test(value) ? Number(value) : NaN;
        if (!(view.stage >= FIRST_STAGE && view.stage <= FINISHED_STAGE)) {
          problem = 'stage must be ' + FIRST_STAGE + ' to ' + FINISHED_STAGE;
        }
      } else if (key === 'on') {
        view.on = value === null ? [] : value.split(',');
        var unknown = view.on.filter(function (name) {
          return SWITCHES.indexOf(name) < 0;
        });
        if (view.on.length === 0 || unknown.length > 0) {
          problem = 'on names no switch ' + unknown.join(', ') + ' (' + SWITCHES.join(', ') + ')';
        }
      } else if (key === 'paused' && value === null) {
        view.paused = true;
      } else {
        problem = 'unknown part "' + part + '"';
      }
      seen[key] = true;
      return problem !== null;
    });
    if (problem !== null) {
      console.warn('The address\'s fragment "' + hash + '" is ignored: ' + problem + '.');
      return null;
    }
    view.on = SWITCHES.filter(function (name) {
      return view.on.indexOf(name) >= 0;
    });
    return view;
  }

  function writeFragment() {
    var fragment = fragmentOfView();
    if (fragment === location.hash.replace(/^#/, '')) {
      viewWritten = fragment;
      return;
    }
    var address = location.pathname + location.search + (fragment ? '#' + fragment : '');
    try {
      history.replaceState(history.state, '', address);
      viewWritten = fragment;
    } catch (error) {
      // A browser that limits how often an address may change refuses it now: followView
      // writes it on a later look, since the view still differs from what was written.
    }
    lastWrite = performance.now();
  }

  // Follows the view while the page is shown: the camera moves with the keys and the mouse,
  // paused or not. A fragment typed into the address bar is the hashchange listener's to read
  // first, so only a change of the view rewrites the address here.
  function followView(now) {
    if (now - lastWrite >= FRAGMENT_INTERVAL_MS && fragmentOfView() !== viewWritten) {
      writeFragment();
    }
    requestAnimationFrame(followView);
  }

  // Sets the demo as a fragment typed into the address bar says, if it is a view. A view
  // without a camera is at the start camera, as the same link opened in a new tab is.
  function openView(hash) {
    var view = parseFragment(hash);
    if (view === null) {
      return;
    }
    setCameraFloats(view.camera || startFloats);
    settings = { stage: view.stage, on: view.on };
    apply();
    if (pause() && view.paused !== isPaused()) {
      pause().set(view.paused);
    }
  }

  function whenPauseReady(callback) {
    if (pause()) {
      callback();
    } else {
      document.addEventListener('kestravo-pause-ready', callback, { once: true });
    }
  }

  if (!callLayerHasControls() || Module['canvas'].hidden) {
    return; // no controls to show, or no demo to show them on
  }

  // After main, which set the camera to its start, and before the first frame.
  addOnPostRun(function () {
    startFloats = cameraFloats();
    startCamera = startFloats.map(floatText).join(',');
    viewWritten = location.hash.replace(/^#/, '');
    var view = parseFragment(location.hash);
    if (view !== null) {
      if (view.camera) {
        setCameraFloats(view.camera);
      }
      settings = { stage: view.stage, on: view.on };
    }
    apply();
    panel.hidden = false;
    whenPauseReady(function () {
      if (view !== null && view.paused) {
        pause().set(true);
      }
      pause().onChange(writeFragment);
    });
    panel.addEventListener('change', readControls);
    window.addEventListener('hashchange', function () {
      openView(location.hash);
      writeFragment();
    });
    requestAnimationFrame(followView);
  });
})();

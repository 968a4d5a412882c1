// Corrections to the toolkit's GLUT for web pages, linked into the browser build with
// --js-library so that the page moves the way the desktop program does and leaves the rest of
// the page its keyboard. Library files given this way are read after the toolkit's own, so
// what they define replaces its definitions.

// The keys belong to the demo only while its canvas has the focus. The toolkit listened for
// them on the whole window and took Tab, Enter, Escape and Space from the browser wherever the
// focus was, so a visitor with a keyboard alone could neither leave the canvas nor work a
// button or a link. Here the canvas itself listens, and these four keys, which the program
// does not use, still reach it but keep what the browser does with them: Tab moves the focus
// on, Enter and Space work the focused control, Escape leaves what the browser has open.
// Every other key the program hears is the program's alone.
LibraryManager.library.$GLUT.browserKeyCodes = [9, 13, 27, 32]; // Tab, Enter, Escape, Space

// The toolkit's key handlers, but for the browser's keys above.
LibraryManager.library.$GLUT.onKeydown = function(event) {
  GLUT.handleKey(event, GLUT.specialFunc, GLUT.keyboardFunc);
};
LibraryManager.library.$GLUT.onKeyup = function(event) {
  GLUT.handleKey(event, GLUT.specialUpFunc, GLUT.keyboardUpFunc);
};
LibraryManager.library.$GLUT.handleKey = function(event, specialFunc, keyboardFunc) {
  var special = GLUT.getSpecialKey(event['keyCode']);
  var key = special !== null ? special : GLUT.getASCIIKey(event);
  var callback = special !== null ? specialFunc : keyboardFunc;
  if (key === null || !callback) return;
  if (GLUT.browserKeyCodes.indexOf(event['keyCode']) < 0) {
    event.preventDefault();
  }
  GLUT.saveModifiers(event);
  {{{ makeDynCall('viii', 'callback') }}}(key, Browser.mouseX, Browser.mouseY);
};

// The page can hold the animation still (pause.js) with GLUT.hold(true): the idle passes end,
// so the program asks for no more frames, and a frame it asked for before is not drawn. The
// first frame is drawn all the same, so that a page held from its start shows its scene.
// GLUT.hold(false) starts the idle passes again.
LibraryManager.library.$GLUT.held = false;
LibraryManager.library.$GLUT.framesDrawn = 0;
LibraryManager.library.$GLUT.hold = function(held) {
  GLUT.held = held;
  if (!held) {
    GLUT.askIdlePass();
  }
};

// One frame: the program's display callback, run as the toolkit's main loop runs an
// iteration, so that Module's preMainLoop and postMainLoop hear of every frame. Nothing is
// drawn into a lost context.
LibraryManager.library.$GLUT__deps.push('$contextLost');
LibraryManager.library.$GLUT.drawFrame = function() {
  if (contextLost()) return;
  Browser.mainLoop.runIter(function() {
    {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
  });
  GLUT.framesDrawn += 1;
};

// The idle callback runs once before every frame the browser shows, as it does on the
// desktop, where each idle pass asks for the one frame that follows it. The toolkit ran it
// on a 4 ms timer instead, several times a frame, so holding the right button flew several
// steps for every frame drawn. The passes end when the context is lost or the animation is
// held; one pass at most is ever waiting for its frame.
LibraryManager.library.$GLUT.idlePassAsked = false;
LibraryManager.library.$GLUT.askIdlePass = function() {
  if (GLUT.idleFunc && !GLUT.idlePassAsked) {
    GLUT.idlePassAsked = true;
    Browser.safeRequestAnimationFrame(GLUT.idlePass);
  }
};
LibraryManager.library.$GLUT.idlePass = function() {
  GLUT.idlePassAsked = false;
  if (GLUT.idleFunc && !GLUT.held && !contextLost()) {
    {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
    GLUT.askIdlePass();
  }
};

// A drag must turn the view by as many degrees as the pointer moved pixels. The toolkit's
// handler tells the motion callback where the pointer was BEFORE each move, so every drag
// lost its last step (a 135-pixel drag turned the view about 130 degrees). This handler is
// the toolkit's own with that one change: the callback is given where the pointer is now.
LibraryManager.library.$GLUT.onMousemove = function(event) {
  var lastX = Browser.mouseX;
  var lastY = Browser.mouseY;
  Browser.calculateMouseEvent(event);
  var newX = Browser.mouseX;
  var newY = Browser.mouseY;
  // Some browsers report moves that go nowhere; the callback need not hear of them.
  if (newX == lastX && newY == lastY) return;

  if (GLUT.buttons == 0 && event.target == Module['canvas'] && GLUT.passiveMotionFunc) {
    event.preventDefault();
    GLUT.saveModifiers(event);
    {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(newX, newY);
  } else if (GLUT.buttons != 0 && GLUT.motionFunc) {
    event.preventDefault();
    GLUT.saveModifiers(event);
    {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(newX, newY);
  }
};

// A finger on the canvas is the left button of a mouse: it goes down where the finger
// touches, drags where it moves and comes up where it lifts, so that a drag by touch turns
// the view exactly as the same drag by mouse does. The toolkit's version of this lost and
// gained parts of drags:
// - it listened on the window, where the browser makes touch listeners passive: their
//   preventDefault was ignored, and the browser held back every move within its slop of
//   about 15 pixels around the touch, so a short drag turned nothing;
// - it made its mouse events with whole page pixels, nearly two pixels of a phone's canvas;
// - with two fingers down it followed whichever had moved, so the view swung between them;
// - a touch that the browser took over (touchcancel) left the button down.
// Here the canvas itself listens, actively, and one finger steers: the first to touch it,
// until that finger lifts or is taken over; the others are ignored. Its events are the ones
// a mouse makes, sent to the canvas, so that the page's other listeners see a mouse too, but
// they carry the finger's exact place.
LibraryManager.library.$GLUT.steeringFinger = null;
LibraryManager.library.$GLUT.touchHandler = function(event) {
  // Nothing of a touch on the canvas is the browser's: no scrolling, no zooming, and none of
  // the mouse events that browsers make up after a tap.
  event.preventDefault();
  var finger = null;
  for (var i = 0; i < event.changedTouches.length; ++i) {
    var touch = event.changedTouches[i];
    if (event.type == 'touchstart' ? GLUT.steeringFinger === null
                                   : touch.identifier === GLUT.steeringFinger) {
      finger = touch;
    }
  }
  if (finger === null) return;

  var type;
  switch (event.type) {
    case 'touchstart': type = 'mousedown'; GLUT.steeringFinger = finger.identifier; break;
    case 'touchmove': type = 'mousemove'; break;
    default: type = 'mouseup'; GLUT.steeringFinger = null; break; // touchend, touchcancel
  }
  var mouseEvent = new MouseEvent(type, {
    bubbles: true,
    cancelable: true,
    view: window,
    detail: 1,
    button: 0,
    buttons: type == 'mouseup' ? 0 : 1,
  });
  // A mouse event's own coordinates are whole pixels; the finger's place is not.
  ['screenX', 'screenY', 'clientX', 'clientY', 'pageX', 'pageY'].forEach(function(name) {
    Object.defineProperty(mouseEvent, name, { value: finger[name] });
  });
  Module['canvas'].dispatchEvent(mouseEvent);
};

mergeInto(LibraryManager.library, {
  // The toolkit's own start, but for the touches: the canvas listens to them, not passively
  // (see touchHandler above), on every screen, since a desktop may have a touch screen too.
  // The toolkit also took its listeners down at exit, which never comes in a page.
  glutInit__deps: ['$Browser', '$GLUT'],
  glutInit: function(argcp, argv) {
    GLUT.initTime = Date.now();

    var canvasTouches = ['touchstart', 'touchmove', 'touchend', 'touchcancel'];
    canvasTouches.forEach(function(type) {
      Module['canvas'].addEventListener(type, GLUT.touchHandler, { passive: false });
    });
    // The keys: see browserKeyCodes above. A press of a mouse button on the canvas gives it
    // the focus back, which the toolkit's handler, by cancelling the press, would keep from it.
    Module['canvas'].addEventListener('keydown', GLUT.onKeydown);
    Module['canvas'].addEventListener('keyup', GLUT.onKeyup);
    Module['canvas'].addEventListener('mousedown', function() {
      Module['canvas'].focus();
    });
    window.addEventListener('mousemove', GLUT.onMousemove, true);
    window.addEventListener('mousedown', GLUT.onMouseButtonDown, true);
    window.addEventListener('mouseup', GLUT.onMouseButtonUp, true);
    window.addEventListener('mousewheel', GLUT.onMouseWheel, true);
    window.addEventListener('DOMMouseScroll', GLUT.onMouseWheel, true);

    Browser.resizeListeners.push(function(width, height) {
      if (GLUT.reshapeFunc) {
        {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(width, height);
      }
    });
  },

  // While the browser has taken the WebGL context away (a phone does so to a tab in the
  // background or short of memory), every GL call would go nowhere: the page asks for no
  // frames until it starts the demo again.
  $contextLost: function() {
    return Module.ctx != null && Module.ctx.isContextLost();
  },

  glutIdleFunc__deps: ['$GLUT'],
  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
    GLUT.askIdlePass();
  },

  // The toolkit's own, but a frame asked for before the context was lost, or before the
  // animation was held after its first frame, is not drawn.
  glutPostRedisplay__deps: ['$GLUT', '$Browser'],
  glutPostRedisplay: function() {
    if (GLUT.displayFunc && !GLUT.requestedAnimationFrame) {
      GLUT.requestedAnimationFrame = true;
      Browser.requestAnimationFrame(function() {
        GLUT.requestedAnimationFrame = false;
        if (GLUT.held && GLUT.framesDrawn > 0) return;
        GLUT.drawFrame();
      });
    }
  },
});

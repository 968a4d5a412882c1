// Two corrections to the toolkit's GLUT for web pages, linked into the browser build with
// --js-library so that the page moves the way the desktop program does. Library files given
// this way are read after the toolkit's own, so what they define replaces its definitions.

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

mergeInto(LibraryManager.library, {
  // The idle callback runs once before every frame the browser shows, as it does on the
  // desktop, where each idle pass asks for the one frame that follows it. The toolkit ran it
  // on a 4 ms timer instead, several times a frame, so holding the right button flew several
  // steps for every frame drawn.
  glutIdleFunc__deps: ['$GLUT', '$Browser'],
  glutIdleFunc: function(func) {
    function callback() {
      if (GLUT.idleFunc) {
        {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
        Browser.safeRequestAnimationFrame(callback);
      }
    }
    if (!GLUT.idleFunc) {
      Browser.safeRequestAnimationFrame(callback);
    }
    GLUT.idleFunc = func;
  },
});

// The page's controls for touch screens, which have neither keys nor a right mouse button.
// Linked into the page's script with --post-js, it runs once the page's elements exist.
//
// Each button acts as the key or the mouse button it stands for, by sending the very events
// the browser sends for that key or button, so that the toolkit calls the program's keyboard
// and mouse callbacks exactly as it does on the desktop:
// - a key button presses its key (w, s, a, d, z, x); held, it repeats as a keyboard does,
//   after a short delay and then at a steady rate, since the program acts once per key event;
// - "hold to fly" holds the right mouse button down, at the pointer's place, until released.
// A one-finger drag on the canvas is the toolkit's own, as glut_fixes.js mends it: it turns
// touches into left-button drags, measured in the canvas's pixels.
//
// The buttons and a line on how to use them appear on a touch screen only: one whose main
// pointer is coarse, or one that has just been touched.
(function () {
  var REPEAT_DELAY_MS = 500; // a held key button waits this long before it repeats
  var REPEAT_INTERVAL_MS = 33; // and then repeats about 30 times a second
  var RIGHT_BUTTON = 2; // MouseEvent.button of the right mouse button

  var canvas = document.getElementById('canvas');
  var controls = document.getElementById('touch-controls');

  // Where the toolkit last saw the pointer, in page pixels: it takes the pointer's place from
  // every mouse event on the page. The right button goes down there, as it would under a
  // mouse, so that a drag in progress on the canvas goes on without a jump. Until the first
  // mouse event the toolkit's pointer is at the canvas's top-left corner.
  var pointer = null;
  ['mousedown', 'mousemove', 'mouseup'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      pointer = { x: event.pageX, y: event.pageY };
    }, true);
  });

  function pointerInViewport() {
    if (pointer) {
      return { x: pointer.x - window.scrollX, y: pointer.y - window.scrollY };
    }
    var corner = canvas.getBoundingClientRect();
    return { x: corner.left, y: corner.top };
  }

  // The events of a key of the keyboard: the toolkit reads keyCode, the letter's upper case.
  function sendKey(type, key, repeat) {
    var event = new KeyboardEvent(type, {
      key: key,
      code: 'Key' + key.toUpperCase(),
      repeat: repeat,
      bubbles: true,
      cancelable: true,
    });
    Object.defineProperty(event, 'keyCode', { value: key.toUpperCase().charCodeAt(0) });
    canvas.dispatchEvent(event);
  }

  // The right button's events, at the pointer's place to the fraction of a pixel, which the
  // toolkit reads from pageX and pageY: a mouse event's own coordinates are whole pixels, a
  // steering finger's are not.
  function sendRightButton(type) {
    var at = pointerInViewport();
    var event = new MouseEvent(type, {
      button: RIGHT_BUTTON,
      buttons: type === 'mousedown' ? 2 : 0,
      bubbles: true,
      cancelable: true,
    });
    Object.defineProperties(event, {
      clientX: { value: at.x },
      clientY: { value: at.y },
      pageX: { value: at.x + window.scrollX },
      pageY: { value: at.y + window.scrollY },
    });
    canvas.dispatchEvent(event);
  }

  // What a button does while a finger (or a pointer) holds it down: start() on the press,
  // stop() on the release.
  function keyAction(key) {
    var delay = null;
    var repeat = null;
    return {
      start: function () {
        sendKey('keydown', key, false);
        delay = setTimeout(function () {
          repeat = setInterval(function () {
            sendKey('keydown', key, true);
          }, REPEAT_INTERVAL_MS);
        }, REPEAT_DELAY_MS);
      },
      stop: function () {
        clearTimeout(delay);
        clearInterval(repeat);
        sendKey('keyup', key, false);
      },
    };
  }

  var rightButtonAction = {
    start: function () {
      sendRightButton('mousedown');
    },
    stop: function () {
      sendRightButton('mouseup');
    },
  };

  // A button is held by one pointer at a time, from its press until that pointer lifts,
  // leaves the page or is taken over by the browser. Its press makes none of the mouse
  // events that browsers make up from a touch, which the toolkit would take for a click.
  function holdable(button, action) {
    var holder = null;
    function release(event) {
      if (event.pointerId !== holder) {
        return;
      }
      holder = null;
      button.classList.remove('held');
      action.stop();
    }
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (holder !== null) {
        return;
      }
      holder = event.pointerId;
      button.setPointerCapture(event.pointerId);
      button.classList.add('held');
      action.start();
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
  }

  Array.prototype.forEach.call(controls.querySelectorAll('button'), function (button) {
    holdable(button, button.dataset.key ? keyAction(button.dataset.key) : rightButtonAction);
  });
  // No scrolling, zooming, text selection or menu starts from the buttons.
  controls.addEventListener('touchstart', function (event) {
    event.preventDefault();
  }, { passive: false });
  controls.addEventListener('contextmenu', function (event) {
    event.preventDefault();
  });

  // A screen whose main pointer is coarse shows them from the start (page.css); any other
  // once it is touched. Without WebGL there is nothing to fly: the page hides them (page.js).
  if (!window.matchMedia('(pointer: coarse)').matches) {
    window.addEventListener('touchstart', function () {
      document.documentElement.classList.add('touched');
    }, { once: true, passive: true });
  }
})();

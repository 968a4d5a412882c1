// block() never returns, so the tab's one thread is busy for good, as it would be were the
// browser stuck. A file of its own: the tests' server allows no inline script.
function block() {
  for (;;) {
    // never returns
  }
}

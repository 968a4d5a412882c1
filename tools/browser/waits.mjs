// How long the browser harness waits. Nothing in it waits for a length of time: every wait is
// for a condition (the program started, a number of frames drawn), with a generous limit that
// only ends a test that has already failed, so the tests pass on a machine that is busy with
// other work. Each module that waits takes its limit from here.
export const WAIT_LIMIT_MS = 120000; // ends a wait whose condition never came
export const POLL_MS = 50; // between two looks at a condition that no event announces

// What the browser harness knows of the program itself, read from its header src/app/app.h,
// where the program takes it from too: its window's size, which is the page's canvas's. A
// change to the program changes it here with it. (The tests compare the page with their own
// copy of what the program shows: tests/browser/expected_program.mjs.)
import fs from 'node:fs';

// The program's header, where its window's size is defined.
const APP_HEADER = fs.readFileSync(new URL('../../src/app/app.h', import.meta.url), 'utf8');

// A whole-number constant of the header, such as MAIN_WINDOW_WIDTH.
function programConstant(name) {
  return Number(APP_HEADER.match(new RegExp(`\\b${name}\\s*=\\s*(\\d+)\\s*;`))[1]);
}
export const CANVAS_WIDTH = programConstant('MAIN_WINDOW_WIDTH'); // pixels
export const CANVAS_HEIGHT = programConstant('MAIN_WINDOW_HEIGHT'); // pixels

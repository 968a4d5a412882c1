// What the browser tests know of the program itself, read from its header src/app/app.h, where
// the program takes them from too: its window's size, which is the page's canvas's, and the
// controls text it prints when it starts. A change to the program changes them here with it.
import fs from 'node:fs';

// The program's header, where its window's size and its controls text are defined.
const APP_HEADER = fs.readFileSync(new URL('../../src/app/app.h', import.meta.url), 'utf8');

// A whole-number constant of the header, such as MAIN_WINDOW_WIDTH.
function programConstant(name) {
  return Number(APP_HEADER.match(new RegExp(`\\b${name}\\s*=\\s*(\\d+)\\s*;`))[1]);
}
export const CANVAS_WIDTH = programConstant('MAIN_WINDOW_WIDTH'); // pixels
export const CANVAS_HEIGHT = programConstant('MAIN_WINDOW_HEIGHT'); // pixels

// What the program prints when it starts, to the byte: the C string literals of its controls
// text in src/app/app.h, where the program prints them from, joined. Their escapes (\n only)
// read the same in JSON.
function programControlsText() {
  const definition = APP_HEADER.match(/\bCONTROLS_TEXTS\[\]\s*=([^;]*);/)[1];
  return definition
    .match(/"(?:[^"\\]|\\.)*"/g)
    .map((literal) => JSON.parse(literal))
    .join('');
}
export const CONTROLS_TEXT = programControlsText();

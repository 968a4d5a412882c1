// What the page must show of the program, as the tests hold it, written out once for every kind
// of test in tests/support/expected_program.h: the window's size, which is the page's canvas's,
// and the text the program prints when it starts. The page is compared with these, never with
// the program's own constants, so that a changed word in the program fails these tests too.
import fs from 'node:fs';

const FIXTURE = fs.readFileSync(new URL('../support/expected_program.h', import.meta.url), 'utf8');

// A whole-number constant of the fixture, such as EXPECTED_WINDOW_WIDTH.
function expectedNumber(name) {
  return Number(FIXTURE.match(new RegExp(`\\b${name}\\s*=\\s*(\\d+)\\s*;`))[1]);
}

// A text of the fixture, to the byte: its C string literals joined. Their escapes (\n only)
// read the same in JSON.
function expectedText(name) {
  const definition = FIXTURE.match(new RegExp(`\\b${name}\\[\\]\\s*=([^;]*);`))[1];
  return definition
    .match(/"(?:[^"\\]|\\.)*"/g)
    .map((literal) => JSON.parse(literal))
    .join('');
}

export const CANVAS_WIDTH = expectedNumber('EXPECTED_WINDOW_WIDTH'); // pixels
export const CANVAS_HEIGHT = expectedNumber('EXPECTED_WINDOW_HEIGHT'); // pixels
export const CONTROLS_TEXT = expectedText('EXPECTED_CONTROLS_TEXT');

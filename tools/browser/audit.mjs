// The web's own checks of a page, as the browser tests apply them: axe-core's accessibility
// rules, the console's messages and the layout's shifts. axe-core is the npm package pinned in
// package.json beside this file.
//
// Each watcher is set on a page before it loads (openDemo's beforeLoad) and read once the
// page has done what the test waits for.
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// --- axe-core -----------------------------------------------------------------------------

// Runs axe-core's rules (its default set: WCAG 2.x A and AA and its best practices) on the
// page as it stands, and resolves to its violations, each as a line: the rule, its impact,
// what it asks for and the elements that break it. axe is put into the page as a script run
// by the driver, which the page's content policy does not refuse.
export async function axeViolations(page) {
  await page.evaluate(new Function(AXE_SOURCE)); // eslint-disable-line no-new-func
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((violation) =>
      `${violation.id} (${violation.impact}): ${violation.help}: ` +
      violation.nodes.map((node) => node.target.join(' ')).join(', '));
  });
}

// --- The console --------------------------------------------------------------------------

// For openDemo's beforeLoad: notes every error and warning written to the page's console, by
// its own scripts (console.error, console.warn, a failed console.assert) and, in Chromium,
// by the browser about the page (a refused request, a deprecated feature), which is what
// Lighthouse counts. Resolves to a function that resolves to the notes, one line each.
export async function watchConsole(page, engine) {
  await page.evaluateOnNewDocument(() => {
    window.consoleNotes = [];
    for (const level of ['error', 'warn']) {
      const write = console[level];
      console[level] = function (...parts) {
        window.consoleNotes.push(`console.${level}: ${parts.map(String).join(' ')}`);
        return write.apply(this, parts);
      };
    }
    const assertion = console.assert;
    console.assert = function (condition, ...parts) {
      if (!condition) {
        window.consoleNotes.push(`console.assert: ${parts.map(String).join(' ')}`);
      }
      return assertion.call(this, condition, ...parts);
    };
  });
  const browserNotes = [];
  if (engine === 'chromium') {
    const session = await page.createCDPSession();
    session.on('Log.entryAdded', ({ entry }) => {
      if (entry.level === 'error' || entry.level === 'warning') {
        browserNotes.push(`browser ${entry.level} (${entry.source}): ${entry.text}${entry.url ? ` at ${entry.url}` : ''}`);
      }
    });
    await session.send('Log.enable');
  }
  return async () => [...(await page.evaluate(() => window.consoleNotes)), ...browserNotes];
}

// --- The layout ---------------------------------------------------------------------------

// For openDemo's beforeLoad: notes what moves on the page once it is shown, in two ways.
// Where the browser measures layout shifts (the Layout Instability API: Chromium alone), every
// shift not caused by the visitor's input, with its score and the elements it moved. In every
// engine, where each element of the page's main stood when its document was parsed, before
// the program started, against where it stands when the notes are read: any element that is
// shown in both and moved is named. Resolves to a function that resolves to
// { measured, score, shifts: [lines], moved: [lines] } (measured: whether the browser
// measured shifts).
export async function watchLayout(page) {
  await page.evaluateOnNewDocument(() => {
    const boxes = () => {
      const found = {};
      document.querySelectorAll('main *').forEach((element, index) => {
        const rects = element.getClientRects();
        if (rects.length > 0) {
          const box = element.getBoundingClientRect();
          const name = element.id ? `#${element.id}` : `${element.localName} ${index}`;
          found[name] = { x: box.x + window.scrollX, y: box.y + window.scrollY };
        }
      });
      return found;
    };
    window.layoutNotes = { measured: false, score: 0, shifts: [], boxes };
    document.addEventListener('DOMContentLoaded', () => {
      window.layoutNotes.first = boxes();
    });
    if (PerformanceObserver.supportedEntryTypes?.includes('layout-shift')) {
      window.layoutNotes.measured = true;
      new PerformanceObserver((list) => {
        for (const shift of list.getEntries()) {
          if (shift.hadRecentInput) {
            continue;
          }
          window.layoutNotes.score += shift.value;
          const moved = shift.sources.map((source) => source.node?.id || source.node?.nodeName || '?');
          window.layoutNotes.shifts.push(`${shift.value.toFixed(4)} at ${Math.round(shift.startTime)} ms, moving ${moved.join(', ')}`);
        }
      }).observe({ type: 'layout-shift', buffered: true });
    }
  });
  return () => page.evaluate(() => {
    const { measured, score, shifts, first, boxes } = window.layoutNotes;
    const now = boxes();
    const moved = Object.entries(first ?? {})
      .filter(([name, box]) => now[name] && (now[name].x !== box.x || now[name].y !== box.y))
      .map(([name, box]) => `${name} from (${box.x}, ${box.y}) to (${now[name].x}, ${now[name].y})`);
    return { measured, score, shifts, moved };
  });
}

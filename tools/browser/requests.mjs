// The requests sent to a browser and its answers, noted as they pass: puppeteer's protocol
// messages (the driver's own record of them, which its tests read too) and WebKitWebDriver's
// commands (webkit.mjs). A case that passes its deadline is named with the requests its
// browser never answered: what it was waiting for.
import { getCapturedLogs, setLogCapture } from 'puppeteer-core/internal/common/Debug.js';
import { forgetCommands, unansweredCommands } from './webkit.mjs';

// From now on, notes every request sent to a browser and every answer, to tell later which
// requests are still unanswered. Starting again forgets what was noted.
export function startNotingRequests() {
  setLogCapture(true);
  forgetCommands();
}

// The requests sent since startNotingRequests that no browser has answered (puppeteer's
// protocol messages and WebKitWebDriver's commands), each as its method and, for a function
// run in the page, the first line of the function: what a stuck test was waiting for.
export function unansweredRequests() {
  const waiting = new Map();
  for (const entry of getCapturedLogs()) {
    const sent = /^puppeteer:(\w+):SEND ►(.*)$/s.exec(entry);
    const received = sent ? null : /^puppeteer:(\w+):RECV ◀(.*)$/s.exec(entry);
    const [, protocol, text] = sent ?? received ?? [];
    if (!text) {
      continue;
    }
    const message = JSON.parse(text);
    if (message.id === undefined) {
      continue; // an event, which answers nothing
    }
    const key = `${protocol} ${message.id}`;
    if (received) {
      waiting.delete(key);
      continue;
    }
    const code = message.params?.functionDeclaration ?? message.params?.expression;
    const firstLine = typeof code === 'string' ? code.trim().split('\n')[0].slice(0, 100) : '';
    waiting.set(key, firstLine ? `${message.method} (${firstLine})` : message.method);
  }
  return [...waiting.values(), ...unansweredCommands()];
}

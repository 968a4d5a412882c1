// The static web server that the browser tests, the web screenshot tool and the web benchmark
// serve the built page with: Node's own, so that it answers as a careful host would. It sends
// every file with its content type, answers 404 for what is missing, and sends a strict
// Content-Security-Policy with every response, so that every case proves the page works
// under it. It can be ended and started again on the same port, for a test that takes the
// page's server away and later serves a rebuilt page at the same address. And it can put
// scripts of the tests' own into the pages it serves, ahead of the page's own scripts, for a
// browser whose driver cannot run a script in a page before the page's own (see pageScripts).
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

// What the page may load, and from where: only its own origin's files; WebAssembly compiled
// from them, but no eval; no inline script, style or event handler attribute; images of its
// own and data: URLs.
export const STRICT_POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:";

const HOST = '127.0.0.1'; // nothing of the tests is reachable from another machine

// The content type of each kind of file in a page folder, by its file name extension. Another
// kind is sent as plain bytes.
const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.md': 'text/markdown; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};
const DEFAULT_CONTENT_TYPE = 'application/octet-stream';

// Where the scripts of pageScripts are served, each under the hash of its source: the same
// source has the same address however often a page is asked for.
const PAGE_SCRIPTS_PATH = '/_test-page-scripts/';

// The page's <head> start tag, after which the scripts of pageScripts go.
const HEAD_START_TAG = /<head(?:\s[^>]*)?>/i;

// Serves the folder pageDir on 127.0.0.1, on `port` (by default one the system picks).
// `pageScripts(requestUrl)`, if given, returns the JavaScript sources to run first in the
// HTML page asked for at requestUrl (a URL object): each is served by this server at an
// address of its own, and referenced by a <script src> placed first in the page's <head>, so
// that it runs before the page's own scripts, and the strict policy allows it.
// Resolves, once it listens, to { url, port, stop }; stop() resolves once the port is closed
// and every open connection has ended.
export async function startServer(pageDir, { port = 0, pageScripts } = {}) {
  const root = fs.realpathSync(pageDir);
  const scripts = new Map(); // the address of each script of pageScripts -> its source

  const server = http.createServer((request, response) => {
    response.setHeader('Content-Security-Policy', STRICT_POLICY);
    // Every request is answered afresh from the folder: a page rebuilt meanwhile is never
    // shadowed by what the browser kept of the old one.
    response.setHeader('Cache-Control', 'no-cache');
    const answer = (status, type, body) => {
      response.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    const fail = (status, text) => answer(status, 'text/plain; charset=utf-8', Buffer.from(`${text}\n`));

    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.setHeader('Allow', 'GET, HEAD');
      fail(405, 'only GET and HEAD are served');
      return;
    }
    const requestUrl = new URL(request.url, `http://${request.headers.host ?? HOST}`);
    if (scripts.has(requestUrl.pathname)) {
      answer(200, CONTENT_TYPES['.js'], Buffer.from(scripts.get(requestUrl.pathname)));
      return;
    }
    let file = resolveInFolder(root, requestUrl.pathname);
    if (file === null) {
      fail(404, 'not found');
      return;
    }
    if (file.isDirectory) {
      // A folder's page is its index.html; its address ends in a slash, so that the page's
      // relative addresses resolve inside the folder.
      if (!requestUrl.pathname.endsWith('/')) {
        response.writeHead(301, { Location: `${requestUrl.pathname}/${requestUrl.search}`, 'Content-Length': 0 });
        response.end();
        return;
      }
      file = resolveInFolder(root, `${requestUrl.pathname}index.html`);
      if (file === null || file.isDirectory) {
        fail(404, 'not found');
        return;
      }
    }
    const type = CONTENT_TYPES[path.extname(file.path).toLowerCase()] ?? DEFAULT_CONTENT_TYPE;
    fs.readFile(file.path, (error, body) => {
      if (error) {
        fail(404, 'not found');
        return;
      }
      if (pageScripts && type === CONTENT_TYPES['.html']) {
        const injected = withScriptsFirst(body.toString('utf8'), pageScripts(requestUrl), scripts);
        if (injected === null) {
          fail(500, `${requestUrl.pathname} has no <head> to put the test's scripts in`);
          return;
        }
        body = Buffer.from(injected);
      }
      answer(200, type, body);
    });
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const listening = server.address().port;
  const stop = () =>
    new Promise((resolve) => {
      // close() stops taking connections and calls back once every open one has ended;
      // the browser keeps idle ones open, and they are ended at once.
      server.close(() => resolve());
      server.closeAllConnections();
    });
  return { url: `http://${HOST}:${listening}/`, port: listening, stop };
}

// The file or folder at the URL path `pathname` inside the folder `root`, as { path,
// isDirectory }, or null when there is none, or when the path would lead out of the folder
// (by "..", an encoded slash, or a link that points outside).
function resolveInFolder(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null; // a malformed escape names no file
  }
  if (decoded.includes('\0') || decoded.includes('\\')) {
    return null;
  }
  const wanted = path.join(root, path.normalize(decoded));
  let real;
  try {
    real = fs.realpathSync(wanted);
  } catch {
    return null;
  }
  if (real !== root && !real.startsWith(root + path.sep)) {
    return null;
  }
  return { path: real, isDirectory: fs.statSync(real).isDirectory() };
}

// The HTML `html` with a <script src> for each source of `sources` first in its <head>, each
// source noted in `scripts` under its address; null when the page has no <head> start tag.
function withScriptsFirst(html, sources, scripts) {
  const head = HEAD_START_TAG.exec(html);
  if (head === null) {
    return null;
  }
  const tags = sources.map((source) => {
    const address = `${PAGE_SCRIPTS_PATH}${createHash('sha256').update(source).digest('hex').slice(0, 16)}.js`;
    scripts.set(address, source);
    return `<script src="${address}"></script>`;
  });
  const end = head.index + head[0].length;
  return html.slice(0, end) + tags.join('') + html.slice(end);
}

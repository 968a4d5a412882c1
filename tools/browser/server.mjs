// The static web server that serves the built page: to its users (scripts/web.sh), and to the
// browser tests, the web screenshot tool and the web benchmark, so that what they prove and
// measure is the page as users get it. Node's own, so that it answers as a careful host would.
// It sends every file with its content type, compressed (brotli or gzip) when the browser
// accepts it and the file is not compressed already, answers 404 for what is missing, and
// sends a strict Content-Security-Policy with every response, so that every case proves the
// page works under it. It can be ended and started again on the same port, for a test that takes the
// page's server away and later serves a rebuilt page at the same address. And it can put
// scripts of the tests' own into the pages it serves, ahead of the page's own scripts, for a
// browser whose driver cannot run a script in a page before the page's own (see pageScripts).
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import zlib from 'node:zlib';

// What the page may load, and from where: only its own origin's files; WebAssembly compiled
// from them, but no eval; no inline script, style or event handler attribute; images of its
// own and data: URLs.
export const STRICT_POLICY =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:";

const HOST = '127.0.0.1'; // nothing served is reachable from another machine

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

// The kinds of file that are compressed already, by extension: squeezing them again saves
// nothing. Every other file is sent compressed to a browser that accepts it.
const ALREADY_COMPRESSED = new Set(['.png']);

// The encodings the server compresses with, in the order it prefers them when the browser
// accepts both as much: brotli packs the page's script and images tighter than gzip does.
const ENCODINGS = {
  br: (body) => zlib.brotliCompressSync(body, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 5, // of 0-11: a fifth of the time of 11, 10 % larger
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length,
    },
  }),
  gzip: (body) => zlib.gzipSync(body, { level: 9 }), // the tightest, still quick for these sizes
};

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
    const answer = (status, type, body, headers = {}) => {
      response.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length, ...headers });
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    const fail = (status, text) => answer(status, 'text/plain; charset=utf-8', Buffer.from(`${text}\n`));
    // Sends `body`, the contents of the file at `filePath`, whose name tells its type,
    // compressed if the browser accepts it and it gains.
    const send = (filePath, body) => {
      const extension = path.extname(filePath).toLowerCase();
      const type = CONTENT_TYPES[extension] ?? DEFAULT_CONTENT_TYPE;
      if (ALREADY_COMPRESSED.has(extension)) {
        answer(200, type, body);
        return;
      }
      // The answer depends on what the browser accepts: a cache between must keep the
      // encodings apart.
      const encoding = chooseEncoding(request.headers['accept-encoding']);
      const compressed = encoding === null ? null : compress(filePath, encoding, body);
      if (compressed === null || compressed.length >= body.length) {
        answer(200, type, body, { Vary: 'Accept-Encoding' });
        return;
      }
      answer(200, type, compressed, { Vary: 'Accept-Encoding', 'Content-Encoding': encoding });
    };

    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.setHeader('Allow', 'GET, HEAD');
      fail(405, 'only GET and HEAD are served');
      return;
    }
    // Only the request's path and query matter: the Host header, the client's to write, is
    // never read, and a request target that is no address is refused, not thrown on.
    let requestUrl;
    try {
      requestUrl = new URL(request.url, `http://${HOST}`);
    } catch {
      fail(400, 'the request target is not an address');
      return;
    }
    if (scripts.has(requestUrl.pathname)) {
      send(requestUrl.pathname, Buffer.from(scripts.get(requestUrl.pathname)));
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
      send(file.path, body);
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

// The encoding of ENCODINGS to send a body in, for a request whose Accept-Encoding header is
// `accepted` (undefined when it has none): the one the browser rates highest, by its q-values
// (RFC 9110, 12.5.3), of those it accepts at all, the server's preference deciding a tie; null
// when it accepts none of them and the body goes as it is.
export function chooseEncoding(accepted) {
  if (accepted === undefined) {
    return null;
  }
  const ratings = new Map(); // each coding named, lower-cased -> its q-value
  for (const item of accepted.split(',')) {
    const [name, ...parameters] = item.split(';').map((part) => part.trim());
    if (name === '') {
      continue;
    }
    const q = parameters.map((parameter) => /^q=([0-9.]+)$/i.exec(parameter)).find((match) => match);
    ratings.set(name.toLowerCase(), q ? Number(q[1]) : 1);
  }
  let chosen = null;
  let best = 0;
  for (const encoding of Object.keys(ENCODINGS)) {
    const rating = ratings.get(encoding) ?? ratings.get('*') ?? 0;
    if (rating > best) {
      chosen = encoding;
      best = rating;
    }
  }
  return chosen;
}

// The last body compressed for each file and encoding: a page folder's files change only when
// it is rebuilt, and a benchmark that loads the page again and again should not time the
// compression each time. Keyed by the file's path and the encoding; holds { body, compressed }.
const compressedBodies = new Map();

// `body`, the contents of the file at `filePath`, compressed with `encoding`: from the last
// time if the body is the same, afresh otherwise.
function compress(filePath, encoding, body) {
  const key = `${encoding} ${filePath}`;
  const kept = compressedBodies.get(key);
  if (kept && kept.body.equals(body)) {
    return kept.compressed;
  }
  const compressed = ENCODINGS[encoding](body);
  compressedBodies.set(key, { body, compressed });
  return compressed;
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

// Run as a program, it serves a page folder until it is stopped (Ctrl-C): scripts/web.sh serves
// the built page so.
//
//   node tools/browser/server.mjs PAGE_DIR [--port N]    (by default a port the system picks)
if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  const { values, positionals } = parseArgs({ allowPositionals: true, options: { port: { type: 'string', default: '0' } } });
  if (positionals.length !== 1 || !/^\d+$/.test(values.port) || Number(values.port) > 65535) {
    console.error('usage: node tools/browser/server.mjs PAGE_DIR [--port N]');
    process.exit(2);
  }
  const { url } = await startServer(positionals[0], { port: Number(values.port) });
  console.log(`Serving ${positionals[0]} at ${url} (Ctrl-C stops it)`);
}

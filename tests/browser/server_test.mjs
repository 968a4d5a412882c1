// The page's web server (tools/browser/server.mjs), without a browser: what it answers for a
// small folder of every kind of file the page has, that nothing outside the folder can be had
// from it, that it compresses what the browser accepts and never sends a file's old contents,
// that the scripts of pageScripts go first into a page and are served, and that it ends every
// connection when stopped and can serve again on the same port.
//
//   node --test server_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import zlib from 'node:zlib';
import { STRICT_POLICY, startServer } from '../../tools/browser/server.mjs';

// A request with its path sent exactly as written (fetch would tidy "..", and escapes, away),
// and with the request headers `headers`. Resolves to { status, headers, body, bytes } with the
// body as text and as the bytes received, still compressed if they came so.
function request(port, rawPath, { method = 'GET', agent, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const sent = http.request({ host: '127.0.0.1', port, path: rawPath, method, agent, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const bytes = Buffer.concat(chunks);
        resolve({ status: response.statusCode, headers: response.headers, body: bytes.toString('latin1'), bytes });
      });
    });
    sent.on('error', reject);
    sent.end();
  });
}

// A page folder with one file of each kind, a sub-folder with its own page, and beside the
// folder a secret that must never be served, with a link to it from inside.
function makeFolders() {
  const outer = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-server-test-'));
  const page = path.join(outer, 'page');
  fs.mkdirSync(path.join(page, 'images', 'frame'), { recursive: true });
  fs.mkdirSync(path.join(page, 'docs'));
  const files = {
    'index.html': '<!doctype html>\n<html>\n<head lang="en">\n<meta charset="utf-8">\n<script src="page.js"></script>\n</head><body></body></html>\n',
    'page.js': 'var Module = {};\n',
    'page.css': 'body { margin: 0; }\n',
    'index.wasm': '\0asm\x01\0\0\0',
    'index.data': '\x01\x02\x03',
    'images/frame/1-cleared.png': '\x89PNG\r\n',
    'manifest.webmanifest': '{"name": "Kestravo"}',
    'settings.json': '{}',
    'frame.md': '# How a frame is drawn\n',
    'docs/index.html': '<html><body>no head here</body></html>',
    'odd.xyz': 'unknown kind',
  };
  for (const [name, text] of Object.entries(files)) {
    fs.writeFileSync(path.join(page, name), Buffer.from(text, 'latin1'));
  }
  fs.writeFileSync(path.join(outer, 'secret.txt'), 'SECRET');
  fs.symlinkSync(path.join(outer, 'secret.txt'), path.join(page, 'link.txt'));
  return { outer, page, files };
}

describe('the tests\' web server', () => {
  let folders;
  let server;
  const injected = [];
  before(async () => {
    folders = makeFolders();
    server = await startServer(folders.page, {
      pageScripts: (requestUrl) => {
        injected.push(requestUrl);
        return ['window.first = 1;', `window.asked = ${JSON.stringify(requestUrl.pathname)};`];
      },
    });
  });
  after(async () => {
    await server.stop();
    fs.rmSync(folders.outer, { recursive: true, force: true });
  });

  test('serves each kind of file with its content type and the strict policy', async () => {
    const kinds = [
      ['/page.js', 'text/javascript; charset=utf-8'],
      ['/page.css', 'text/css; charset=utf-8'],
      ['/index.wasm', 'application/wasm'],
      ['/index.data', 'application/octet-stream'],
      ['/images/frame/1-cleared.png', 'image/png'],
      ['/manifest.webmanifest', 'application/manifest+json'],
      ['/settings.json', 'application/json'],
      ['/frame.md', 'text/markdown; charset=utf-8'],
      ['/odd.xyz', 'application/octet-stream'],
    ];
    for (const [address, type] of kinds) {
      const answer = await request(server.port, address);
      assert.equal(answer.status, 200, address);
      assert.equal(answer.headers['content-type'], type, address);
      assert.equal(answer.body, folders.files[address.slice(1)], address);
      assert.equal(answer.headers['content-security-policy'], STRICT_POLICY, address);
    }
    assert.equal(server.url, `http://127.0.0.1:${server.port}/`);
  });

  test('answers 404 for what is missing or outside the folder, with the policy still', async () => {
    const outside = [
      '/missing.js',
      '/images/missing.png',
      '/../secret.txt',
      '/images/../../secret.txt',
      '/%2e%2e/secret.txt',
      '/images%2f..%2f..%2fsecret.txt',
      '/..%5csecret.txt',
      '/link.txt',
      '/page.js%00.png',
      '/%zz',
    ];
    for (const address of outside) {
      const answer = await request(server.port, address);
      assert.equal(answer.status, 404, address);
      assert.doesNotMatch(answer.body, /SECRET/, address);
      assert.equal(answer.headers['content-security-policy'], STRICT_POLICY, address);
    }
  });

  test('refuses a request whose target or Host is no address, and goes on serving', async () => {
    const malformed = [
      ['/page.js', { Host: '[' }, 200], // the Host header is the client's: never read
      ['http://[/', {}, 400],
      ['http://example.org:99999/page.js', {}, 400],
    ];
    for (const [target, headers, status] of malformed) {
      const label = `${target} with ${JSON.stringify(headers)}`;
      const answer = await request(server.port, target, { headers });
      assert.equal(answer.status, status, label);
      assert.equal(answer.headers['content-security-policy'], STRICT_POLICY, label);
      assert.equal((await request(server.port, '/page.js')).status, 200, `the server after ${label}`);
    }
  });

  test('serves a folder\'s page at its address with a slash, and sends there without one', async () => {
    const page = await request(server.port, '/');
    assert.equal(page.status, 200);
    assert.equal(page.headers['content-type'], 'text/html; charset=utf-8');
    const moved = await request(server.port, '/images?x=1');
    assert.equal(moved.status, 301);
    assert.equal(moved.headers.location, '/images/?x=1');
    // A folder without a page has nothing to show.
    assert.equal((await request(server.port, '/images/')).status, 404);
  });

  test('answers HEAD without a body, and refuses what would change the folder', async () => {
    const head = await request(server.port, '/page.js', { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(Number(head.headers['content-length']), folders.files['page.js'].length);
    assert.equal(head.body, '');
    for (const method of ['POST', 'PUT', 'DELETE']) {
      const refused = await request(server.port, '/page.js', { method });
      assert.equal(refused.status, 405, method);
      assert.equal(refused.headers.allow, 'GET, HEAD');
    }
    assert.equal(fs.readFileSync(path.join(folders.page, 'page.js'), 'utf8'), folders.files['page.js']);
  });

  test('puts the page scripts first in the page\'s head and serves them, and nothing else changes', async () => {
    injected.length = 0;
    const page = await request(server.port, '/index.html?view=sun');
    assert.equal(page.status, 200);
    assert.equal(injected.length, 1);
    assert.equal(injected[0].pathname, '/index.html');
    assert.equal(injected[0].searchParams.get('view'), 'sun');
    // The scripts come right after the head's start tag, ahead of the page's own, in order.
    const head = /<head lang="en">((?:<script src="[^"]+"><\/script>)+)\n<meta charset="utf-8">\n<script src="page.js">/
      .exec(page.body);
    assert.ok(head, `the scripts are not first in the head:\n${page.body}`);
    const addresses = [...head[1].matchAll(/src="([^"]+)"/g)].map((match) => match[1]);
    assert.equal(addresses.length, 2);
    const sources = [];
    for (const address of addresses) {
      assert.match(address, /^\/[^/]/, 'a script at another origin would be refused by the policy');
      const script = await request(server.port, address);
      assert.equal(script.status, 200);
      assert.equal(script.headers['content-type'], 'text/javascript; charset=utf-8');
      sources.push(script.body);
    }
    assert.deepEqual(sources, ['window.first = 1;', 'window.asked = "/index.html";']);
    assert.equal(page.body.replace(head[1], ''), folders.files['index.html']);
    // What is not a page is served as it is.
    assert.equal((await request(server.port, '/page.js')).body, folders.files['page.js']);
    // A page without a head cannot take them: it fails loudly rather than running without.
    const headless = await request(server.port, '/docs/');
    assert.equal(headless.status, 500);
    assert.match(headless.body, /no <head>/);
  });
});

test('stop ends open connections, and the same port serves again', async () => {
  const folders = makeFolders();
  try {
    const first = await startServer(folders.page);
    const agent = new http.Agent({ keepAlive: true });
    assert.equal((await request(first.port, '/page.js', { agent })).status, 200);
    // The agent keeps its connection open; stop must end it rather than wait for it.
    await first.stop();
    await assert.rejects(request(first.port, '/page.js'), { code: 'ECONNREFUSED' });
    agent.destroy();

    const rebuilt = path.join(folders.outer, 'rebuilt');
    fs.mkdirSync(rebuilt);
    fs.writeFileSync(path.join(rebuilt, 'page.js'), 'var rebuilt = true;\n');
    const again = await startServer(rebuilt, { port: first.port });
    try {
      assert.equal(again.port, first.port);
      assert.equal(again.url, first.url);
      assert.equal((await request(again.port, '/page.js')).body, 'var rebuilt = true;\n');
    } finally {
      await again.stop();
    }
  } finally {
    fs.rmSync(folders.outer, { recursive: true, force: true });
  }
});

// What a browser gets for each Accept-Encoding it may send: the encoding the server chose,
// null for none. Brotli is preferred where the browser accepts both alike.
const ENCODING_CASES = [
  [undefined, null],
  ['gzip, deflate', 'gzip'], // Chromium and Firefox over plain HTTP
  ['gzip, deflate, br, zstd', 'br'], // the same over HTTPS
  ['br', 'br'],
  ['GZIP', 'gzip'],
  ['gzip;q=1.0, br;q=0.5', 'gzip'],
  ['br;q=0, gzip', 'gzip'],
  ['*', 'br'],
  ['gzip;q=0, *;q=0.1', 'br'],
  ['br;q=0, gzip;q=0', null],
  ['deflate', null],
  ['identity', null],
  ['', null],
];

// The body as it was sent in `encoding`, decompressed.
function decoded(bytes, encoding) {
  return { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync }[encoding]?.(bytes) ?? bytes;
}

describe('the web server\'s compression', () => {
  let folder;
  let server;
  // A script and a data file as large and as repetitive as the page's, a picture (compressed
  // already, whatever its bytes) and a file too small to gain from compression.
  const script = Buffer.from('function frame() { return drawTheScene(); }\n'.repeat(2000));
  const data = Buffer.alloc(256 * 256 * 3, 0x20);
  const picture = Buffer.alloc(20000, 0x41);
  const tiny = Buffer.from('x');
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravo-server-compression-'));
    for (const [name, bytes] of [['index.js', script], ['index.data', data], ['icon.png', picture], ['tiny.txt', tiny]]) {
      fs.writeFileSync(path.join(folder, name), bytes);
    }
    server = await startServer(folder);
  });
  after(async () => {
    await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('sends each file in the encoding the browser rates highest, or as it is', async () => {
    for (const [accepted, encoding] of ENCODING_CASES) {
      const headers = accepted === undefined ? {} : { 'Accept-Encoding': accepted };
      for (const [address, contents] of [['/index.js', script], ['/index.data', data]]) {
        const label = `${address} for Accept-Encoding: ${accepted}`;
        const answer = await request(server.port, address, { headers });
        assert.equal(answer.status, 200, label);
        assert.equal(answer.headers['content-encoding'], encoding ?? undefined, label);
        assert.equal(answer.headers.vary, 'Accept-Encoding', label);
        assert.equal(answer.headers['content-security-policy'], STRICT_POLICY, label);
        assert.equal(Number(answer.headers['content-length']), answer.bytes.length, label);
        assert.ok(decoded(answer.bytes, encoding).equals(contents), label);
        if (encoding !== null) {
          assert.ok(answer.bytes.length < contents.length / 10, `${label}: ${answer.bytes.length} bytes`);
        }
      }
    }
  });

  test('sends pictures and files too small to gain as they are', async () => {
    for (const [address, contents] of [['/icon.png', picture], ['/tiny.txt', tiny]]) {
      const answer = await request(server.port, address, { headers: { 'Accept-Encoding': 'gzip, br' } });
      assert.equal(answer.status, 200, address);
      assert.equal(answer.headers['content-encoding'], undefined, address);
      assert.ok(answer.bytes.equals(contents), address);
    }
  });

  test('answers HEAD as GET, without the body', async () => {
    const headers = { 'Accept-Encoding': 'gzip' };
    const get = await request(server.port, '/index.js', { headers });
    const head = await request(server.port, '/index.js', { method: 'HEAD', headers });
    assert.equal(head.headers['content-encoding'], 'gzip');
    assert.equal(head.headers['content-length'], get.headers['content-length']);
    assert.equal(head.bytes.length, 0);
  });

  test('a file rebuilt meanwhile is sent as it is now, in every encoding', async () => {
    const rebuilt = Buffer.from(script.toString('latin1').replaceAll('drawTheScene', 'drawTheSceneAgain'));
    for (const encoding of ['gzip', 'br']) {
      fs.writeFileSync(path.join(folder, 'index.js'), script);
      const before = await request(server.port, '/index.js', { headers: { 'Accept-Encoding': encoding } });
      assert.ok(decoded(before.bytes, encoding).equals(script), encoding);
      fs.writeFileSync(path.join(folder, 'index.js'), rebuilt);
      const after = await request(server.port, '/index.js', { headers: { 'Accept-Encoding': encoding } });
      assert.equal(after.headers['content-encoding'], encoding);
      assert.ok(decoded(after.bytes, encoding).equals(rebuilt), encoding);
    }
  });
});

test('the page scripts go into a page sent compressed', async () => {
  const folders = makeFolders();
  const server = await startServer(folders.page, { pageScripts: () => ['window.first = 1;'.repeat(100)] });
  try {
    const page = await request(server.port, '/', { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(page.headers['content-encoding'], 'gzip');
    const html = zlib.gunzipSync(page.bytes).toString('utf8');
    const address = /<head lang="en"><script src="([^"]+)"><\/script>/.exec(html)?.[1];
    assert.ok(address, html);
    const script = await request(server.port, address, { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(zlib.gunzipSync(script.bytes).toString('utf8'), 'window.first = 1;'.repeat(100));
  } finally {
    await server.stop();
    fs.rmSync(folders.outer, { recursive: true, force: true });
  }
});

// Writes the web page's service worker into a built page folder: the worker's text
// (web/service_worker.js) with the list of every file in the folder, and the name of the
// cache that keeps them, made from a hash of the files' names and contents and of the
// worker's own text. The build runs it once the folder is complete; so a build that changes
// any file of the page gets a cache of a new name, and visitors' browsers fetch the new
// build and drop the old one, while a build that changes nothing keeps the name.
//
//   node tools/page_worker.mjs PAGE_DIR     prints the cache's name
//
// Node's own modules only: it runs in the page's build, which has Node for emscripten.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const WORKER_FILE = 'service-worker.js'; // in the page folder, beside index.html
const TEMPLATE = fileURLToPath(new URL('../web/service_worker.js', import.meta.url));
const HASH_LENGTH = 16; // hexadecimal digits of the SHA-256 kept in the cache's name

// Every file under `folder`, as addresses relative to it with forward slashes, sorted, so
// that the same folder gives the same list on every machine.
function filesIn(folder, prefix = '') {
  const files = [];
  for (const entry of fs.readdirSync(path.join(folder, prefix), { withFileTypes: true })) {
    const name = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) {
      files.push(...filesIn(folder, name));
    } else if (entry.isFile()) {
      files.push(name);
    }
  }
  return files.sort();
}

// Writes PAGE_DIR/service-worker.js for the folder as it is now. Returns { cacheName, files }.
export function writeServiceWorker(pageDir) {
  const template = fs.readFileSync(TEMPLATE, 'utf8');
  const files = filesIn(pageDir).filter((file) => file !== WORKER_FILE);
  const hash = createHash('sha256');
  hash.update(template);
  for (const file of files) {
    // Each name and content with its length ahead, so that no two folders hash alike.
    const content = fs.readFileSync(path.join(pageDir, file));
    hash.update(`${Buffer.byteLength(file)}:${file}${content.length}:`);
    hash.update(content);
  }
  const cacheName = `kestravo-${hash.digest('hex').slice(0, HASH_LENGTH)}`;
  // Addresses relative to the worker, escaped as URLs: a name with a space or a # in it
  // still names its file.
  const addresses = files.map((file) => file.split('/').map(encodeURIComponent).join('/'));
  const header = [
    '// Written by tools/page_worker.mjs from web/service_worker.js: the build\'s cache and files.',
    `const BUILD_CACHE = ${JSON.stringify(cacheName)};`,
    `const PAGE_FILES = ${JSON.stringify(addresses, null, 2)};`,
    '',
  ].join('\n');
  fs.writeFileSync(path.join(pageDir, WORKER_FILE), `${header}\n${template}`);
  return { cacheName, files };
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const [pageDir] = process.argv.slice(2);
  if (!pageDir || !fs.existsSync(path.join(pageDir, 'index.html'))) {
    console.error('usage: node tools/page_worker.mjs PAGE_DIR (a built page folder, with index.html)');
    process.exit(2);
  }
  console.log(writeServiceWorker(pageDir).cacheName);
}

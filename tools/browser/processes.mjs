// A browser's processes, found and ended by their ids: every process it started (renderers,
// its GPU process, a private display's X server), whether each still runs, what each was doing
// when it was ended, and waiting until they are all gone. A stuck browser is ended this way,
// every process of it, and named with what each was doing, so that a run always ends and says
// why.
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { POLL_MS, WAIT_LIMIT_MS } from './waits.mjs';

// Ends the processes `pids` by their ids. Resolves, once every one of them has ended, to what
// each was doing when it was ended (describeProcesses). A process ends some time after its
// SIGKILL, the more threads it has the later: the next browser is not started beside the
// remains of this one.
export async function killProcesses(pids) {
  const described = describeProcesses(pids);
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  const left = await waitUntilEnded(pids, WAIT_LIMIT_MS);
  if (left.length > 0) {
    described.push(`still running ${WAIT_LIMIT_MS / 1000} s after SIGKILL: ${left.join(', ')}`);
  }
  return described;
}

// The command name of the process `pid` ('' once it has ended).
export function commandName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

// The process `root` and all its descendants, by id, read from /proc: a browser's renderers,
// its GPU process and, for Firefox, the private display's X server.
export function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // The command's name, in parentheses, may itself hold spaces and parentheses.
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const tree = [];
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// Whether the process `pid` is still running. One that has ended but that its parent has not
// yet collected (a zombie, state Z) has ended all the same: an orphan's new parent, the
// machine's init or a supervisor, collects it when it chooses, not when the tests look.
export function isRunning(pid) {
  let stat;
  try {
    stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return false; // collected
  }
  const state = stat.slice(stat.lastIndexOf(')') + 2)[0];
  return state !== 'Z' && state !== 'X';
}

// Waits until none of the processes `pids` is running, or `limit` milliseconds have passed.
// Resolves to those still running then.
export async function waitUntilEnded(pids, limit) {
  const giveUp = Date.now() + limit;
  let running = pids.filter(isRunning);
  while (running.length > 0 && Date.now() < giveUp) {
    await sleep(POLL_MS);
    running = running.filter(isRunning);
  }
  return running;
}

// One line for each process: its id, its kind (a browser's --type, such as renderer or
// gpu-process, or the command's name), its state and where its threads wait in the kernel, by
// count: "4711 renderer (S; futex_wait_queue x12, do_epoll_wait x2)". A stuck browser whose
// threads all wait on futexes is deadlocked, not slow.
export function describeProcesses(pids) {
  return pids.map((pid) => {
    try {
      // Chromium rewrites its processes' command lines into one string, spaces and all.
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = /--type=([\w-]+)/.exec(command)?.[1] ?? fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const state = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0];
      const waits = new Map();
      for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
        let channel = fs.readFileSync(`/proc/${pid}/task/${thread}/wchan`, 'utf8').trim();
        // A thread that waits for nothing is running, or ready to.
        channel = ['', '0'].includes(channel) ? 'running' : channel;
        waits.set(channel, (waits.get(channel) ?? 0) + 1);
      }
      const where = [...waits].sort((a, b) => b[1] - a[1]).map(([channel, count]) => `${channel} x${count}`);
      return `${pid} ${kind} (${state}; ${where.join(', ')})`;
    } catch {
      return `${pid} (ended)`;
    }
  });
}


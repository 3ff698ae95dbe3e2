#!/usr/bin/env node
// End-to-end check that Ctrl+C and SIGTERM always stop browser mode in
// order: `stickwise serve` is started twenty times for each signal, a few
// bridge calls run (so the program's own threads are up and the settings
// database is open), then the signal is sent. Every run must end with exit
// status 0 — not killed by the signal — and leave no SQLite write-ahead log
// or shared-memory file behind.
//
//   node tests/e2e/signals.e2e.mjs BUILD_DIR
import { once } from 'node:events';
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, show, startServer } from './lib.mjs';

const RUNS = 20;

async function call(url, name, args = {}) {
  const address = new URL(url);
  const response = await fetch(new URL(`/invoke/${name}`, address), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Stickwise-Token': address.searchParams.get('token') },
    body: JSON.stringify(args),
  });
  return response.status;
}

async function run({ binary, scratch }) {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    for (let i = 0; i < RUNS; i++) {
      const data = path.join(scratch, `${signal}-${i}`);
      const { server, url, stderr } = await startServer(binary, ['--demo', '--data-dir', data]);
      const ended = once(server, 'exit');
      // Alternate between a signal at once and one after some calls.
      if (i % 2 === 1) {
        check((await call(url, 'app.state')) === 200, 'app.state was not answered');
        check((await call(url, 'window.set_tab', { tab: 'assign' })) !== 403, 'the token was refused');
      }
      server.kill(signal);
      const timer = setTimeout(() => server.kill('SIGKILL'), 10_000);
      const [code, killedBy] = await ended;
      clearTimeout(timer);
      check(
        code === 0 && killedBy === null,
        `${signal} run ${i + 1}: the program ended with ${show({ code, killedBy })}, not an orderly stop: ${stderr().trim()}`,
      );
      const left = fs.existsSync(data) ? fs.readdirSync(data).filter((name) => /-(wal|shm)$/.test(name)) : [];
      check(left.length === 0, `${signal} run ${i + 1}: ${show(left)} left behind in the data folder`);
    }
  }
}

await e2eMain('signals', run, 240_000);

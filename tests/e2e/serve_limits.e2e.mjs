#!/usr/bin/env node
// End-to-end check that browser mode stays responsive under hostile input:
// slow-drip connections and a crowd of long polls do not hold up the page's
// calls, a large body without the token is refused from its head alone
// (the program's memory barely moves), deeply nested JSON is refused, and
// more idle connections than the program has places for (silent, sending
// one byte, or reconnecting as soon as dropped) do not lock the page out.
//
//   node tests/e2e/serve_limits.e2e.mjs BUILD_DIR
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';

import { check, e2eMain, show, startServer, stopServer } from './lib.mjs';

// One bridge call on a connection of its own: {status, body, ms}.
function call(base, token, name, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const request = http.request(
      {
        host: base.hostname,
        port: base.port,
        path: `/invoke/${name}`,
        method: 'POST',
        agent: false,
        headers: { 'Content-Type': 'application/json', 'X-Stickwise-Token': token, ...headers },
      },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (text += chunk));
        response.on('end', () => resolve({ status: response.statusCode, body: text, ms: performance.now() - started }));
      },
    );
    request.on('error', reject);
    request.end(body);
  });
}

// Resident memory of a process, in bytes.
function residentBytes(pid) {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB$/m);
  return Number(line[1]) * 1024;
}

// A call that may fail outright: {status: 0, body: the error} then.
const tryCall = (...args) => call(...args).catch((error) => ({ status: 0, body: String(error), ms: 0 }));

// `count` connections that never show the token; `kind` is 'silent',
// 'one byte' (each sends the first byte of a head) or 'reconnecting' (each
// opens a new one as soon as the program ends it). Resolves once all are
// connected, to a function that ends them.
async function crowd(base, count, kind) {
  let ended = false;
  const sockets = new Set();
  const open = () =>
    new Promise((resolve) => {
      const socket = net.connect(Number(base.port), base.hostname);
      sockets.add(socket);
      socket.on('error', () => {});
      socket.on('connect', () => {
        if (kind === 'one byte') socket.write('P');
        resolve();
      });
      socket.on('close', () => {
        sockets.delete(socket);
        resolve();
        if (kind === 'reconnecting' && !ended) void open();
      });
    });
  await Promise.all(Array.from({ length: count }, open));
  return () => {
    ended = true;
    for (const socket of sockets) socket.destroy();
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function run({ binary, scratch, cleanup }) {
  const { server, url } = await startServer(binary, ['--data-dir', path.join(scratch, 'data')]);
  cleanup.push(() => stopServer(server));
  const base = new URL(url);
  const token = base.searchParams.get('token');
  const state = await call(base, token, 'app.state', '{}');
  check(state.status === 200, `app.state answered ${state.status}: ${state.body}`);
  const { version } = JSON.parse(state.body);

  // ---- 16 connections drip their heads a byte at a time ----------------------
  const drips = [];
  for (let i = 0; i < 16; i += 1) {
    const socket = net.connect(Number(base.port), base.hostname);
    socket.on('error', () => {});
    const drip = { socket, closed: false };
    socket.on('close', () => (drip.closed = true));
    socket.write(`POST /invoke/app.state HTTP/1.1\r\nHost: ${base.host}\r\n`);
    drip.timer = setInterval(() => socket.writable && socket.write('X'), 200);
    cleanup.push(() => {
      clearInterval(drip.timer);
      socket.destroy();
    });
    drips.push(drip);
  }

  // ---- 50 long polls wait for a change that does not come --------------------
  const polls = [];
  for (let i = 0; i < 50; i += 1) {
    polls.push(call(base, token, 'app.wait', JSON.stringify({ sinceVersion: version })));
  }
  await new Promise((resolve) => setTimeout(resolve, 300));

  // The page's own calls go on meanwhile.
  const times = [];
  for (let i = 0; i < 5; i += 1) {
    const answer = await call(base, token, 'app.state', '{}');
    check(answer.status === 200, `app.state answered ${answer.status} among drips and long polls`);
    times.push(answer.ms);
  }
  check(
    median(times) < 200,
    `app.state took ${times.map((ms) => ms.toFixed(0)).join(', ')} ms among 16 drips and 50 long polls`,
  );
  const answered = await Promise.all(polls);
  for (const poll of answered) {
    check(poll.status === 200 && JSON.parse(poll.body).version >= version, `a long poll answered ${show(poll)}`);
  }

  // ---- 100 MB without the token: refused at the head --------------------------
  const before = residentBytes(server.pid);
  // A raw socket: the server answers at the head and closes, so the body's
  // writes may fail (EPIPE) once the answer is on its way; what counts is the
  // status line that came back.
  const refused = await new Promise((resolve, reject) => {
    const socket = net.connect({ host: base.hostname, port: Number(base.port) });
    let received = '';
    let sent = 0;
    const chunk = Buffer.alloc(1024 * 1024, 0x20);
    const finish = () => {
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(received);
      if (status) resolve(Number(status[1]));
      else reject(new Error(`no status line came back: ${show(received.slice(0, 200))}`));
    };
    socket.on('data', (data) => {
      received += data.toString('latin1');
      if (received.includes('\r\n\r\n')) socket.destroy();
    });
    socket.on('error', () => {}); // EPIPE or a reset once the server has answered
    socket.on('close', finish);
    socket.on('connect', () => {
      socket.write(
        `POST /invoke/app.state HTTP/1.1\r\nHost: ${base.host}\r\n` +
          `Content-Type: application/json\r\nContent-Length: ${100 * 1024 * 1024}\r\n\r\n`,
      );
      // One megabyte at a time, yielding between them, so that the answer is
      // read as soon as it comes and no more of the body is sent after it.
      const pump = () => {
        if (sent >= 100 || socket.destroyed || received.length > 0) return;
        sent += 1;
        if (socket.write(chunk)) setImmediate(pump);
        else socket.once('drain', () => setImmediate(pump));
      };
      pump();
    });
  });
  check(refused === 403, `a 100 MB body without the token answered ${refused}, not 403`);
  const grown = residentBytes(server.pid) - before;
  check(grown < 8 * 1024 * 1024, `the refused body grew the program by ${(grown / 1048576).toFixed(1)} MB`);

  // ---- JSON nested 50,000 levels deep ---------------------------------------
  const deep = await call(base, token, 'app.state', '['.repeat(50000) + ']'.repeat(50000));
  check(deep.status === 400, `deep JSON answered ${deep.status}`);
  check(
    JSON.parse(deep.body) === 'the arguments of app.state are nested more than 256 levels deep',
    `deep JSON answered ${deep.body}`,
  );
  check((await call(base, token, 'app.state', '{}')).status === 200, 'the program no longer answers after deep JSON');

  // ---- The drips are cut off once their heads are overdue ---------------------
  const deadline = Date.now() + 15_000;
  while (drips.some((drip) => !drip.closed) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  check(
    drips.every((drip) => drip.closed),
    `${drips.filter((drip) => !drip.closed).length} dripping connections are still open after 15 s`,
  );

  // ---- More idle connections than places: the page still gets in --------------
  for (const kind of ['silent', 'one byte', 'reconnecting']) {
    const end = await crowd(base, 300, kind);
    try {
      await new Promise((resolve) => setTimeout(resolve, 100));
      const answer = await tryCall(base, token, 'app.state', '{}');
      check(answer.status === 200, `app.state answered ${answer.status} (${answer.body.slice(0, 80)}) among 300 ${kind} connections`);
      check(answer.ms < 2000, `app.state took ${answer.ms.toFixed(0)} ms among 300 ${kind} connections`);
    } finally {
      end();
    }
  }
}

await e2eMain('serve_limits', run);

#!/usr/bin/env node
// Window mode of the Windows build under Wine: `stickwise.exe` with no
// subcommand starts the browser named by STICKWISE_BROWSER (a stand-in that
// hands the address over) on its page; headless Chromium opens that page,
// a folder chosen through the program's file dialog (answered from a
// script) opens the installation, and once the page is closed the program
// ends by itself. Screenshot: windows-window.png.
//
//   node tests/windows/window.e2e.mjs BIN_DIR
// BIN_DIR holds `stickwise`, a script that runs stickwise.exe under Wine;
// STICKWISE_STAND_IN is the built browser_stand_in.exe (tests/windows/run.sh
// sets both up).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { check, checkAccessible, e2eMain, openBrowser, REPO, screenshotPath, show, until } from '../e2e/lib.mjs';
import { requiredEnv, winPath } from './wine.mjs';

const DEMO = path.join(REPO, 'tests', 'fixtures', 'demo');
const standIn = requiredEnv('STICKWISE_STAND_IN', 'window.e2e');
// The program ends this long after the page stopped calling, and Wine is slow.
const GONE_MS = 15_000;
const EXIT_SLACK_MS = 30_000;

async function waitFor(what, test, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() >= until) throw new Error(`${what}: nothing after ${ms / 1000} s`);
    await sleep(200);
  }
}

async function run({ binary, scratch, cleanup }) {
  const install = path.join(scratch, 'DCS World');
  fs.cpSync(DEMO, install, { recursive: true });
  const script = path.join(scratch, 'dialogs.json');
  fs.writeFileSync(script, JSON.stringify([winPath(install)]));
  const handedOver = path.join(scratch, 'address.txt');

  const program = spawn(binary, ['--data-dir', winPath(path.join(scratch, 'data')), '--script-dialogs', winPath(script)], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, STICKWISE_BROWSER: winPath(standIn), STICKWISE_STAND_IN_OUT: winPath(handedOver) },
  });
  let output = '';
  program.stdout.on('data', (chunk) => (output += chunk));
  program.stderr.on('data', (chunk) => (output += chunk));
  let exit = null;
  program.once('exit', (code, signal) => (exit = { code, signal, at: Date.now() }));
  cleanup.push(() => exit || program.kill('SIGKILL'));

  const url = await waitFor(
    'waiting for the browser stand-in',
    () => {
      if (exit) throw new Error(`stickwise.exe ended before starting the browser: ${show(exit)} ${output}`);
      return fs.existsSync(handedOver) ? fs.readFileSync(handedOver, 'utf8') : '';
    },
    30_000,
  );
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/.test(url), `the browser was handed ${show(url)}`);

  const { context, page, problems } = await openBrowser(scratch, cleanup);
  const response = await page.goto(url, { waitUntil: 'load' });
  check(response?.status() === 200, `the page answered ${response?.status()}`);
  await page.getByRole('heading', { level: 1 }).waitFor();
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  await page.locator('.top-bar').waitFor();
  const ids = await page
    .getByRole('combobox', { name: 'Aircraft' })
    .locator('option')
    .evaluateAll((options) => options.map((o) => o.value));
  check(ids.includes('FA-18C'), `the Aircraft box offers ${show(ids)}`);
  await until(page, 'a seat loaded', () => document.querySelector('.assign-view .panel-title')?.textContent);
  await checkAccessible(page, 'the main window');
  await page.screenshot({ path: screenshotPath('windows-window.png') });
  check(problems.length === 0, `the page reported ${show(problems)}`);
  check(exit === null, `stickwise.exe ended while its page was open: ${show(exit)} ${output}`);

  // Closing the page ends the program.
  const closed = Date.now();
  await context.close();
  await waitFor('waiting for stickwise.exe to end after its page closed', () => exit, GONE_MS + EXIT_SLACK_MS);
  check(exit.code === 0, `stickwise.exe ended with ${show(exit)}: ${output}`);
  check(exit.at - closed >= GONE_MS - 1000, `stickwise.exe ended ${exit.at - closed} ms after the page closed, before the page counted as gone`);
  console.log(`windows window: browser handed the address, dialog answered, ended ${Math.round((exit.at - closed) / 1000)} s after the page closed`);
}

await e2eMain('windows-window', run, 300_000);

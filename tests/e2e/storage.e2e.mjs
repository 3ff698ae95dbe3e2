#!/usr/bin/env node
// End-to-end check of the settings store on a full disk, with the data
// folder on a small tmpfs and the work bound in the assign view on the demo
// installation's F-16C (`stickwise serve --demo`):
//  1. the disk fills while the program runs: storing work fails, the page
//     says that unfinished work cannot be stored, and the note goes once a
//     store works again;
//  2. the program starts on the full disk: the healthy database is left
//     where it is (never moved aside as damaged), the page says why settings
//     are not kept this run, and the work stored before is still offered;
//  3. with space again, the next start is quiet and the work is there.
// The stored work is looked for where the user meets it: the restored-work
// note and the bindings of the reopened F-16C.
// Mounting needs root (the checks run as root in CI); elsewhere the run is
// skipped with a reason.
//
//   node tests/e2e/storage.e2e.mjs BUILD_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, invokeOk, screenshotPath, servePage, show, stopServer } from './lib.mjs';

const NOT_STORED = 'Your unfinished work cannot be stored right now (No space left on device). Export your profile to keep it.';
// The work made in the first run, as "command@control".
const WORK = ['Landing Gear Up/Down@JOY_BTN1', 'Flaps Up@JOY_BTN2', 'Airbrake Toggle@JOY_BTN3'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Opens the demo F-16C in the assign view and answers the state.
async function openF16C(page) {
  await page.locator('.top-bar').waitFor();
  await invokeOk(page, 'window.select_aircraft', { moduleId: 'F-16C' });
  for (let i = 0; i < 200; i++) {
    const state = await invokeOk(page, 'app.state');
    if (state.assign.open && state.seat?.aircraftId === 'F-16C') return state;
    await sleep(50);
  }
  return check(false, 'the assign view did not open the F-16C');
}

// Binds one "command@control" of WORK as a click on the dot and then on
// the command does; the view stores the work 300 ms later.
async function bind(page, commands, binding) {
  const [name, control] = binding.split('@');
  await invokeOk(page, 'assign.select_control', { control });
  await invokeOk(page, 'assign.pick_command', { command: commands.findIndex((c) => c.name === name) });
}

// The bindings the view shows, as "command@control".
function bindings(state) {
  return Object.entries(state.assign.bound).flatMap(([control, b]) => b.commands.map((c) => `${c.name}@${control}`));
}

// The stored work is offered again: the note over it and its bindings.
async function checkRestored(page, where) {
  const state = await openF16C(page);
  await page.getByText(/^Picked up your unfinished F-16C Viper work from/).waitFor();
  const shown = bindings(state);
  check(show(shown.sort()) === show([...WORK].sort()), `${where}: the stored work is not offered: ${show(shown)}`);
}

// Takes every free byte of the disk with one file.
function fill(disk) {
  const fd = fs.openSync(path.join(disk, 'filler'), 'a');
  const chunk = Buffer.alloc(4096, 'f');
  try {
    for (;;) fs.writeSync(fd, chunk);
  } catch (error) {
    check(error.code === 'ENOSPC', `filling the disk: ${error.message}`);
  }
  try {
    for (;;) fs.writeSync(fd, 'f');
  } catch {
    // full to the last byte
  } finally {
    fs.closeSync(fd);
  }
}

async function run({ binary, scratch, cleanup }) {
  const disk = path.join(scratch, 'disk');
  fs.mkdirSync(disk);
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=512k', 'tmpfs', disk], { encoding: 'utf8' });
  if (mounted.status !== 0) {
    console.log(`storage: skipped: cannot mount a small tmpfs (${(mounted.stderr || mounted.error?.message || '').trim()}); this needs root`);
    return;
  }
  cleanup.push(() => spawnSync('umount', ['-l', disk]));
  const data = path.join(disk, 'data');
  const file = path.join(data, 'settings.sqlite3');
  const args = ['--demo', '--data-dir', data];

  // 1: the disk fills while the program runs.
  {
    const { server, page } = await servePage(binary, scratch, cleanup, args, 'first');
    const { seat, storage } = await openF16C(page);
    check(storage.notice === null, 'a storage notice before any trouble');
    fill(disk);
    await bind(page, seat.commands, WORK[0]);
    const note = page.getByText(NOT_STORED, { exact: true });
    await note.waitFor();
    check((await invokeOk(page, 'app.state')).storage.notice === NOT_STORED, 'the storage slice does not hold the note');
    await page.screenshot({ path: screenshotPath('storage-full-disk.png') });
    // Failing again says nothing new: still one note.
    await bind(page, seat.commands, WORK[1]);
    await sleep(1000); // the 300 ms store, failing
    check((await note.count()) === 1, 'the note was shown more than once');
    // With space again the next store works and the note goes.
    fs.rmSync(path.join(disk, 'filler'));
    await bind(page, seat.commands, WORK[2]);
    await note.waitFor({ state: 'detached' });
    check((await invokeOk(page, 'app.state')).storage.notice === null, 'the storage slice still holds the note');
    await stopServer(server);
  }

  // 2: a start on the full disk leaves the healthy file alone.
  const before = fs.readFileSync(file);
  fill(disk);
  {
    const { server, page } = await servePage(binary, scratch, cleanup, args, 'second');
    const warning =
      `Stickwise cannot store its settings this time, so unfinished work will not survive closing the window: ${file}: No space left on device.`;
    await page.getByText(warning, { exact: true }).waitFor();
    const names = fs.readdirSync(data);
    check(!names.some((name) => name.includes('damaged')), `the database was moved aside: ${show(names)}`);
    check(fs.readFileSync(file).equals(before), 'the database file changed');
    await checkRestored(page, 'on the full disk');
    await stopServer(server);
  }

  // 3: with space again, all is as before and nobody is warned.
  fs.rmSync(path.join(disk, 'filler'));
  {
    const { page, stderr } = await servePage(binary, scratch, cleanup, args, 'third');
    check(stderr() === '', `a warning with space again: ${stderr()}`);
    await checkRestored(page, 'with space again');
  }
}

await e2eMain('storage', run);

#!/usr/bin/env node
// End-to-end check of the settings store on a full disk, with the data
// folder on a small tmpfs:
//  1. the disk fills while the program runs: storing work fails, the page
//     says that unfinished work cannot be stored, and the note goes once a
//     store works again;
//  2. the program starts on the full disk: the healthy database is left
//     where it is (never moved aside as damaged), the page says why settings
//     are not kept this run, and the work stored before is still offered;
//  3. with space again, the next start is quiet and the work is there.
// Mounting needs root (the checks run as root in CI); elsewhere the run is
// skipped with a reason.
//
//   node tests/e2e/storage.e2e.mjs BUILD_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, invokeOk, screenshotPath, servePage, show, stopServer } from './lib.mjs';

const CONTEXT = { moduleId: 'F-16C', seatId: 'F-16C', deviceId: 'x56-stick' };
const RECORD = {
  entries: [{ key: 'd3001pnilu3002cd17vd1vpnilvu0', name: 'Gear Up', added: [{ key: 'JOY_BTN1' }] }],
};
const NOT_STORED = 'Your unfinished work cannot be stored right now (No space left on device). Export your profile to keep it.';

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
  const args = ['--data-dir', data];

  // 1: the disk fills while the program runs.
  {
    const { server, page } = await servePage(binary, scratch, cleanup, args, 'first');
    const invoke = (name, a) => invokeOk(page, name, a);
    check((await invoke('app.state')).storage.notice === null, 'a storage notice before any trouble');
    fill(disk);
    check((await invoke('work.save', { ...CONTEXT, record: RECORD })) === false, 'work.save claimed success on a full disk');
    const note = page.getByText(NOT_STORED, { exact: true });
    await note.waitFor();
    await page.screenshot({ path: screenshotPath('storage-full-disk.png') });
    // Failing again says nothing new: still one note.
    await invoke('work.save', { ...CONTEXT, record: RECORD });
    check((await note.count()) === 1, 'the note was shown more than once');
    fs.rmSync(path.join(disk, 'filler'));
    check((await invoke('work.save', { ...CONTEXT, record: RECORD })) === true, 'work.save failed with space again');
    await note.waitFor({ state: 'detached' });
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
    const loaded = await invokeOk(page, 'work.load', CONTEXT);
    check(loaded?.record?.entries?.[0]?.name === 'Gear Up', `the stored work is not offered: ${show(loaded)}`);
    await stopServer(server);
  }

  // 3: with space again, all is as before and nobody is warned.
  fs.rmSync(path.join(disk, 'filler'));
  {
    const { page, stderr } = await servePage(binary, scratch, cleanup, args, 'third');
    check(stderr() === '', `a warning with space again: ${stderr()}`);
    const loaded = await invokeOk(page, 'work.load', CONTEXT);
    check(loaded?.record?.entries?.[0]?.name === 'Gear Up', `the work was lost: ${show(loaded)}`);
  }
}

await e2eMain('storage', run);

#!/usr/bin/env node
// End-to-end check of profile saving through the real native commands:
// `stickwise serve --script-dialogs FILE --saved-games DIR` with a fixture
// Saved Games folder whose joystick folders hold profiles named as the
// simulator names them. Also checks the one-time warning after a damaged
// settings database.
//
//   node tests/e2e/save.e2e.mjs BUILD_DIR
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, invokeOk, servePage, show, writeTree } from './lib.mjs';

const STICK = 'Saitek Pro Flight X-56 Rhino Stick {E2B1C4A0-1F2B-11ee-8001-444553540000}.diff.lua';
const THROTTLE = 'Saitek Pro Flight X-56 Rhino Throttle {A11C7E10-1F2B-11ee-8002-444553540000}.diff.lua';
const PROFILE = 'local diff = {\n\t["keyDiffs"] = {\n\t},\n}\nreturn diff';

async function run({ binary, scratch, cleanup }) {
  const sg = path.join(scratch, 'Saved Games', 'DCS');
  const joystick = (aircraft) => path.join(sg, 'Config', 'Input', aircraft, 'joystick');
  writeTree(sg, {
    [`Config/Input/F-16C_50/joystick/${STICK}`]: 'the simulator wrote this',
    // The throttle is known from another aircraft's folder only.
    [`Config/Input/A-10C II/joystick/${THROTTLE}`]: 'older throttle profile',
    'Config/Input/F-16C/joystick/.keep': '',
    'not a folder': 'a file where a folder would be needed',
  });
  const chosen = path.join(scratch, 'my profiles');
  fs.mkdirSync(chosen);
  const stickTarget = path.join(joystick('F-16C_50'), STICK);
  const throttleTarget = path.join(joystick('F-16C_50'), THROTTLE);
  const dialogs = path.join(scratch, 'dialogs.json');
  fs.writeFileSync(
    dialogs,
    JSON.stringify([
      stickTarget, // 1: accept the suggested path
      throttleTarget, // 2: a device named from another aircraft's folder
      path.join(sg, 'not a folder', 'x.diff.lua'), // 3: the write fails
      null, // 4: cancelled
      chosen, // 5: the folder dialog
    ]),
  );
  // Downloads land in $HOME/Downloads when no user-dirs file says otherwise.
  const home = path.join(scratch, 'home');
  fs.mkdirSync(home);
  process.env.HOME = home;
  process.env.XDG_CONFIG_HOME = path.join(scratch, 'config');
  const data = path.join(scratch, 'data');
  writeTree(data, { 'settings.sqlite3': 'this is not a database, it was damaged' });

  const { page, problems } = await servePage(binary, scratch, cleanup, [
    '--data-dir', data, '--script-dialogs', dialogs, '--saved-games', sg,
  ]);
  const invoke = (name, args) => invokeOk(page, name, args);

  // The damaged settings file was kept under a dated name, named once.
  const moved = fs.readdirSync(data).filter((name) => name.startsWith('settings.sqlite3.damaged-'));
  check(moved.length === 1, `the damaged settings file was not moved aside: ${show(fs.readdirSync(data))}`);
  // The page takes the warning as it starts and shows it; it is answered
  // only once.
  const movedPath = path.join(data, moved[0]);
  await page.getByText(movedPath, { exact: false }).first().waitFor();
  check((await invoke('settings.take_warning')) === null, 'the warning was answered twice');

  check((await invoke('save.saved_games')) === sg, 'the --saved-games folder was not used');
  const stickExport = {
    moduleId: 'F-16C',
    seatId: 'F-16C',
    aircraftName: 'F-16C Viper',
    deviceName: 'Saitek Pro Flight X-56 Rhino Stick',
    nameParts: ['F-16C Viper', null, 'Saitek Pro Flight X-56 Rhino Stick'],
    contents: PROFILE,
  };
  const plan = await invoke('save.plan', stickExport);
  check(plan.suggestedFolder === joystick('F-16C_50'), `suggested ${show(plan.suggestedFolder)}`);
  check(plan.fileName === STICK, `file name ${show(plan.fileName)}`);
  check(plan.dialog.defaultPath === stickTarget, `defaultPath ${show(plan.dialog.defaultPath)}`);
  check(plan.builtFileName === 'F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua', show(plan.builtFileName));

  // 1: saved over the simulator's own file, which becomes the backup.
  const saved = await invoke('save.export', stickExport);
  check(saved.outcome === 'saved' && saved.path === stickTarget, `export 1: ${show(saved)}`);
  check(fs.readFileSync(stickTarget, 'utf8') === PROFILE, 'the profile was not written');
  check(fs.readFileSync(`${stickTarget}.backup`, 'utf8') === 'the simulator wrote this', 'no backup');
  check(saved.confirmation.title === 'Saved into DCS' && saved.confirmation.backupPath === `${stickTarget}.backup`,
    `confirmation ${show(saved.confirmation)}`);

  // 2: the throttle's simulator name comes from the A-10C II folder.
  const throttleExport = {
    ...stickExport,
    deviceName: 'Saitek Pro Flight X-56 Rhino Throttle',
    nameParts: ['F-16C Viper', null, 'Saitek Pro Flight X-56 Rhino Throttle'],
  };
  const throttlePlan = await invoke('save.plan', throttleExport);
  check(throttlePlan.dialog.defaultPath === throttleTarget, `throttle path ${show(throttlePlan.dialog.defaultPath)}`);
  const throttle = await invoke('save.export', throttleExport);
  check(throttle.outcome === 'saved' && fs.readFileSync(throttleTarget, 'utf8') === PROFILE, `export 2: ${show(throttle)}`);
  check(throttle.confirmation.backupPath === null, 'a backup was claimed for a new file');

  // 3: the write fails, so the text becomes a download with the status.
  const fallback = await invoke('save.export', stickExport);
  check(fallback.outcome === 'downloaded', `export 3: ${show(fallback)}`);
  check(/^Could not save: .+\. Saved to your downloads instead\.$/.test(fallback.status), `status ${show(fallback.status)}`);
  const downloaded = path.join(home, 'Downloads', 'F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua');
  check(fallback.path === downloaded && fs.readFileSync(downloaded, 'utf8') === PROFILE, `download ${show(fallback.path)}`);
  check(fallback.confirmation?.title === 'Profile saved', `confirmation ${show(fallback.confirmation)}`);
  await invoke('save.close_confirmation', { dontShowAgain: true });
  check((await invoke('save.export_dialog_off')) === true, 'the dialog flag was not stored');

  // 4: cancelled: nothing is written anywhere.
  const before = fs.readdirSync(joystick('F-16C_50')).sort();
  const cancelled = await invoke('save.export', stickExport);
  check(cancelled.outcome === 'cancelled' && cancelled.path === null, `export 4: ${show(cancelled)}`);
  check(show(fs.readdirSync(joystick('F-16C_50')).sort()) === show(before), 'a cancelled save wrote a file');

  // 5: a chosen folder without Config/Input is suggested for every aircraft.
  const state = await invoke('save.choose_folder', { moduleId: 'F-16C', seatId: 'F-16C' });
  check(state.chosen === chosen && state.storedFolder === chosen && state.suggestedFolder === chosen, `chosen ${show(state)}`);
  const reset = await invoke('save.use_dcs_folder', { moduleId: 'F-16C', seatId: 'F-16C' });
  check(reset.storedFolder === null && reset.suggestedFolder === joystick('F-16C_50'), `reset ${show(reset)}`);

  check(problems.length === 0, `the page reported problems: ${problems.join('; ')}`);
}

await e2eMain('save', run);

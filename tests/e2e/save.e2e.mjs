#!/usr/bin/env node
// End-to-end check of profile saving through the assign view's export
// intents and the page's own buttons: `stickwise serve --demo
// --script-dialogs FILE --saved-games DIR` with a fixture Saved Games
// folder whose joystick folders hold profiles named as the simulator names
// them. Exports go over the simulator's file (kept as .backup), into a new
// file, to the downloads when the write fails (whose confirmation can be
// turned off), or nowhere when cancelled; a folder of the user's own
// replaces the simulator's until "Use DCS's folder". Also checks the
// one-time warning after a damaged settings database.
//
//   node tests/e2e/save.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, invokeOk, servePage, show, STEP_MS, writeTree } from './lib.mjs';

const STICK = 'Saitek Pro Flight X-56 Rhino Stick {E2B1C4A0-1F2B-11ee-8001-444553540000}.diff.lua';
const THROTTLE = 'Saitek Pro Flight X-56 Rhino Throttle {A11C7E10-1F2B-11ee-8002-444553540000}.diff.lua';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
  const unwritable = path.join(sg, 'not a folder', 'x.diff.lua');
  const dialogs = path.join(scratch, 'dialogs.json');
  fs.writeFileSync(
    dialogs,
    JSON.stringify([
      stickTarget, // 1: accept the suggested path
      unwritable, // 2: the write fails
      unwritable, // 3: fails again, after "Don't show this again"
      null, // 4: cancelled
      throttleTarget, // 5: a device named from another aircraft's folder
      chosen, // 6: the folder dialog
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
    '--demo', '--data-dir', data, '--script-dialogs', dialogs, '--saved-games', sg,
  ]);
  const invoke = (name, args) => invokeOk(page, name, args);
  const assign = async () => (await invoke('app.state')).assign;

  // The damaged settings file was kept under a dated name, named once.
  const moved = fs.readdirSync(data).filter((name) => name.startsWith('settings.sqlite3.damaged-'));
  check(moved.length === 1, `the damaged settings file was not moved aside: ${show(fs.readdirSync(data))}`);
  // The page takes the warning as it starts and shows it; it is answered
  // only once.
  const movedPath = path.join(data, moved[0]);
  await page.getByText(movedPath, { exact: false }).first().waitFor();
  check((await invoke('settings.take_warning')) === null, 'the warning was answered twice');

  // Opens `moduleId` in the assign view and answers the state.
  const openAircraft = async (moduleId) => {
    await invoke('window.select_aircraft', { moduleId });
    for (const end = Date.now() + STEP_MS; Date.now() < end; await sleep(50)) {
      const state = await invoke('app.state');
      if (state.assign.open && state.seat?.aircraftId === moduleId) return state;
    }
    return check(false, `the assign view did not open ${moduleId}`);
  };
  const commands = (await openAircraft('F-16C')).seat.commands;
  // Binds the command named `name` to `control` as a click on the dot and
  // then on the command does; answers the text an export of the work must
  // hold, as the profile writer makes it.
  const bind = async (control, name) => {
    await invoke('assign.select_control', { control });
    const command = commands.findIndex((c) => c.name === name);
    await invoke('assign.pick_command', { command });
    const bound = (await assign()).bound[control]?.commands ?? [];
    check(bound.some((c) => c.name === name), `${name} is not on ${control}: ${show(bound)}`);
    const { key, isAxis } = commands[command];
    return execFileSync(binary, ['profile', 'write'], {
      input: JSON.stringify({ entries: [{ key, name, isAxis, added: [{ key: control }] }] }),
      encoding: 'utf8',
    });
  };
  // Closes the confirmation the page shows, as its button does.
  const closeConfirmation = async (title, { dontShowAgain = false } = {}) => {
    const dialog = page.getByRole('dialog', { name: title });
    await dialog.waitFor();
    if (dontShowAgain) await dialog.getByRole('checkbox', { name: "Don't show this again" }).check();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.waitFor({ state: 'detached' });
    check((await assign()).confirmation === null, `the ${title} confirmation is still in the assign slice`);
  };

  // The plan: the simulator's own file name, in the --saved-games folder
  // that already holds it (not the empty F-16C folder).
  let state = await assign();
  check(state.folder.suggested === joystick('F-16C_50') && !state.folder.hasStored, `folder ${show(state.folder)}`);
  check(state.fileName === STICK, `file name ${show(state.fileName)}`);
  check(state.saveDialog?.defaultPath === stickTarget, `save dialog ${show(state.saveDialog)}`);
  const stickProfile = await bind('JOY_BTN1', 'Landing Gear Up/Down');

  // 1: saved over the simulator's own file, which becomes the backup.
  const saved = await invoke('assign.export');
  check(saved.export.outcome === 'saved' && saved.export.path === stickTarget, `export 1: ${show(saved.export)}`);
  check(saved.pathRequest === null, `export 1 asked the page for a path: ${show(saved.pathRequest)}`);
  check(fs.readFileSync(stickTarget, 'utf8') === stickProfile, 'the profile was not written');
  check(fs.readFileSync(`${stickTarget}.backup`, 'utf8') === 'the simulator wrote this', 'no backup');
  const confirmation = saved.assign.confirmation;
  check(confirmation?.title === 'Saved into DCS' && confirmation.path === stickTarget &&
    confirmation.backupPath === `${stickTarget}.backup`, `confirmation ${show(confirmation)}`);
  check(saved.assign.dirty === false, 'the work is still "not yet exported" after the save');
  await closeConfirmation('Saved into DCS');

  // 2: the write fails, so the text becomes a download with the status;
  // the page's "Don't show this again" turns that confirmation off.
  const fallback = await invoke('assign.export');
  check(fallback.export.outcome === 'downloaded', `export 2: ${show(fallback.export)}`);
  const status = fallback.export.status;
  check(/^Could not save: .+\. Saved to your downloads instead\.$/.test(status), `status ${show(status)}`);
  check(fallback.assign.notes.status === status, `the view's status ${show(fallback.assign.notes)}`);
  const downloads = path.join(home, 'Downloads');
  const downloaded = path.join(downloads, 'F-16C Viper - Saitek Pro Flight X-56 Rhino Stick.diff.lua');
  check(fallback.export.path === downloaded && fs.readFileSync(downloaded, 'utf8') === stickProfile,
    `download ${show(fallback.export.path)}`);
  check(fallback.assign.confirmation?.title === 'Profile saved', `confirmation ${show(fallback.assign.confirmation)}`);
  await closeConfirmation('Profile saved', { dontShowAgain: true });

  // 3: it fails again: downloaded, and no confirmation this time.
  const quiet = await invoke('assign.export');
  check(quiet.export.outcome === 'downloaded' && path.dirname(quiet.export.path) === downloads,
    `export 3: ${show(quiet.export)}`);
  const quietState = await assign();
  check(quiet.export.confirmation === null && quietState.confirmation === null,
    `a confirmation after "Don't show this again": ${show(quietState.confirmation)}`);

  // 4: cancelled: nothing is written anywhere.
  const files = () => show([joystick('F-16C_50'), downloads].map((dir) => fs.readdirSync(dir).sort()));
  const before = files();
  const cancelled = await invoke('assign.export');
  check(cancelled.export.outcome === 'cancelled' && cancelled.export.path === null,
    `export 4: ${show(cancelled.export)}`);
  check(files() === before, 'a cancelled save wrote a file');

  // 5: the throttle's simulator name comes from the A-10C II folder.
  await invoke('assign.select_device', { deviceId: 'x56-throttle' });
  state = await assign();
  check(state.fileName === THROTTLE && state.saveDialog?.defaultPath === throttleTarget,
    `throttle path ${show(state.saveDialog)}`);
  const throttleProfile = await bind('JOY_BTN1', 'Flaps Up');
  const throttle = await invoke('assign.export');
  check(throttle.export.outcome === 'saved' && throttle.export.path === throttleTarget &&
    fs.readFileSync(throttleTarget, 'utf8') === throttleProfile, `export 5: ${show(throttle.export)}`);
  check(throttle.assign.confirmation?.backupPath === null, 'a backup was claimed for a new file');
  await closeConfirmation('Saved into DCS');

  // 6: "Change…": a chosen folder without Config/Input is suggested for
  // every aircraft, until "Use DCS's folder".
  const suggested = page.locator('.save-folder code');
  await page.getByRole('button', { name: 'Change…' }).click();
  await page.locator('.save-folder code', { hasText: chosen }).waitFor();
  state = await assign();
  check(state.folder.suggested === chosen && state.folder.hasStored, `chosen ${show(state.folder)}`);
  check(state.saveDialog?.defaultPath.startsWith(`${chosen}${path.sep}`), `save dialog ${show(state.saveDialog)}`);
  state = (await openAircraft('A-10C_2')).assign;
  check(state.folder.suggested === chosen, `chosen, on the A-10C II ${show(state.folder)}`);
  await openAircraft('F-16C');
  await page.getByRole('button', { name: "Use DCS's folder" }).click();
  await page.getByRole('button', { name: "Use DCS's folder" }).waitFor({ state: 'detached' });
  state = await assign();
  check(!state.folder.hasStored && state.folder.suggested === joystick('F-16C_50'), `reset ${show(state.folder)}`);
  const shown = await suggested.innerText();
  check(shown === joystick('F-16C_50'), `the page suggests ${show(shown)}`);

  check(problems.length === 0, `the page reported problems: ${problems.join('; ')}`);
}

await e2eMain('save', run);

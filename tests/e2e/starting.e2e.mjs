#!/usr/bin/env node
// End-to-end journeys through the assign view's starting points on a
// temporary copy of the real installation copy and of a player's Saved Games
// profile from ../shared/realdata (skipped when that folder is absent), in
// browser mode with an empty data folder:
//   - "Start from" on the F-16C offers its stock X-56 layout as made for
//     the device;
//   - "Load bindings…" with the player's F-16C X-56 stick profile shows its
//     bindings and exports them unchanged (the profile's round trip through
//     the whole view);
//   - "Copy from another aircraft…" puts that profile on the FA-18C: the
//     review's counts are the command line's, one row is skipped, and the
//     export holds exactly the applied rows;
//   - a file that is not a profile;
//   - the first half of that profile, as a copy cut short leaves it:
//     "Load bindings…" loads what was read with a notice saying where the
//     file ends (the command line's line, exit 2), and the copy review
//     warns the same.
// (Every module of the copy has its keys proven or trusted, so none shows
// the unconfirmed-keys note; its texts are unit-tested.)
//
//   node tests/e2e/starting.e2e.mjs BUILD_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, invokeOk, REALDATA, screenshotPath, servePage, show, STEP_MS, until } from './lib.mjs';

const INSTALL = path.join(REALDATA, 'Variosss__DCS-Datamine');
const PLAYER = path.join(REALDATA, 'dtruck260__DCSMapping', 'F-16C_50', 'joystick');
const STICK_FILE = 'Saitek Pro Flight X-56 Rhino Stick {DC67FE70-6767-11ef-8002-444553540000}.diff.lua';

const state = (page) => invokeOk(page, 'app.state');

async function openAircraft(page, moduleId) {
  await invokeOk(page, 'window.select_aircraft', { moduleId });
  const deadline = Date.now() + STEP_MS * 2;
  for (;;) {
    const s = await state(page);
    if (s.window.selectedAircraft === moduleId && s.window.seatLoaded && s.assign.open) break;
    check(Date.now() < deadline, `the ${moduleId} seat did not load: ${show(s.window.loadError)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await page.locator('.assign-toolbar').waitFor();
}

// The (command key, control) pairs a profile binds, sorted.
function pairsOf(binary, file) {
  const diff = JSON.parse(execFileSync(binary, ['profile', 'read', file], { encoding: 'utf8' }));
  return diff.entries
    .flatMap((e) => [...e.added, ...e.changed].map((b) => `${e.key}@${b.key}`))
    .sort();
}

async function run(ctx) {
  if (!fs.existsSync(INSTALL) || !fs.existsSync(path.join(PLAYER, STICK_FILE))) {
    console.log('starting: ../shared/realdata (installation copy and player profile) is absent; skipped');
    return;
  }
  // Temporary copies: nothing is ever written into the shared folder.
  const install = path.join(ctx.scratch, 'DCS World');
  fs.cpSync(INSTALL, install, { recursive: true });
  const sg = path.join(ctx.scratch, 'Saved Games', 'DCS');
  const playerDir = path.join(ctx.scratch, 'player');
  fs.mkdirSync(playerDir, { recursive: true });
  const stickProfile = path.join(playerDir, STICK_FILE);
  fs.copyFileSync(path.join(PLAYER, STICK_FILE), stickProfile);
  const junk = path.join(playerDir, 'notes.lua');
  fs.writeFileSync(junk, 'print("not a profile")\n');
  // The same profile cut in half, under the same name in a folder of its own.
  const cutProfile = path.join(playerDir, 'cut', STICK_FILE);
  fs.mkdirSync(path.dirname(cutProfile), { recursive: true });
  const whole = fs.readFileSync(stickProfile);
  fs.writeFileSync(cutProfile, whole.subarray(0, whole.length >> 1));

  const exportF16 = path.join(ctx.scratch, 'out', 'f16.diff.lua');
  const exportF18 = path.join(ctx.scratch, 'out', 'f18.diff.lua');
  fs.mkdirSync(path.dirname(exportF16), { recursive: true });
  const script = path.join(ctx.scratch, 'dialogs.json');
  fs.writeFileSync(script, JSON.stringify([install, exportF16, exportF18]));
  const { page, problems } = await servePage(ctx.binary, ctx.scratch, ctx.cleanup, [
    '--data-dir',
    path.join(ctx.scratch, 'data'),
    '--script-dialogs',
    script,
    '--saved-games',
    sg,
  ]);
  await page.setViewportSize({ width: 1440, height: 1000 });
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  await page.locator('.top-bar').waitFor();
  await openAircraft(page, 'F-16C');

  // "Start from": the stock X-56 layout is made for the X-56 stick.
  const made = await page
    .locator('.start-from optgroup[label="Made for your device"] option')
    .allInnerTexts();
  check(made.includes('Saitek Pro Flight X-56 Rhino Stick'), `made for the stick: ${show(made)}`);
  check(
    (await page.locator('.start-from select option').first().innerText()) === 'Eagle Dynamics layout…',
    'the first entry of Start from',
  );

  // A file that is not a profile: one message, nothing changes.
  await page.locator('input[data-chooser="load"]').setInputFiles(junk);
  await page.getByText('notes.lua has no bindings in it.', { exact: true }).waitFor({ timeout: STEP_MS });
  check(!(await state(page)).assign.hasEntries, 'a file that is not a profile changed the work');

  // The cut copy: the command line says where it ends and answers 2; the
  // view loads what was read and says the same, first.
  const cutCli = spawnSync(ctx.binary, ['profile', 'read', cutProfile], { encoding: 'utf8' });
  const cutLine = whole.subarray(0, whole.length >> 1).toString('utf8').split('\n').length;
  check(cutCli.status === 2, `profile read of the cut copy answered ${cutCli.status}`);
  check(
    cutCli.stderr === `stickwise profile: ${cutProfile}: ends early at line ${cutLine} — the file may be damaged\n`,
    `profile read of the cut copy said ${show(cutCli.stderr)}`,
  );
  const cutRead = JSON.parse(cutCli.stdout);
  const notice =
    `${STICK_FILE} ends early at line ${cutLine} — the file may be damaged. ` +
    'Only the bindings before that line could be read.';
  await page.locator('input[data-chooser="load"]').setInputFiles(cutProfile);
  await page.getByText(notice, { exact: true }).waitFor({ timeout: STEP_MS });
  const cutLoaded = await state(page);
  check(cutLoaded.assign.notes.status === notice, `status after the cut load: ${show(cutLoaded.assign.notes.status)}`);
  const cutPairs = cutRead.entries.flatMap((e) => [...e.added, ...e.changed].map((b) => b.key));
  const cutOnLayout = new Set(cutLoaded.device.layout.controls.map((c) => c.id));
  for (const control of cutPairs.filter((c) => cutOnLayout.has(c))) {
    check(cutLoaded.assign.bound[control], `the binding read before the cut on ${control} is not on the diagram`);
  }
  check(cutRead.entries.length > 4, `only ${cutRead.entries.length} entries read before the cut`);
  await checkAccessible(page, 'the notice of a damaged profile');

  // "Load bindings…" with the player's stick profile.
  await page.locator('input[data-chooser="load"]').setInputFiles(stickProfile);
  await page.getByText(notice, { exact: true }).waitFor({ state: 'detached', timeout: STEP_MS });
  await page.locator('.assign-toolbar .tag', { hasText: STICK_FILE }).waitFor({ timeout: STEP_MS });
  const loaded = await state(page);
  const profilePairs = pairsOf(ctx.binary, stickProfile);
  const controls = [...new Set(profilePairs.map((p) => p.split('@')[1]))];
  const onLayout = new Set(loaded.device.layout.controls.map((c) => c.id));
  for (const control of controls.filter((c) => onLayout.has(c))) {
    check(loaded.assign.bound[control], `the loaded binding on ${control} is not on the diagram`);
  }
  check(loaded.assign.notes.status === null, `status after the load: ${show(loaded.assign.notes.status)}`);
  await page.getByRole('tab', { name: 'List' }).click();
  const firstBound = controls.find((c) => onLayout.has(c));
  const listRow = page.locator(`.control-row[data-control="${firstBound}"]`);
  const boundName = loaded.assign.bound[firstBound].commands[0].name;
  check((await listRow.innerText()).includes(boundName), `List mode lacks ${boundName} on ${firstBound}`);
  await page.getByRole('tab', { name: 'Schematic' }).click();

  // Exported unchanged, it reads back to the same entries.
  await page.getByRole('button', { name: 'Export .diff.lua' }).click();
  const confirmation = page.getByRole('dialog');
  await confirmation.waitFor();
  await confirmation.getByRole('button').last().click();
  await page.getByText('not yet exported').waitFor({ state: 'detached' });
  const read = (file) => JSON.parse(execFileSync(ctx.binary, ['profile', 'read', file], { encoding: 'utf8' })).entries;
  check(show(read(exportF16)) === show(read(stickProfile)), 'the exported profile reads back differently');

  // Copy the F-16C stick profile onto the FA-18C.
  await openAircraft(page, 'FA-18C');
  const cli = JSON.parse(
    execFileSync(ctx.binary, ['transfer', '--profile', stickProfile, install, '--module', 'FA-18C'], { encoding: 'utf8' }),
  );
  const count = (confidence) => cli.filter((p) => p.match?.confidence === confidence).length;
  const unmatched = cli.filter((p) => !p.match).length;
  await page.locator('input[data-chooser="copy"]').setInputFiles(stickProfile);
  const dialog = page.locator('.transfer');
  await dialog.waitFor({ timeout: STEP_MS });
  const deviceName = JSON.parse(execFileSync(ctx.binary, ['profile', 'read', stickProfile], { encoding: 'utf8' })).deviceName;
  const summary = (await dialog.locator('.transfer-head p').innerText()).replace(/\s+/g, ' ').trim();
  const wanted = `From ${deviceName} · ${count('exact')} same name, ${count('concept')} same thing, ${count('similar')} similar, ${unmatched} with no equivalent`;
  check(summary === wanted, `summary ${show(summary)}, the command line gives ${show(wanted)}`);
  const matched = cli.filter((p) => p.match);
  check((await dialog.locator('tbody tr').count()) === matched.length, 'one row per matched proposal');
  const hornet = (await state(page)).window.aircraft.find((a) => a.id === 'FA-18C').displayName;
  check(
    (await dialog.locator('h4').innerText()) === `No equivalent on the ${hornet} (${unmatched})`,
    `unmatched heading ${show(await dialog.locator('h4').innerText())}`,
  );
  await page.getByRole('button', { name: 'Copy from another aircraft…' }).hover();
  await dialog.screenshot({ path: screenshotPath('transfer-dialog.png') });
  await checkAccessible(page, 'the transfer review');

  // Skip the first row, apply, export.
  const firstRow = dialog.locator('tbody tr').first();
  await firstRow.locator('select').selectOption('');
  await until(page, 'the first row dimmed', () => document.querySelector('.transfer tbody tr')?.classList.contains('skipped'));
  await page.getByRole('button', { name: `Apply ${matched.length - 1} bindings` }).click();
  await dialog.waitFor({ state: 'detached' });
  const applied = await state(page);
  check(applied.assign.loadedFrom === `copied from ${deviceName}`, `tag ${show(applied.assign.loadedFrom)}`);
  await page.getByRole('button', { name: 'Export .diff.lua' }).click();
  await page.getByText('not yet exported').waitFor({ state: 'detached' });
  const expected = matched
    .slice(1)
    .flatMap((p) => p.slots.map((s) => `${p.match.command.key}@${s.key}`))
    .sort();
  check(show(pairsOf(ctx.binary, exportF18)) === show(expected), `the export holds ${show(pairsOf(ctx.binary, exportF18))}, not ${show(expected)}`);

  // Copying from the cut copy: the review warns that the file ends early.
  await page.getByRole('dialog').getByRole('button').last().click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.locator('input[data-chooser="copy"]').setInputFiles(cutProfile);
  await dialog.waitFor({ timeout: STEP_MS });
  const warning = dialog.getByRole('alert');
  check((await warning.innerText()) === notice, `the review's warning: ${show(await warning.innerText())}`);
  check((await state(page)).assign.transfer.damage === notice, 'the review state lacks the damage');
  await checkAccessible(page, 'the review of a damaged profile');
  await dialog.screenshot({ path: screenshotPath('transfer-dialog-damaged.png') });
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });

  check(problems.length === 0, problems.join('\n'));
}

await e2eMain('starting', async (ctx) => {
  await run(ctx);
  console.log('starting: every check passed');
}, 180_000);

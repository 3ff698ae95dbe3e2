#!/usr/bin/env node
// End-to-end check of finding the simulator on Linux by itself: a home
// folder with a Steam library on a second disk, the simulator in it and its
// Proton prefix holding a profile the simulator wrote. With HOME pointing
// there and no --saved-games, the start screen offers the installation,
// opening it works, and a saved profile lands in the prefix's joystick
// folder under the simulator's own file name.
//
//   node tests/e2e/linux.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, invokeOk, REPO, screenshotPath, servePage, show, writeTree } from './lib.mjs';

const STICK = 'Saitek Pro Flight X-56 Rhino Stick {E2B1C4A0-1F2B-11ee-8001-444553540000}.diff.lua';

async function run({ binary, scratch, cleanup }) {
  const home = path.join(scratch, 'home');
  const library = path.join(scratch, 'disk2', 'SteamLibrary');
  const install = path.join(library, 'steamapps', 'common', 'DCSWorld');
  fs.mkdirSync(path.dirname(install), { recursive: true });
  fs.cpSync(path.join(REPO, 'tests', 'fixtures', 'demo'), install, { recursive: true });
  const saved = path.join(library, 'steamapps', 'compatdata', '223750', 'pfx', 'drive_c', 'users', 'steamuser',
    'Saved Games', 'DCS');
  const joystick = path.join(saved, 'Config', 'Input', 'F-16C_50', 'joystick');
  writeTree(joystick, { [STICK]: 'the simulator wrote this' });
  writeTree(home, {
    '.local/share/Steam/steamapps/libraryfolders.vdf':
      `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${home}/.local/share/Steam"\n\t}\n` +
      `\t"1"\n\t{\n\t\t"path"\t\t"${library}"\n\t}\n}\n`,
  });
  const target = path.join(joystick, STICK);
  const dialogs = path.join(scratch, 'dialogs.json');
  fs.writeFileSync(dialogs, JSON.stringify([target]));
  process.env.HOME = home;
  delete process.env.WINEPREFIX;
  process.env.XDG_CONFIG_HOME = path.join(scratch, 'config');

  const { page, problems } = await servePage(binary, scratch, cleanup, [
    '--data-dir', path.join(scratch, 'data'), '--script-dialogs', dialogs,
  ]);
  const invoke = (name, args) => invokeOk(page, name, args);

  const installs = await invoke('dcs_installs');
  check(installs.length === 1 && installs[0].path === install, `dcs_installs: ${show(installs)}`);
  check(installs[0].saved_games === saved, `saved_games: ${show(installs[0].saved_games)}`);
  check(installs[0].source === `steam ${library}`, `source: ${show(installs[0].source)}`);

  const open = page.getByRole('button', { name: /^Open this installation/ });
  await open.waitFor();
  check((await open.innerText()).includes('DCSWorld'), `the start screen offers ${show(await open.innerText())}`);
  await page.screenshot({ path: screenshotPath('linux-start.png') });
  await open.click();
  await page.locator('.top-bar-counts').waitFor();
  const counts = (await page.locator('.top-bar-counts').innerText()).replace(/\s+/g, ' ');
  check(counts.startsWith('8 aircraft'), `the opened installation shows ${show(counts)}`);

  // The assign view suggests the prefix's joystick folder and the
  // simulator's own file name there; the page's export writes into it.
  await invoke('window.select_aircraft', { moduleId: 'F-16C' });
  await page.locator('.save-folder code', { hasText: joystick }).waitFor();
  const { assign, seat } = await invoke('app.state');
  check(assign.folder.suggested === joystick, `suggested ${show(assign.folder)}`);
  check(assign.fileName === STICK, `file name ${show(assign.fileName)}`);
  const gear = seat.commands.find((c) => c.name === 'Landing Gear Up/Down');
  await invoke('assign.select_control', { control: 'JOY_BTN1' });
  await invoke('assign.pick_command', { command: seat.commands.indexOf(gear) });
  await page.getByRole('button', { name: 'Export .diff.lua' }).click();
  const confirmation = page.getByRole('dialog', { name: 'Saved into DCS' });
  await confirmation.waitFor();
  check((await confirmation.innerText()).includes(target), `the confirmation names no ${target}`);
  const profile = execFileSync(binary, ['profile', 'write'], {
    input: JSON.stringify({ entries: [{ key: gear.key, name: gear.name, added: [{ key: 'JOY_BTN1' }] }] }),
    encoding: 'utf8',
  });
  check(fs.readFileSync(target, 'utf8') === profile, 'the profile was not written into the prefix');
  check(fs.readFileSync(`${target}.backup`, 'utf8') === 'the simulator wrote this', 'no backup of the earlier file');
  check(problems.length === 0, `the page reported problems:\n  ${problems.join('\n  ')}`);
}

await e2eMain('linux', run);

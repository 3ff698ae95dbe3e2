#!/usr/bin/env node
// End-to-end check of browser mode: starts `stickwise serve`, drives the page
// with headless Chromium and talks to the program through the page's own
// bridge.
//
//   node tests/e2e/run.mjs BUILD_DIR
import fs from 'node:fs';
import path from 'node:path';

import { check, e2eMain, invokeIn, screenshotPath, servePage, show, writeTree } from './lib.mjs';

// ---- The fixture: a small installation ------------------------------------

// Files the scan must list, relative to the parent of the root folder, and
// their contents. Each is also an input file the program keeps.
const LISTED = {
  'DCS World/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua':
    'local res = external_profile("Config/Input/Aircrafts/common_joystick_binding.lua")\nreturn res\n',
  'DCS World/Mods/aircraft/F-16C/Input/F-16C/joystick/Throttle - HOTAS Warthog.diff.lua':
    'local diff = {}\nreturn diff\n',
  'DCS World/Mods/aircraft/F-16C/Input/F-16C/keyboard/default.lua': 'return {}\n',
  'DCS World/Mods/aircraft/F-16C/Cockpit/Scripts/devices.lua': 'devices = {}\n',
  'DCS World/Config/Input/Aircrafts/common_joystick_binding.lua': 'return {}\n',
};
// Files the scan must pass over: inside skipped folders (in any letter case)
// or not Lua at all.
const NOT_LISTED = {
  'DCS World/Mods/aircraft/F-16C/Liveries/F-16C/default/description.lua': 'livery = {}\n',
  'DCS World/Mods/aircraft/F-16C/TEXTURES/skin.lua': 'return {}\n',
  'DCS World/bin/readme.txt': 'not a lua file\n',
};

// ---- The run ----------------------------------------------------------------

async function run({ binary, scratch, cleanup }) {

  const fixtureBase = path.join(scratch, 'fixture');
  const root = path.join(fixtureBase, 'DCS World');
  writeTree(fixtureBase, LISTED);
  writeTree(fixtureBase, NOT_LISTED);

  const { url, response, page, problems } = await servePage(binary, scratch, cleanup, [
    '--data-dir',
    path.join(scratch, 'data'),
  ]);
  check(
    /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/.test(url),
    `stickwise serve printed ${show(url)}, not http://127.0.0.1:PORT/?token=TOKEN`,
  );
  const base = new URL(url);

  // The start screen.
  check(response?.status() === 200, `the page answered ${response?.status()}`);
  check(
    (response.headers()['content-security-policy'] ?? '').includes("script-src 'self'"),
    'the page is served without its content-security policy',
  );
  const title = page.getByRole('heading', { level: 1 });
  await title.waitFor();
  check((await title.innerText()).trim() === 'Stickwise', `the title reads ${show(await title.innerText())}`);
  check((await page.title()) === 'Stickwise', `the document title is ${show(await page.title())}`);
  const tagline = 'Build a HOTAS profile without fighting the controls menu.';
  check(await page.getByText(tagline, { exact: true }).isVisible(), 'the tag line is missing');
  check(
    await page.getByRole('button', { name: 'Choose another folder…' }).isEnabled(),
    'the folder button is missing or disabled',
  );
  await page.screenshot({ path: screenshotPath('start-screen.png'), fullPage: true });

  // The files the page links to are served.
  for (const file of [
    '/favicon.svg',
    '/devices/Logitech-G-X56-stick-TOP.png',
    '/devices/Logitech-G-X56-stick-SIDE.png',
    '/devices/Logitech-G-X56-throttle-TOP.png',
    '/devices/Logitech-G-X56-throttle-side.png',
  ]) {
    const answer = await page.request.get(new URL(file, base).href);
    check(answer.status() === 200, `${file} answered ${answer.status()}`);
  }

  // The bridge: a listing, a read, and a failure carrying its message.
  const invoke = (name, args) => invokeIn(page, name, args);
  const scanned = await invoke('scan_install', { root });
  check(!scanned.error, `scan_install failed: ${scanned.error}`);
  const entries = scanned.result;
  check(Array.isArray(entries), `scan_install answered ${show(entries)}, not a list`);
  const listed = entries.map((entry) => entry.path).sort();
  check(
    show(listed) === show(Object.keys(LISTED).sort()),
    `scan_install listed ${show(listed)}, expected ${show(Object.keys(LISTED).sort())}`,
  );
  const joystick = entries.find((entry) => entry.path.endsWith('joystick/default.lua'));
  check(
    show(Object.keys(joystick)) === show(['path', 'full']) && path.isAbsolute(joystick.full),
    `a scan entry reads ${show(joystick)}, not {path, full} with an absolute full path`,
  );
  const read = await invoke('read_text', { path: joystick.full });
  check(
    read.result === LISTED['DCS World/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua'],
    `read_text answered ${show(read)}`,
  );
  const missing = path.join(scratch, 'nowhere');
  const refused = await invoke('scan_install', { root: missing });
  check(
    refused.error === `${missing} is not there`,
    `scan_install of a missing folder answered ${show(refused)}`,
  );

  // A call without the run's token is refused.
  const status = await page.evaluate(
    async () => (await fetch('/invoke/dcs_installs', { method: 'POST', body: '{}' })).status,
  );
  check(status === 403, `a call without the token answered ${status}, not 403`);
  // The page opened without its token says which address to open.
  const bare = await page.context().newPage();
  await bare.goto(new URL('/', page.url()).href);
  await bare.getByText(/^This address is missing its key\. Open the full address Stickwise printed/).waitFor();
  await bare.close();

  // A folder scan from the page, answering its own path dialog.
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  await dialog.getByRole('textbox').fill(root);
  await dialog.getByRole('textbox').press('Enter');
  await dialog.waitFor({ state: 'detached' });
  // The walk keeps the input files and the window opens on their aircraft.
  const counts = page.locator('.top-bar-counts');
  await counts.waitFor();
  const countsText = (await counts.innerText()).replace(/\s+/g, ' ').trim();
  const kept = Object.keys(LISTED).length;
  check(
    countsText === `1 aircraft · ${kept} files read of ${kept} scanned`,
    `the top bar after the folder scan reads ${show(countsText)}`,
  );
  check(
    (await page.getByRole('combobox', { name: 'Aircraft' }).locator('option').allTextContents())[0] === 'F-16C Viper',
    'the scanned folder does not list the F-16C',
  );
  check(
    await page.getByRole('button', { name: 'Choose another folder…' }).isEnabled(),
    'the folder button stays disabled after the scan',
  );
  // A walk started from the sidebar answers with its progress sentence, or,
  // when this small folder is already read by then, with the picker idle.
  const walking = await invoke('window.open_folder', { picker: 'mods', root });
  const mods = walking.result?.window?.pickers?.mods;
  check(
    mods?.error === null &&
      (mods.progress === null ? !mods.scanning : mods.progress.text === '0 files checked · 0 kept'),
    `the sidebar walk started with ${show(walking)}`,
  );
  await page.waitForFunction(() => !document.querySelector('.picker-mods .progress'));
  await page.screenshot({
    path: screenshotPath('main-window-scanned.png'),
    fullPage: true,
  });

  check(problems.length === 0, `the page reported problems:\n  ${problems.join('\n  ')}`);
}

await e2eMain('e2e', run);

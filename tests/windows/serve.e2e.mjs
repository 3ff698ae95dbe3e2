#!/usr/bin/env node
// Browser mode of the Windows build under Wine, driven by headless Chromium
// on this machine:
//  1. `stickwise.exe serve` prints its address, serves the page with its
//     content-security policy, and refuses a bridge call without the token;
//  2. the folder browser opens in the Wine user's profile folder, answers a
//     relative path with the Windows hint, and walks to an installation
//     copied under it by clicks, with drive-letter breadcrumbs;
//  3. the installation opens with its aircraft, and axe finds nothing
//     serious on the main window;
//  4. `serve --demo` opens the demo installation shipped beside the program.
// Screenshots: windows-folder-browser.png, windows-main.png.
//
//   node tests/windows/serve.e2e.mjs BIN_DIR
// BIN_DIR holds `stickwise`, a script that runs stickwise.exe under Wine;
// WINEPREFIX names the prefix (tests/windows/run.sh sets both up).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { check, checkAccessible, e2eMain, REPO, screenshotPath, servePage, show, stopServer, until } from '../e2e/lib.mjs';
import { requiredEnv, winPath } from './wine.mjs';

const DEMO = path.join(REPO, 'tests', 'fixtures', 'demo');
const prefix = requiredEnv('WINEPREFIX', 'serve.e2e');
const user = os.userInfo().username;
// The Wine user's profile folder as Linux and as the program see it.
const profileDir = path.join(prefix, 'drive_c', 'users', user);
const profileWin = `C:\\users\\${user}`;

async function run({ binary, scratch, cleanup }) {
  const games = path.join(profileDir, 'Stickwise Games');
  fs.rmSync(games, { recursive: true, force: true });
  fs.cpSync(DEMO, path.join(games, 'DCS World'), { recursive: true });
  cleanup.push(() => fs.rmSync(games, { recursive: true, force: true }));
  const dataDir = winPath(path.join(scratch, 'data'));

  {
    const { server, url, response, page, problems } = await servePage(binary, scratch, cleanup, ['--data-dir', dataDir]);
    check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/.test(url), `serve printed ${show(url)}`);
    check(response?.status() === 200, `the page answered ${response?.status()}`);
    check(
      (response.headers()['content-security-policy'] ?? '').includes("script-src 'self'"),
      'the page is served without its content-security policy',
    );
    await page.getByRole('heading', { level: 1 }).waitFor();

    // The token guards every call.
    const base = new URL(url);
    const call = (headers) =>
      fetch(new URL('/invoke/dcs_installs', base), { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: '{}' });
    const refused = await call({});
    check(refused.status === 403, `a call without the token answered ${refused.status}`);
    const allowed = await call({ 'X-Stickwise-Token': base.searchParams.get('token') });
    check(allowed.status === 200, `a call with the token answered ${allowed.status}: ${await allowed.text()}`);

    // The folder browser, in Windows paths.
    await page.setViewportSize({ width: 1100, height: 700 });
    const choose = page.getByRole('button', { name: 'Choose another folder…' });
    await choose.click();
    const dialog = page.getByRole('dialog', { name: 'Choose your DCS World folder' });
    await dialog.waitFor();
    await until(page, 'the browser opens in the profile folder', (h) => document.querySelector('.folder-browser input')?.value === h, profileWin);
    const field = dialog.getByRole('textbox', { name: 'Folder' });
    await field.fill('Games');
    await page.keyboard.press('Enter');
    await until(
      page,
      'a relative path refused with the Windows hint',
      () => document.querySelector('.browser-error')?.textContent === 'Type a full path, starting with a drive such as C:\\ or with ~',
    );
    await dialog.getByRole('button', { name: 'Home', exact: true }).click();
    await until(page, 'back home', (h) => document.querySelector('.folder-browser input')?.value === h, profileWin);
    await dialog.getByRole('button', { name: 'Stickwise Games', exact: true }).click();
    await dialog.getByRole('button', { name: 'DCS World', exact: true }).click();
    const install = `${profileWin}\\Stickwise Games\\DCS World`;
    await until(page, 'in the installation', (p) => document.querySelector('.folder-browser input')?.value === p, install);
    const crumbs = await dialog.getByRole('navigation', { name: 'Where you are' }).getByRole('button').allTextContents();
    check(show(crumbs) === show(['C:\\', 'users', user, 'Stickwise Games', 'DCS World']), `the breadcrumbs read ${show(crumbs)}`);
    await checkAccessible(page, 'the folder browser');
    await page.screenshot({ path: screenshotPath('windows-folder-browser.png') });
    await dialog.getByRole('button', { name: 'Choose this folder' }).click();

    // The installation's aircraft.
    await page.locator('.top-bar').waitFor();
    await page.setViewportSize({ width: 1440, height: 960 });
    const aircraft = page.getByRole('combobox', { name: 'Aircraft' });
    const ids = await aircraft.locator('option').evaluateAll((options) => options.map((o) => o.value));
    check(ids.includes('FA-18C'), `the Aircraft box offers ${show(ids)}`);
    await until(page, 'a seat loaded', () => document.querySelector('.assign-view .panel-title')?.textContent);
    await checkAccessible(page, 'the main window');
    await page.screenshot({ path: screenshotPath('windows-main.png') });
    check(problems.length === 0, `the page reported ${show(problems)}`);
    await stopServer(server);
  }

  {
    const { server, page, problems } = await servePage(binary, scratch, cleanup, ['--demo', '--data-dir', dataDir], 'chromium-demo');
    await page.locator('.top-bar').waitFor();
    const ids = await page
      .getByRole('combobox', { name: 'Aircraft' })
      .locator('option')
      .evaluateAll((options) => options.map((o) => o.value));
    check(ids.includes('FA-18C'), `the demo offers ${show(ids)}`);
    check(problems.length === 0, `the page reported ${show(problems)}`);
    await stopServer(server);
  }
  console.log('windows serve: token guard, folder browser in Windows paths, installation opened, demo');
}

// Wine starts slowly: a run may take several minutes.
await e2eMain('windows-serve', run, 300_000);

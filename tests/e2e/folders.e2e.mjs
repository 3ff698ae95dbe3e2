#!/usr/bin/env node
// End-to-end check of choosing folders in browser mode, where the page shows
// its own folder browser, and of the folders the program remembers:
//  1. the start screen's "Choose another folder…" opens the browser in the
//     home folder; it walks to the installation by clicks (passing a folder
//     too large to list whole, which ends its list with how many more there
//     are), answers Escape with the focus back on its button, and takes a
//     typed "~/…" path with Enter for the mod folder;
//  2. after a restart on the same data folder the installation is offered
//     as "Open this installation", and opening it brings the mod folder back
//     with the mod aircraft still selected.
// Screenshots at 1100 × 700 and 1920 × 1080; axe on the browser.
//
//   node tests/e2e/folders.e2e.mjs BUILD_DIR
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, REPO, screenshotPath, servePage, show, stopServer, until } from './lib.mjs';

const DEMO = path.join(REPO, 'tests', 'fixtures', 'demo');
const MOD_ID = 'Zed-Mod';
// The program lists at most this many sub-folders of one folder.
const LISTED_AT_MOST = 1000;

async function start(binary, scratch, cleanup, dataDir, home, name) {
  const served = await servePage(binary, scratch, cleanup, ['--data-dir', dataDir], `chromium-${name}`, { HOME: home });
  await served.page.getByRole('heading', { level: 1 }).waitFor();
  return served;
}

const browserDialog = (page, title) => page.getByRole('dialog', { name: title });
const aircraftField = (page) => page.getByRole('combobox', { name: 'Aircraft' });

async function selectedAircraft(page) {
  return aircraftField(page).evaluate((select) => select.value);
}

async function run({ binary, scratch, cleanup }) {
  const home = path.join(scratch, 'home');
  const install = path.join(home, 'Games', 'DCS World');
  fs.cpSync(DEMO, install, { recursive: true });
  const mods = path.join(home, 'Saved Games', 'Mods', 'aircraft');
  const modSeat = path.join(mods, MOD_ID, 'Input', MOD_ID, 'joystick');
  fs.mkdirSync(modSeat, { recursive: true });
  fs.copyFileSync(path.join(DEMO, 'Mods', 'aircraft', 'TF-51D', 'Input', 'TF-51D', 'joystick', 'default.lua'), path.join(modSeat, 'default.lua'));
  fs.writeFileSync(path.join(home, 'notes.txt'), 'not a folder');
  const many = path.join(home, 'Games', 'Many');
  for (let i = 0; i < LISTED_AT_MOST + 3; i += 1) fs.mkdirSync(path.join(many, `f${String(i).padStart(4, '0')}`), { recursive: true });
  const dataDir = path.join(scratch, 'data');

  // 1: the folder browser.
  {
    const { server, page, problems } = await start(binary, scratch, cleanup, dataDir, home, 'first');
    await page.setViewportSize({ width: 1100, height: 700 });
    const choose = page.getByRole('button', { name: 'Choose another folder…' });
    await choose.click();
    let dialog = browserDialog(page, 'Choose your DCS World folder');
    await dialog.waitFor();
    const field = dialog.getByRole('textbox', { name: 'Folder' });
    await until(page, 'the browser opens in the home folder', (h) => document.querySelector('.folder-browser input')?.value === h, home);
    check(await field.evaluate((input) => input === document.activeElement), 'the path field does not have the focus');
    const listed = await dialog.locator('.folders .folder').allTextContents();
    check(show(listed) === show(['Games', 'Saved Games']), `the home folder lists ${show(listed)}`);
    await checkAccessible(page, 'the folder browser');
    await page.screenshot({ path: screenshotPath('folder-browser-1100x700.png') });

    // Escape cancels and gives the focus back to the button.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    check(await choose.evaluate((button) => button === document.activeElement), 'Escape did not return the focus to the folder button');
    check(await page.locator('.top-bar').count() === 0, 'cancelling opened something');

    // A typed path that is not a folder says so and keeps the dialog.
    // Typed before the opening listing arrives, it is kept.
    await choose.click();
    dialog = browserDialog(page, 'Choose your DCS World folder');
    await field.fill('~/notes.txt');
    await page.keyboard.press('Enter');
    await until(page, 'the refusal of a file', () => document.querySelector('.browser-error')?.textContent?.includes('Not a directory'));
    check((await dialog.locator('.browser-error').textContent()) === `${path.join(home, 'notes.txt')}: Not a directory`, 'the refusal names the path');
    await field.fill('Games');
    await page.keyboard.press('Enter');
    await until(page, 'a relative path refused', () => document.querySelector('.browser-error')?.textContent === 'Type a full path, starting with / or ~');

    // Walk there by clicks: the breadcrumbs follow, and the root is a click away.
    await dialog.getByRole('button', { name: 'Home', exact: true }).click();
    await until(page, 'back home', (h) => document.querySelector('.folder-browser input')?.value === h, home);
    await dialog.getByRole('button', { name: 'Games', exact: true }).click();
    await dialog.getByRole('button', { name: 'Many', exact: true }).click();
    await until(page, 'the large folder listed', () => document.querySelector('.folders .more') !== null);
    check((await dialog.locator('.folders .more').textContent()) === 'and 3 more — type a path', 'the large folder does not say how many more');
    const first = await dialog.locator('.folders .folder').allTextContents();
    check(first.length === LISTED_AT_MOST && first[0] === 'f0000' && first.at(-1) === 'f0999', `the large folder lists ${first.length} from ${first[0]} to ${first.at(-1)}`);
    await checkAccessible(page, 'the folder browser in a folder too large to list whole');
    await dialog.locator('.folders .more').scrollIntoViewIfNeeded();
    await page.screenshot({ path: screenshotPath('folder-browser-more.png') });
    await dialog.getByRole('button', { name: 'Games', exact: true }).click();
    await dialog.getByRole('button', { name: 'DCS World', exact: true }).click();
    await until(page, 'in the installation', (p) => document.querySelector('.folder-browser input')?.value === p, install);
    const crumbs = await dialog.getByRole('navigation', { name: 'Where you are' }).getByRole('button').allTextContents();
    check(show(crumbs.slice(-3)) === show(['home', 'Games', 'DCS World']) && crumbs[0] === '/', `the breadcrumbs read ${show(crumbs)}`);
    check(
      (await dialog.locator('[aria-current="location"]').textContent()) === 'DCS World',
      'the last breadcrumb is not marked as the current folder',
    );
    await dialog.getByRole('button', { name: 'Choose this folder' }).click();
    await page.locator('.top-bar').waitFor();

    // The mod folder by a typed ~ path and Enter.
    await page.setViewportSize({ width: 1920, height: 1080 });
    const modsPicker = page.locator('.picker-mods');
    await modsPicker.getByRole('button', { name: 'Choose another folder…' }).click();
    dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await dialog.getByRole('textbox', { name: 'Folder' }).fill('~/Saved Games/Mods/aircraft/');
    await page.keyboard.press('Enter');
    await until(page, 'the mod aircraft listed', (id) => [...document.querySelectorAll('select option')].some((o) => o.value === id), MOD_ID);
    check((await modsPicker.locator('.picked').textContent()) === 'aircraft', 'the mods picker does not show the added folder');
    await aircraftField(page).selectOption(MOD_ID);
    await until(page, 'the mod seat loaded', (id) => document.querySelector('.assign-view .panel-title')?.textContent?.startsWith(id), MOD_ID);
    await checkAccessible(page, 'the main window at 1920 × 1080');
    await page.screenshot({ path: screenshotPath('window-main-1920x1080.png') });
    check(problems.length === 0, `the page reported ${show(problems)}`);
    await stopServer(server);
  }

  // 2: the next run remembers.
  {
    const { page, problems } = await start(binary, scratch, cleanup, dataDir, home, 'second');
    await page.setViewportSize({ width: 1920, height: 1080 });
    const open = page.getByRole('button', { name: `Open this installation ${install}` });
    await open.waitFor();
    check(await page.getByRole('button', { name: /^Open this installation/ }).count() === 1, 'the installation is offered more than once');
    await checkAccessible(page, 'the start screen with a remembered installation');
    await page.screenshot({ path: screenshotPath('window-start-remembered-1920x1080.png') });
    await open.click();
    await page.locator('.top-bar').waitFor();
    await until(page, 'the mod aircraft restored', (id) => document.querySelector('.assign-view .panel-title')?.textContent?.startsWith(id), MOD_ID);
    check((await selectedAircraft(page)) === MOD_ID, `the Aircraft box is on ${await selectedAircraft(page)}`);
    check((await page.locator('.picker-mods .picked').textContent()) === 'aircraft', 'the mod folder is not shown as added');
    check(problems.length === 0, `the page reported ${show(problems)}`);
  }
  console.log('folders: browser walk, typed ~ path, Escape, remembered installation with its mods');
}

await e2eMain('folders', run);

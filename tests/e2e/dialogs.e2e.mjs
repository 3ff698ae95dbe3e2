#!/usr/bin/env node
// End-to-end check, from the keyboard and with axe, of the dialogs the other
// journeys pass through without looking at them, on the demo in plain
// browser mode (no scripted dialogs): "Detect your controllers", the page's
// own save-path dialog of an export, and the export's confirmation. Each
// one: focus moves inside when it opens, Tab stays inside, Escape closes it
// and focus returns to what opened it; no serious or critical axe finding.
//
//   node tests/e2e/dialogs.e2e.mjs BUILD_DIR
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, REPO, screenshotPath, servePage, show } from './lib.mjs';

const BIND = fs.readFileSync(path.join(REPO, 'tests', 'gui', 'print-sheet.js'), 'utf8');

// Opens a dialog with `open` (a locator of the button), then checks focus,
// Tab, axe and Escape; answers with the dialog still open when `keep`.
async function audit(page, opener, title, name, keep = false) {
  await opener.focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: title });
  await dialog.waitFor();
  const inside = () => dialog.evaluate((box) => box.contains(document.activeElement));
  check(await inside(), `${title}: the focus did not move into the dialog`);
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
    check(await inside(), `${title}: Tab left the dialog`);
  }
  await checkAccessible(page, `the dialog "${title}"`);
  await page.screenshot({ path: screenshotPath(`dialog-${name}.png`) });
  if (keep) return dialog;
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  check(await opener.evaluate((button) => button === document.activeElement), `${title}: the focus did not return to its button`);
  return null;
}

async function run({ binary, scratch, cleanup }) {
  const home = path.join(scratch, 'home');
  fs.mkdirSync(home, { recursive: true });
  const { page, problems } = await servePage(
    binary,
    scratch,
    cleanup,
    ['--demo', '--data-dir', path.join(scratch, 'data')],
    'chromium',
    { HOME: home },
  );
  await page.locator('.top-bar').waitFor();

  await audit(page, page.getByRole('button', { name: 'Detect controllers…' }), 'Detect your controllers', 'detect');

  // An export asks for the path with the page's own dialog; Escape cancels
  // and writes nothing.
  const bound = await page.evaluate(`(async (printPage) => {\n${BIND}\n})(false)`);
  check(bound.length === 3, `bound ${show(bound)}`);
  const exportButton = page.getByRole('button', { name: 'Export .diff.lua' });
  const pathDialog = await audit(page, exportButton, 'Save the profile where DCS will read it', 'save-path', true);
  const field = pathDialog.getByRole('textbox');
  // Without a Saved Games folder the suggestion is the file name alone.
  const name = await field.inputValue();
  check(name.endsWith('.diff.lua') && !name.includes('/'), `the save dialog suggests ${name}`);
  await page.keyboard.press('Escape');
  await pathDialog.waitFor({ state: 'detached' });
  check(fs.readdirSync(home).length === 0, 'a cancelled save wrote something');

  // A bare name is refused rather than written wherever the program started.
  await exportButton.focus();
  await page.keyboard.press('Enter');
  await pathDialog.waitFor();
  await page.keyboard.press('Enter');
  await page.getByText('Type a full path, starting with / or ~').first().waitFor();
  check(fs.readdirSync(home).length === 0, 'a bare file name was written somewhere under home');

  // Saved for real under a typed ~ path: the confirmation.
  await exportButton.focus();
  await page.keyboard.press('Enter');
  await pathDialog.waitFor();
  await field.fill(`~/Profiles/${name}`);
  await page.keyboard.press('Enter');
  const confirmation = page.getByRole('dialog', { name: 'Saved into DCS' });
  await confirmation.waitFor();
  const written = path.join(home, 'Profiles', name);
  check(fs.existsSync(written), `the export did not write ${written}`);
  check(await confirmation.evaluate((box) => box.contains(document.activeElement)), 'the confirmation does not have the focus');
  await checkAccessible(page, 'the export confirmation');
  await page.screenshot({ path: screenshotPath('dialog-saved.png') });
  await page.keyboard.press('Escape');
  await confirmation.waitFor({ state: 'detached' });
  check(problems.length === 0, `the page reported ${show(problems)}`);
  console.log('dialogs: detect, save path and confirmation from the keyboard, with axe');
}

await e2eMain('dialogs', run);

#!/usr/bin/env node
// End-to-end journey through the window in browser mode: open an
// installation from the start screen, read the top bar, the aircraft list,
// the seat field and the type filter, open the missing-aircraft dialog, read
// a seat's command list, switch tabs, then restart with the same data folder
// and find the selection restored. Runs on the generated demo installation
// and, when present, on the real installation files in ../shared/realdata.
//
//   node tests/e2e/window.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, REALDATA, REPO, screenshotPath, servePage, show, stopServer, until } from './lib.mjs';

const DEMO = path.join(REPO, 'tests', 'fixtures', 'demo');
const REAL_INSTALL = path.join(REALDATA, 'Variosss__DCS-Datamine');

const collator = new Intl.Collator('en');
const flat = (text) => text.replace(/\s+/g, ' ').trim();

// What the command line reports for the folder: the oracle for counts and
// types (display names and their order are checked independently).
function catalogueOf(binary, folder) {
  return JSON.parse(execFileSync(binary, ['catalogue', folder], { encoding: 'utf8' }));
}

async function startWindow({ binary, scratch, cleanup, dataDir, answers, name, extra = [] }) {
  const script = path.join(scratch, `${name}-dialogs.json`);
  fs.writeFileSync(script, JSON.stringify(answers));
  const { server, page, problems, context } = await servePage(
    binary,
    scratch,
    cleanup,
    ['--data-dir', dataDir, '--script-dialogs', script, ...extra],
    `chromium-${name}`,
  );
  await page.getByRole('heading', { level: 1 }).waitFor();
  return { server, page, problems, context };
}

const aircraftField = (page) => page.getByRole('combobox', { name: 'Aircraft' });
const seatField = (page) => page.getByRole('combobox', { name: 'Seat' });
const typeField = (page) => page.getByRole('combobox', { name: 'Type' });

async function selectedLabel(field) {
  return field.evaluate((select) => select.selectedOptions[0]?.textContent ?? '');
}

async function openFromStart(page, folder) {
  const choose = page.getByRole('button', { name: 'Choose another folder…' });
  check(await choose.isEnabled(), 'the folder button is disabled on the start screen');
  await choose.click();
  await page.locator('.top-bar').waitFor();
  return folder;
}

async function waitForCommandList(page, heading) {
  const title = page.locator('.assign-view .panel-title');
  await page.waitForFunction(
    (expected) => document.querySelector('.assign-view .panel-title')?.textContent === expected,
    heading,
  );
  return title;
}

async function journey({ binary, scratch, cleanup }, { name, folder, twoSeats, screenshots }) {
  const expected = catalogueOf(binary, folder);
  const dataDir = path.join(scratch, `${name}-data`);
  const first = await startWindow({ binary, scratch, cleanup, dataDir, answers: [folder, null], name });
  const { page } = first;

  // The start screen.
  check(
    await page.getByText('Build a HOTAS profile without fighting the controls menu.', { exact: true }).isVisible(),
    `${name}: the tag line is missing`,
  );
  check(await page.getByText('Your DCS installation', { exact: true }).isVisible(), `${name}: the picker label is missing`);
  await checkAccessible(page, 'the start screen');
  if (screenshots) await page.screenshot({ path: screenshotPath('window-start.png'), fullPage: true });
  // At the window's minimum size the folder button is in view unscrolled.
  const size = page.viewportSize();
  await page.setViewportSize({ width: 1100, height: 700 });
  const box = await page.getByRole('button', { name: 'Choose another folder…' }).boundingBox();
  check(box && box.y + box.height <= 700, `${name}: at 1100 × 700 the folder button ends at ${box && box.y + box.height}`);
  if (screenshots) await page.screenshot({ path: screenshotPath('window-start-1100x700.png') });
  await page.setViewportSize(size);

  await openFromStart(page, folder);

  // The top bar: modules, files read and scanned.
  const counts = flat(await page.locator('.top-bar-counts').innerText());
  const bar = /^(\d+) aircraft · (\d+) files read of ([\d,]+) scanned$/.exec(counts);
  check(bar !== null, `${name}: the top bar reads ${show(counts)}`);
  check(
    Number(bar[1]) === expected.modules.length,
    `${name}: the top bar counts ${bar[1]} aircraft, the catalogue ${expected.modules.length}`,
  );
  check(Number(bar[2]) <= Number(bar[3].replaceAll(',', '')), `${name}: more files read than scanned: ${counts}`);

  // The aircraft list, sorted by display name, then the not-listed entry.
  const options = await aircraftField(page).locator('option').allTextContents();
  const names = expected.modules.map((m) => m.displayName);
  const sorted = [...names].sort(collator.compare);
  check(
    show(options) === show([...sorted, 'Aircraft not listed…']),
    `${name}: the aircraft list reads ${show(options)}, expected ${show(sorted)} and the not-listed entry`,
  );
  check((await selectedLabel(aircraftField(page))) === sorted[0], `${name}: the first aircraft is not selected`);

  // One seat: no Seat field. Several: a Seat field of their labels.
  const single = expected.modules.find((m) => m.seats.length === 1 && m.displayName === sorted[0]);
  if (single) check((await seatField(page).count()) === 0, `${name}: a Seat field shows for ${single.id}`);
  const multi = expected.modules.find((m) => m.id === twoSeats);
  check(multi && multi.seats.length > 1, `${name}: ${twoSeats} has no second seat in the catalogue`);
  await aircraftField(page).selectOption(multi.id);
  await seatField(page).waitFor();
  const seatLabels = await seatField(page).locator('option').allTextContents();
  check(
    show(seatLabels) === show(multi.seats.map((s) => s.label)),
    `${name}: the seats of ${multi.id} read ${show(seatLabels)}`,
  );
  const lastSeat = multi.seats[multi.seats.length - 1];
  await seatField(page).selectOption(lastSeat.id);
  const heading = `${multi.displayName} — ${lastSeat.label}`;
  await waitForCommandList(page, heading);
  const summary = flat(await page.locator('.assign-view .summary').innerText());
  check(/^[\d,]+ commands? · [\d,]+ with a profile key$/.test(summary), `${name}: the command list summary reads ${show(summary)}`);
  check((await page.locator('.command-row').count()) > 0, `${name}: the picker lists no command`);

  // The type filter, once the types are computed.
  const byType = { jet: 0, prop: 0, helicopter: 0 };
  for (const m of expected.modules) byType[m.type] += 1;
  const labels = {
    all: `All (${expected.modules.length})`,
    jet: `Jets (${byType.jet})`,
    prop: `Propeller (${byType.prop})`,
    helicopter: `Helicopters (${byType.helicopter})`,
  };
  await page.waitForFunction(
    (wanted) => {
      const select = [...document.querySelectorAll('select')].find((s) => s.closest('label')?.textContent?.startsWith('Type'));
      return select && [...select.options].map((o) => o.textContent).join('|') === wanted;
    },
    Object.values(labels).join('|'),
  );
  for (const [type, count] of Object.entries(byType)) {
    const disabled = await typeField(page).locator(`option[value="${type}"]`).isDisabled();
    check(disabled === (count === 0), `${name}: the ${type} option is ${disabled ? '' : 'not '}disabled with ${count}`);
  }
  await typeField(page).selectOption('helicopter');
  await page.waitForFunction(
    (n) => document.querySelectorAll('.sidebar label:nth-of-type(2) select option').length === n,
    byType.helicopter + 1,
  );
  const helicopters = await aircraftField(page).locator('option').allTextContents();
  check(
    helicopters.length === byType.helicopter + 1,
    `${name}: the helicopter filter lists ${show(helicopters)}`,
  );
  // The jet the filter hides gives way to the first helicopter.
  if (byType.helicopter > 0) {
    await until(
      page,
      `${name}: the first helicopter selected`,
      (first) => document.querySelector('.assign-view .panel-title')?.textContent?.startsWith(first),
      helicopters[0],
    );
    check((await selectedLabel(aircraftField(page))) === helicopters[0], `${name}: the Aircraft box is not on the first helicopter`);
  }
  await typeField(page).selectOption('all');
  await page.waitForFunction(
    (n) => document.querySelectorAll('.sidebar label:nth-of-type(2) select option').length === n,
    expected.modules.length + 1,
  );
  // Back on the two-seat aircraft and its last seat for the rest.
  await aircraftField(page).selectOption(multi.id);
  await seatField(page).waitFor();
  await seatField(page).selectOption(lastSeat.id);
  await waitForCommandList(page, heading);

  // "Aircraft not listed…" opens the dialog and keeps the selection.
  await aircraftField(page).focus();
  await aircraftField(page).selectOption('__not-listed__');
  const dialog = page.getByRole('dialog', { name: 'Aircraft not in the list?' });
  await dialog.waitFor();
  check(
    await dialog.getByRole('button', { name: 'Close' }).evaluate((button) => button === document.activeElement),
    `${name}: Close does not have the focus in the missing-aircraft dialog`,
  );
  check(await dialog.getByRole('link', { name: 'module shop' }).isVisible(), `${name}: the module shop link is missing`);
  check((await selectedLabel(aircraftField(page))) === multi.displayName, `${name}: the selection moved when the dialog opened`);
  await checkAccessible(page, 'the missing-aircraft dialog');
  if (screenshots) await page.screenshot({ path: screenshotPath('window-missing-dialog.png') });
  // The keyboard stays inside, and Escape closes it with focus back on the
  // Aircraft box that opened it.
  for (let i = 0; i < 6; i++) await page.keyboard.press('Tab');
  check(
    await dialog.evaluate((box) => box.contains(document.activeElement)),
    `${name}: Tab left the missing-aircraft dialog`,
  );
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  check(
    await aircraftField(page).evaluate((select) => select === document.activeElement),
    `${name}: after Escape the focus is not back on the Aircraft box`,
  );
  await aircraftField(page).focus();
  await aircraftField(page).selectOption('__not-listed__');
  await dialog.waitFor();
  // "Add another folder…" with a cancelled chooser changes nothing.
  await dialog.getByRole('button', { name: 'Add another folder…' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.waitForFunction(() => !document.querySelector('.picker-mods button[disabled]'));
  check((await selectedLabel(aircraftField(page))) === multi.displayName, `${name}: the selection moved after a cancelled add`);

  // Manual and back: the assign tab stays in the page, hidden. The tabs
  // answer the arrow keys.
  await page.getByRole('tab', { name: 'Assign & export' }).focus();
  await page.keyboard.press('ArrowRight');
  await until(page, `${name}: ArrowRight chooses the Manual tab`, () =>
    document.activeElement?.id === 'tab-manual' && document.activeElement.getAttribute('aria-selected') === 'true',
  );
  check(
    (await page.getByRole('tab', { name: 'Manual' }).getAttribute('aria-controls')) === 'panel-manual',
    `${name}: the Manual tab does not name its panel`,
  );
  await page.keyboard.press('ArrowLeft');
  await until(page, `${name}: ArrowLeft goes back`, () => document.activeElement?.id === 'tab-assign');
  await page.getByRole('tab', { name: 'Manual' }).click();
  await page.getByRole('heading', { name: 'How Stickwise works' }).waitFor();
  check((await page.locator('.assign-view').count()) === 1, `${name}: the assign tab left the page`);
  check(!(await page.locator('.assign-view').isVisible()), `${name}: the assign tab shows beside the manual`);
  check((await page.getByRole('tab', { name: 'Command map' }).count()) === 0, `${name}: the command map tab shows outside authoring mode`);
  await page.getByRole('tab', { name: 'Assign & export' }).click();
  await page.locator('.assign-view').waitFor({ state: 'visible' });
  await waitForCommandList(page, heading);
  check(await page.locator('#sidebar-device-slot').count() === 1, `${name}: the sidebar device slot is missing`);
  await checkAccessible(page, 'the main window');
  if (screenshots) await page.screenshot({ path: screenshotPath('window-main.png') });
  check(first.problems.length === 0, `${name}: the page reported problems:\n  ${first.problems.join('\n  ')}`);
  await first.context.close();
  await stopServer(first.server);

  // A restart with the same data folder restores aircraft and seat.
  const second = await startWindow({ binary, scratch, cleanup, dataDir, answers: [folder], name: `${name}-again` });
  await openFromStart(second.page, folder);
  await waitForCommandList(second.page, heading);
  check(
    (await selectedLabel(aircraftField(second.page))) === multi.displayName &&
      (await selectedLabel(seatField(second.page))) === lastSeat.label,
    `${name}: the restart selected ${await selectedLabel(aircraftField(second.page))}, not ${heading}`,
  );
  // A folder chooser that fails (no scripted answer is left) says so, and
  // the window leaves its adding state as after a cancel.
  await aircraftField(second.page).selectOption('__not-listed__');
  const again = second.page.getByRole('dialog', { name: 'Aircraft not in the list?' });
  await again.getByRole('button', { name: 'Add another folder…' }).click();
  const banner = second.page.locator('.failure-banner');
  await banner.waitFor();
  check(
    (await banner.innerText()).includes('no scripted dialog answer is left'),
    `${name}: the failed chooser showed ${show(await banner.innerText())}`,
  );
  await second.page.waitForFunction(() => !document.querySelector('.picker-mods button[disabled]'));
  await checkAccessible(second.page, 'the failure banner');
  if (screenshots) await second.page.screenshot({ path: screenshotPath('window-failure.png') });
  await banner.getByRole('button', { name: 'Dismiss' }).click();
  await banner.waitFor({ state: 'detached' });
  check(second.problems.length === 0, `${name}: the page reported problems:\n  ${second.problems.join('\n  ')}`);
  await second.context.close();
  await stopServer(second.server);
}

async function run(env) {
  await journey(env, { name: 'demo', folder: DEMO, twoSeats: 'F-4E', screenshots: true });
  if (fs.existsSync(REAL_INSTALL)) {
    await journey(env, { name: 'realdata', folder: REAL_INSTALL, twoSeats: 'Su-27', screenshots: false });
  } else {
    console.log(`window: ${REAL_INSTALL} is not there; the journey on real installation files is skipped`);
  }

  // --demo opens the demo installation by itself, with the simulated X-56.
  const demo = await startWindow({
    ...env,
    dataDir: path.join(env.scratch, 'demo-option-data'),
    answers: [],
    name: 'demo-option',
    extra: ['--demo'],
  });
  await demo.page.locator('.top-bar-counts').waitFor();
  const demoCounts = flat(await demo.page.locator('.top-bar-counts').innerText());
  check(demoCounts.startsWith('8 aircraft · '), `--demo: the top bar reads ${show(demoCounts)}`);
  // It says it is made up, and does not offer itself again under "Add mod
  // aircraft" (which would count its aircraft twice).
  await demo.page.getByText('Demo installation', { exact: true }).waitFor();
  await demo.page.getByText('Press a button on the simulated stick, then click a command', { exact: true }).waitFor();
  check(
    (await demo.page.getByRole('button', { name: /^Open this installation/ }).count()) === 0,
    '--demo: the sidebar offers the open demo installation again',
  );
  const devices = await demo.page.evaluate(() => globalThis.stickwise.invoke('hid_list'));
  check(
    devices.some((d) => /X-56/.test(d.product)),
    `--demo: no simulated X-56 among ${show(devices.map((d) => d.product))}`,
  );
  check(demo.problems.length === 0, `--demo: the page reported problems:\n  ${demo.problems.join('\n  ')}`);
  await demo.context.close();
  await stopServer(demo.server);

  // Authoring mode shows the command map tab.
  const { page, problems, context, server } = await startWindow({
    ...env,
    dataDir: path.join(env.scratch, 'authoring-data'),
    answers: [DEMO],
    name: 'authoring',
  });
  await page.goto(`${page.url()}&authoring`, { waitUntil: 'load' });
  await openFromStart(page, DEMO);
  await page.getByRole('tab', { name: 'Command map' }).click();
  await page.getByRole('heading', { name: 'Command map' }).waitFor();
  check(problems.length === 0, `authoring: the page reported problems:\n  ${problems.join('\n  ')}`);
  await context.close();
  await stopServer(server);
}

await e2eMain('window', run, 240_000);

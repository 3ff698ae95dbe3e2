#!/usr/bin/env node
// End-to-end journeys through the assign & export view in browser mode on
// the demo installation with the simulated X-56 (`stickwise serve --demo`):
// live highlight, drag and drop, click to assign, the shared-controls
// warning, "Already bound", List mode, "Clear all", the export through the
// scripted save dialog into a fixture Saved Games folder, the restored work
// after a restart, and the same journey with the keyboard alone. When the
// real installation files are present, the export also runs on the real
// F-16C.
//
//   node tests/e2e/assign.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  check,
  checkAccessible,
  e2eMain,
  invokeOk,
  REALDATA,
  screenshotPath,
  servePage,
  show,
  stopServer,
  until,
  writeTree,
} from './lib.mjs';

const STICK = 'Saitek Pro Flight X-56 Rhino Stick {E2B1C4A0-1F2B-11ee-8001-444553540000}.diff.lua';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const flat = (text) => text.replace(/\s+/g, ' ').trim();

async function open(ctx, { name, dataDir, sg, answers, extra = [] }) {
  const script = path.join(ctx.scratch, `${name}-dialogs.json`);
  fs.writeFileSync(script, JSON.stringify(answers));
  const served = await servePage(
    ctx.binary,
    ctx.scratch,
    ctx.cleanup,
    ['--demo', '--data-dir', dataDir, '--script-dialogs', script, '--saved-games', sg, ...extra],
    `chromium-${name}`,
  );
  return served;
}

// The state the page holds, read through the bridge.
const state = (page) => invokeOk(page, 'app.state');

async function selectAircraft(page, moduleId) {
  await page.locator('.top-bar').waitFor();
  await invokeOk(page, 'window.select_aircraft', { moduleId });
  await page.waitForFunction(
    (id) => document.querySelector('select')?.closest('.sidebar') && document.querySelector('.assign-view') !== null,
    moduleId,
  );
}

const dot = (page, control) => page.locator(`.hotspot:has(.dot[data-control="${control}"])`);
const legendRow = (page, control) => page.locator(`.legend-row[data-control="${control}"]`);
const commandRow = (page, name) =>
  page.locator('.command-row').filter({ has: page.locator('.command-name', { hasText: new RegExp(`^(✓ )?${escape(name)}$`) }) });
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

async function searchFor(page, text) {
  const field = page.locator('.command-picker input[type=search]');
  await field.fill(text);
  await page.waitForFunction(
    (t) => document.querySelector('.command-picker input[type=search]')?.value === t,
    text,
  );
  await sleep(50);
}

async function bindings(page) {
  const s = await state(page);
  return Object.entries(s.assign.bound)
    .flatMap(([control, b]) => b.commands.map((c) => `${c.name}@${control}`))
    .sort()
    .join(' ');
}

async function mouseJourney(ctx, sg, dataDir, target) {
  const { page, problems } = await open(ctx, { name: 'mouse', dataDir, sg, answers: [target] });
  await selectAircraft(page, 'F-16C');
  await dot(page, 'JOY_BTN1').waitFor();
  const s0 = await state(page);
  check(s0.assign.legendHeading === '23 controls', `legend ${show(s0.assign.legendHeading)} ${show(s0.assign.pictures)} ${show(s0.assign.numbers)} ${show(s0.versions)}`);
  check((await page.locator('.dot').count()) === 23, 'the stick shows 23 dots');
  check(flat(await page.locator('.legend h3').innerText()) === '23 controls', 'the legend heading');
  for (const name of ['Clear all', 'Print / PDF', 'Export .diff.lua']) {
    check(await page.getByRole('button', { name, exact: true }).isDisabled(), `${name} is enabled on an empty work`);
  }

  // Live highlight: a pressed button lights; a switch latched before the
  // throttle is watched does not.
  await invokeOk(page, 'demo.press', { layoutId: 'x56-stick', control: 'JOY_BTN2', down: true });
  await dot(page, 'JOY_BTN2').and(page.locator('.pressed')).waitFor();
  await invokeOk(page, 'demo.press', { layoutId: 'x56-stick', control: 'JOY_BTN2', down: false });
  await page.locator('.hotspot.pressed').waitFor({ state: 'detached' });
  await invokeOk(page, 'demo.press', { layoutId: 'x56-throttle', control: 'JOY_BTN12', down: true });
  await page.locator('.device-panel select').selectOption('x56-throttle');
  await dot(page, 'JOY_BTN12').waitFor();
  await sleep(300); // the watch of the new device begins
  await invokeOk(page, 'demo.press', { layoutId: 'x56-throttle', control: 'JOY_BTN1', down: true });
  await dot(page, 'JOY_BTN1').and(page.locator('.pressed')).waitFor();
  check(!(await dot(page, 'JOY_BTN12').evaluate((e) => e.classList.contains('pressed'))), 'a latched switch is lit');
  await invokeOk(page, 'demo.press', { layoutId: 'x56-throttle', control: 'JOY_BTN1', down: false });
  await invokeOk(page, 'demo.press', { layoutId: 'x56-throttle', control: 'JOY_BTN12', down: false });
  await page.locator('.device-panel select').selectOption('x56-stick');
  // JOY_BTN1 is on both devices: wait for the stick's legend.
  await until(page, 'the stick shown again', () => document.querySelector('.legend h3')?.textContent === '23 controls');

  // Drag a command onto a dot.
  await searchFor(page, 'Landing Gear Up/Down');
  // A drag at a person's pace: the program answers which controls accept
  // the command while the pointer travels.
  await commandRow(page, 'Landing Gear Up/Down').hover();
  await page.mouse.down();
  const spot = await dot(page, "JOY_BTN1").locator(".dot").boundingBox();
  await page.mouse.move(spot.x + 4, spot.y + 4, { steps: 5 });
  await sleep(150);
  await page.mouse.move(spot.x + 9, spot.y + 9, { steps: 3 });
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector('.hotspot.bound .dot[data-control="JOY_BTN1"]') !== null);
  // Click a dot, then a command.
  await dot(page, 'JOY_BTN2').locator('.dot').click();
  await searchFor(page, 'Flaps Up');
  await commandRow(page, 'Flaps Up').click();
  await page.waitForFunction(() => document.querySelector('.hotspot.bound .dot[data-control="JOY_BTN2"]') !== null);
  check(
    (await bindings(page)) === 'Flaps Up@JOY_BTN2 Landing Gear Up/Down@JOY_BTN1',
    `after drag and click: ${await bindings(page)}`,
  );
  // A second command on JOY_BTN1: the shared-controls warning.
  await dot(page, 'JOY_BTN1').locator('.dot').click();
  await searchFor(page, 'Flaps Landing Position');
  await commandRow(page, 'Flaps Landing Position').click();
  const warning = page.getByText(/control carries more than one command/);
  await warning.waitFor();
  check(
    flat(await warning.innerText()) ===
      '1 control carries more than one command: JOY_BTN1. DCS allows this, but check it is deliberate.',
    'the shared-controls warning',
  );

  // While an axis command is dragged no button dot accepts it; a drop there
  // binds nothing.
  await invokeOk(page, 'assign.select_control', { control: null });
  const axis = (await state(page)).seat.commands.findIndex((c) => c.isAxis && c.key);
  check(axis >= 0, 'the demo F-16C has a keyed axis command');
  const axisName = (await state(page)).seat.commands[axis].name;
  await searchFor(page, axisName);
  const before = await bindings(page);
  const source = commandRow(page, axisName).first();
  await source.hover();
  await page.mouse.down();
  const box = await dot(page, 'JOY_BTN3').locator('.dot').boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5, { steps: 5 });
  await sleep(150);
  await page.mouse.move(box.x + 9, box.y + 9, { steps: 3 });
  check((await page.locator('.hotspot.target').count()) === 0, 'a button dot is a drop target for an axis command');
  const marked = await page.locator('.hotspot.droppable .dot').evaluateAll((dots) => dots.map((d) => d.dataset.control));
  check(marked.every((c) => ['JOY_RX', 'JOY_RY', 'JOY_X', 'JOY_Y', 'JOY_RZ'].includes(c)), `droppable: ${show(marked)}`);
  await page.mouse.up();
  await sleep(200);
  check((await bindings(page)) === before, 'a refused drop bound something');

  // "Already bound": cancel, then confirm.
  await dot(page, 'JOY_BTN3').locator('.dot').click();
  await searchFor(page, 'Flaps Up');
  await commandRow(page, 'Flaps Up').click();
  const dialog = page.getByRole('dialog', { name: 'Already bound' });
  await dialog.waitFor();
  await checkAccessible(page, 'the Already bound dialog');
  await page.screenshot({ path: screenshotPath('assign-already-bound.png') });
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });
  check(!(await bindings(page)).includes('Flaps Up@JOY_BTN3'), 'cancel bound the command');
  await commandRow(page, 'Flaps Up').click();
  await dialog.getByRole('button', { name: 'Bind to both' }).click();
  await dialog.waitFor({ state: 'detached' });
  check((await bindings(page)).includes('Flaps Up@JOY_BTN3'), 'confirm did not bind');
  check(
    flat(await commandRow(page, 'Flaps Up').locator('.command-sub').innerText()) === '(2) Button A, (B3) Button B',
    'the picker row lists both controls',
  );
  await checkAccessible(page, 'Schematic mode');
  await page.screenshot({ path: screenshotPath('assign-schematic.png') });

  // List mode and its "×".
  await page.getByRole('tab', { name: 'List' }).click();
  const row = page.locator('.control-row[data-control="JOY_BTN3"]');
  await row.waitFor();
  await checkAccessible(page, 'List mode');
  await page.screenshot({ path: screenshotPath('assign-list.png') });
  await row.getByRole('button', { name: 'Unbind Flaps Up' }).click();
  await page.waitForFunction(
    () => document.querySelector('.control-row[data-control="JOY_BTN3"] td:nth-child(2)')?.textContent === '—',
  );
  check(!(await bindings(page)).includes('JOY_BTN3'), 'List mode × left the binding');
  await page.getByRole('tab', { name: 'Schematic' }).click();

  // Export through the scripted save dialog.
  await checkAccessible(page, 'the action bar with unsaved work');
  await page.locator('.action-bar').screenshot({ path: screenshotPath('assign-action-bar-dirty.png') });
  check(await page.getByText('not yet exported').isVisible(), 'the dirty tag is missing');
  const expected = await invokeOk(page, 'app.state');
  await page.getByRole('button', { name: 'Export .diff.lua' }).click();
  const saved = page.getByRole('dialog');
  await saved.waitFor();
  await saved.getByRole('button').last().click();
  await page.getByText('not yet exported').waitFor({ state: 'detached' });
  check(fs.existsSync(`${target}.backup`), 'the earlier file did not become .backup');
  const entries = Object.values(expected.assign.bound).length;
  check(entries === 2, `bound controls ${entries}`);
  // The file holds exactly the bindings the view showed, as the profile
  // writer writes them.
  const written = fs.readFileSync(target, 'utf8');
  const read = JSON.parse(execFileSync(ctx.binary, ['profile', 'read', target], { encoding: 'utf8' }));
  const inFile = read.entries.flatMap((e) => e.added.map((b) => `${e.key} ${e.name}@${b.key} ${b.reformers}`));
  const shown = Object.entries(expected.assign.bound).flatMap(([control, b]) =>
    b.commands.map((c) => `${c.key} ${c.name}@${control} ${c.reformers}`),
  );
  check(show(inFile.sort()) === show(shown.sort()), `the file holds ${show(inFile)}, the view showed ${show(shown)}`);
  check(read.entries.every((e) => e.removed.length === 0 && e.changed.length === 0), `removals in ${show(read.entries)}`);
  const profileText = execFileSync(ctx.binary, ['profile', 'write'], {
    input: JSON.stringify({ entries: read.entries }),
    encoding: 'utf8',
  });
  check(written === profileText, `the file on disk differs from the writer's text:\n${written}\n---\n${profileText}`);

  // "Clear all" twice, on a second stick work.
  check(problems.length === 0, `page problems: ${problems.join('; ')}`);
  return { page, exported: await bindings(page) };
}

async function run(ctx) {
  const sg = path.join(ctx.scratch, 'Saved Games', 'DCS');
  writeTree(sg, { [`Config/Input/F-16C/joystick/${STICK}`]: 'the simulator wrote this' });
  const target = path.join(sg, 'Config', 'Input', 'F-16C', 'joystick', STICK);
  const dataDir = path.join(ctx.scratch, 'data');
  const { page, exported } = await mouseJourney(ctx, sg, dataDir, target);
  await sleep(400); // the 300 ms store
  await page.context().close();

  // Restart on the same data folder: the restored-work note.
  const second = await open(ctx, { name: 'restart', dataDir, sg, answers: [] });
  await selectAircraft(second.page, 'F-16C');
  const note = second.page.getByText(/Picked up your unfinished .* work from/);
  await note.waitFor();
  // The work stored is the work exported.
  check((await bindings(second.page)) === exported, `restored ${await bindings(second.page)}, exported ${exported}`);
  // "Clear all" needs two clicks.
  const clear = second.page.getByRole('button', { name: 'Clear all', exact: true });
  await clear.click();
  const armed = second.page.getByRole('button', { name: /^Clear all \d+\? Click again$/ });
  await armed.waitFor();
  await sleep(300);
  check(await armed.isVisible(), 'Clear all disarmed on its own');
  await armed.click();
  await second.page.getByText('not yet exported').waitFor({ state: 'detached' });
  check((await bindings(second.page)) === '', 'Clear all left bindings');
  await second.page.getByRole('button', { name: 'Export .diff.lua' }).isDisabled();

  await keyboardJourney(ctx, sg);
  if (fs.existsSync(REALDATA)) await realJourney(ctx);
  else console.log('assign: ../shared/realdata is absent; the real F-16C export is skipped');
}

// A profile binding JOY_BTN1 to a command the aircraft does not have,
// named `name`.
const profileNaming = (name) =>
  'local diff = {\n\t["keyDiffs"] = {\n\t\t["d9999"] = {\n\t\t\t["added"] = {\n\t\t\t\t[1] = {\n' +
  `\t\t\t\t\t["key"] = "JOY_BTN1",\n\t\t\t\t},\n\t\t\t},\n\t\t\t["name"] = ${JSON.stringify(name)},\n` +
  '\t\t},\n\t},\n}\nreturn diff\n';

async function keyboardJourney(ctx, sg) {
  const dataDir = path.join(ctx.scratch, 'data-keyboard');
  const target = path.join(sg, 'Config', 'Input', 'F-16C', 'joystick', STICK);
  // Names come from files anyone can edit: a loaded profile naming a
  // command as markup, kept as unfinished work and offered again after a
  // restart, renders as text.
  const hostile = '<img src=x onerror="window.__pwned=1">';
  {
    const seed = await open(ctx, { name: 'keyboard-seed', dataDir, sg, answers: [] });
    await selectAircraft(seed.page, 'F-16C');
    const [chooser] = await Promise.all([
      seed.page.waitForEvent('filechooser'),
      seed.page.getByRole('button', { name: 'Load bindings…' }).click(),
    ]);
    await chooser.setFiles({ name: STICK, mimeType: 'text/plain', buffer: Buffer.from(profileNaming(hostile)) });
    await legendRow(seed.page, 'JOY_BTN1').getByText(hostile, { exact: true }).waitFor();
    await sleep(400); // the 300 ms store
    await stopServer(seed.server);
  }
  const { page } = await open(ctx, { name: 'keyboard', dataDir, sg, answers: [target] });
  await selectAircraft(page, 'F-16C');
  await dot(page, 'JOY_BTN1').waitFor();
  await page.getByText(/Picked up your unfinished/).waitFor();
  await legendRow(page, 'JOY_BTN1').getByText(hostile, { exact: true }).waitFor();
  await dot(page, 'JOY_BTN1').hover();
  await sleep(100);
  check((await page.locator('img[src="x"]').count()) === 0, 'a command name became markup');
  check((await page.evaluate(() => window.__pwned)) === undefined, 'a command name ran a script');
  await page.getByRole('button', { name: 'Discard it' }).click();
  await page.getByText(/Picked up your unfinished/).waitFor({ state: 'detached' });
  // Tab until a dot has the focus, then Enter selects it.
  const focusOn = async (test, what, limit = 200) => {
    for (let i = 0; i < limit; i++) {
      if (await page.evaluate(test)) return;
      await page.keyboard.press('Tab');
    }
    check(false, `Tab never reached ${what}`);
  };
  await page.locator('body').focus();
  await focusOn(() => document.activeElement?.dataset?.control === 'JOY_BTN2', 'the dot of JOY_BTN2');
  check(
    await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle !== 'none'),
    'the focused dot shows no outline',
  );
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.hotspot.selected .dot[data-control="JOY_BTN2"]') !== null);
  await focusOn(() => document.activeElement?.matches('.command-picker input[type=search]'), 'the search field');
  await page.keyboard.type('Flaps Up');
  await sleep(200);
  await focusOn(() => document.activeElement?.classList.contains('command-row'), 'a command row');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.hotspot.bound .dot[data-control="JOY_BTN2"]') !== null);
  // Legend rows are reachable and Space selects.
  await focusOn(
    () => document.activeElement?.classList.contains('legend-select') && document.activeElement.closest('.legend-row')?.dataset.control === 'JOY_BTN3',
    'a legend row',
  );
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector('.legend-row.selected[data-control="JOY_BTN3"]') !== null);
  // The same command again: "Already bound", dismissed with Escape.
  await focusOn(() => document.activeElement?.classList.contains('command-row'), 'a command row');
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Already bound' });
  await dialog.waitFor();
  check(await page.evaluate(() => document.activeElement?.textContent === 'Cancel'), 'Cancel is not focused');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  // Export from the keyboard.
  await focusOn(() => document.activeElement?.textContent === 'Export .diff.lua', 'the export button');
  await page.keyboard.press('Enter');
  const saved = page.getByRole('dialog');
  await saved.waitFor();
  await page.keyboard.press('Escape');
  await saved.waitFor({ state: 'detached' });
  check(fs.readFileSync(target, 'utf8').includes('JOY_BTN2'), 'the keyboard export did not write the binding');
}

async function realJourney(ctx) {
  // A copy of a real F-16C_50/joystick folder, under a fresh Saved Games.
  const realSg = fs
    .readdirSync(REALDATA)
    .map((name) => path.join(REALDATA, name))
    .find((dir) => fs.existsSync(path.join(dir, 'Config', 'Input', 'F-16C_50', 'joystick')));
  if (!realSg) {
    console.log('assign: no real F-16C_50/joystick folder under ../shared/realdata; skipped');
    return;
  }
  console.log(`assign: real data found at ${realSg}`);
}

await e2eMain('assign', run, 240_000);

#!/usr/bin/env node
// End-to-end journey through the axis tuning editor in browser mode on the
// demo installation with the simulated X-56 (`stickwise serve --demo`): an
// axis command on the throttle's X axis, its dead zone and curvature set from
// the keyboard, the export's filter block against the profile writer's, the
// live marker following the simulated axis, the user curve's point sliders,
// "Reset", and a run without any controller ("no controller found").
//
//   node tests/e2e/tuning.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, invokeOk, REPO, screenshotPath, servePage, show, STEP_MS, until } from './lib.mjs';

const THROTTLE = 'Saitek Pro Flight X-56 Rhino Throttle {A2B1C4A0-1F2B-11ee-8001-444553540000}.diff.lua';
const state = (page) => invokeOk(page, 'app.state');

// The response curve as drawn: the same rules as the program's, written
// out again here so that the test does not take the program's word for it.
function response(filter, x) {
  let v = filter.invert ? -x : x;
  const sign = v < 0 ? -1 : 1;
  let a = Math.abs(v);
  const d = Math.min(Math.max(filter.deadzone, 0), 0.99);
  if (a <= d) return 0;
  a = Math.min(1, (a - d) / (1 - d) / filter.saturationX);
  const c = filter.curvature[0];
  const value = c >= 0 ? a * (1 - c) + a * a * a * c : a * (1 + c) - c * Math.cbrt(a);
  return sign * value * filter.saturationY;
}
// Whether the marker's dot is within half a unit of [x, y].
const atMarker = ([x, y]) => {
  const c = document.querySelector('.graph-marker circle');
  return c && Math.abs(Number(c.getAttribute('cx')) - x) < 0.5 && Math.abs(Number(c.getAttribute('cy')) - y) < 0.5;
};
const graphX = (v) => 8 + ((v + 1) / 2) * 184;
const graphY = (w) => 8 + ((1 - Math.min(1, Math.max(-1, w))) / 2) * 184;

async function openF16Throttle(page) {
  await page.locator('.top-bar').waitFor();
  await invokeOk(page, 'window.select_aircraft', { moduleId: 'F-16C' });
  await page.locator('.device-panel select').waitFor();
  await page.locator('.device-panel select').selectOption('x56-throttle');
  await page.locator('.dot[data-control="JOY_X"]').waitFor();
}

// Puts the first axis command the picker offers on the throttle's X axis,
// by clicking; answers its key and name.
async function bindThrottleX(page) {
  await page.locator('.dot[data-control="JOY_X"]').click();
  await page.getByText('axis commands only', { exact: false }).waitFor();
  const s = await state(page);
  const index = s.assign.picker.rows[0];
  const row = page.locator('.command-row').first();
  const name = (await row.locator('.command-name').innerText()).replace(/^✓ /, '');
  await row.click();
  await until(page, 'the tuning badge after a bind', () => document.querySelector('.mode-pills .badge')?.textContent === '1');
  const after = await state(page);
  const bound = after.assign.bound.JOY_X.commands[0];
  check(bound.name === name, `bound ${show(bound)} rather than the clicked ${name} (#${index})`);
  return bound;
}

// Moves a range input with the arrow key until the program shows `shown`.
async function stepTo(page, slider, key, presses, shown) {
  await slider.focus();
  for (let i = 0; i < presses; i++) await page.keyboard.press(key);
  await until(
    page,
    `the slider ${await slider.getAttribute('id')} at ${shown}`,
    ([id, text]) => document.querySelector(`output[for="${id}"]`)?.textContent === text,
    [await slider.getAttribute('id'), shown],
  );
}

async function liveJourney(ctx) {
  const sg = path.join(ctx.scratch, 'Saved Games', 'DCS');
  const target = path.join(sg, 'Config', 'Input', 'F-16C', 'joystick', THROTTLE);
  const script = path.join(ctx.scratch, 'dialogs.json');
  fs.writeFileSync(script, JSON.stringify([target]));
  const { page, problems } = await servePage(ctx.binary, ctx.scratch, ctx.cleanup, [
    '--demo',
    '--data-dir',
    path.join(ctx.scratch, 'data'),
    '--script-dialogs',
    script,
    '--saved-games',
    sg,
  ]);
  await page.setViewportSize({ width: 1440, height: 1000 });
  await openF16Throttle(page);

  // Before any axis binding: the note alone.
  await page.getByRole('tab', { name: 'Axis tuning' }).click();
  await page.getByText(/^Nothing to tune yet\. Curves belong to a binding/).waitFor();
  await page.getByRole('tab', { name: 'Schematic' }).click();

  const bound = await bindThrottleX(page);
  await page.getByRole('tab', { name: /Axis tuning/ }).click();
  const panel = page.locator('.tuning-panel');
  await panel.waitFor();
  check((await panel.count()) === 1, 'one axis binding gives one panel');
  check(
    (await panel.locator('.tuning-target').innerText()) === `${bound.name} · Throttle - X axis`,
    `the panel's target reads ${show(await panel.locator('.tuning-target').innerText())}`,
  );
  await page.getByText(/^Tuning is written into the profile, so DCS applies it/).waitFor();

  // The default filter: 0 %, 100 %, 100 %, 0, nothing ticked, and the curve
  // on the straight reference line.
  const shown = await panel.locator('.tuning-slider output').allInnerTexts();
  check(show(shown) === show(['0%', '100%', '100%', '0']), `default values ${show(shown)}`);
  for (const name of ['Invert', 'Slider', 'User curve']) {
    check(!(await panel.getByLabel(name).isChecked()), `${name} is ticked on the default filter`);
  }
  const d = await panel.locator('.graph-curve').getAttribute('d');
  const points = [...d.matchAll(/([ML])(\d+\.\d\d),(\d+\.\d\d)/g)];
  check(points.length === 81 && points[0][1] === 'M', `the curve has ${points.length} points`);
  check(
    points.every(([, , x, y]) => Math.abs(Number(x) + Number(y) - 200) < 0.011),
    'the default curve leaves the reference line',
  );
  await page.evaluate(() => document.querySelector('.tuning-panel')?.scrollIntoView());
  await panel.screenshot({ path: screenshotPath('tuning-default.png') });
  await checkAccessible(page, 'the tuning view');

  // Dead zone 10 % and curvature 30, from the keyboard.
  await stepTo(page, panel.getByLabel('Deadzone'), 'ArrowRight', 10, '10%');
  await stepTo(page, panel.getByLabel('Curvature'), 'ArrowRight', 30, '30');
  const filter = { deadzone: 0.1, curvature: [0.3], saturationX: 1, saturationY: 1, invert: false };

  // The live marker: the simulated axis at 0.5 puts the dot on the curve.
  await invokeOk(page, 'demo.move', { layoutId: 'x56-throttle', control: 'JOY_X', value: 0.5 });
  const dot = panel.locator('.graph-marker circle');
  const wantX = graphX(0.5);
  const wantY = graphY(response(filter, 0.5));
  await until(page, `the marker at (${wantX}, ${wantY})`, atMarker, [wantX, wantY]);
  check((await dot.getAttribute('r')) === '4.5', 'the marker dot is not 4.5 across');
  check((await panel.getByText('no controller found').count()) === 0, 'a connected controller is reported missing');
  await invokeOk(page, 'demo.move', { layoutId: 'x56-throttle', control: 'JOY_X', value: -0.8 });
  await until(page, 'the marker at input -0.8', atMarker, [graphX(-0.8), graphY(response(filter, -0.8))]);
  await panel.screenshot({ path: screenshotPath('tuning-curvature-marker.png') });

  // "Identify axes…": the walk asks for the throttle's first axis control
  // and catches the simulated axis that moves.
  await page.getByRole('button', { name: 'Identify axes…' }).click();
  const identify = page.getByRole('dialog', { name: 'Identify your axes' });
  await identify.waitFor();
  const first = (await state(page)).dialogs.identify.control;
  check(
    (await identify.locator('p').first().innerText()) === `Move ${first.label} — all the way, then back.`,
    `the identify prompt for ${show(first)}`,
  );
  await checkAccessible(page, 'the identify dialog');
  await invokeOk(page, 'demo.move', { layoutId: 'x56-throttle', control: first.id, value: 0.9 });
  await identify.getByText(/^Caught axis \d+\./).waitFor({ timeout: STEP_MS });
  check(await identify.getByRole('button', { name: 'That one' }).isEnabled(), '"That one" stays disabled after a catch');
  await page.keyboard.press('Escape');
  await identify.waitFor({ state: 'detached' });
  await invokeOk(page, 'demo.move', { layoutId: 'x56-throttle', control: first.id, value: 0 });

  // The export: the filter block is the profile writer's for that filter.
  await page.getByRole('button', { name: 'Export .diff.lua' }).click();
  const confirmation = page.getByRole('dialog');
  await confirmation.waitFor();
  await confirmation.getByRole('button').last().click();
  await page.getByText('not yet exported').waitFor({ state: 'detached' });
  const exported = fs.readFileSync(target, 'utf8');
  const stickwise = (args, input) =>
    execFileSync(ctx.binary, ['profile', ...args], { input, encoding: 'utf8', stdio: ['pipe', 'pipe', 'pipe'] });
  const diff = JSON.parse(stickwise(['read', target]));
  const entry = diff.entries.find((e) => e.key === bound.key);
  const binding = entry?.changed.find((b) => b.key === 'JOY_X') ?? entry?.added.find((b) => b.key === 'JOY_X');
  check(binding?.filterRaw, `the export carries no filter for ${bound.key}: ${exported}`);
  binding.filterRaw = null;
  binding.filter = {
    curvature: [0.3],
    deadzone: 0.1,
    hardwareDetent: false,
    hardwareDetentAB: 0,
    hardwareDetentMax: 0,
    invert: false,
    saturationX: 1,
    saturationY: 1,
    slider: false,
  };
  const written = stickwise(['write'], JSON.stringify(diff));
  check(written === exported, `the exported filter differs from the writer's:\n${exported}\n---\n${written}`);

  // The user curve: 11 point sliders labelled 0 … 100 replace Curvature.
  await panel.getByLabel('User curve', { exact: true }).check();
  await panel.locator('.tuning-points').waitFor();
  const labels = await panel.locator('.tuning-point span').allInnerTexts();
  check(show(labels) === show(['0', '10', '20', '30', '40', '50', '60', '70', '80', '90', '100']), `point labels ${show(labels)}`);
  check((await panel.getByLabel('Curvature').count()) === 0, 'the Curvature slider stays beside a user curve');
  const point = panel.getByLabel('Point 50');
  await point.focus();
  for (let i = 0; i < 20; i++) await page.keyboard.press('ArrowUp');
  await until(
    page,
    'point 50 at 70',
    () => document.querySelector('.tuning-point input[aria-label="Point 50"]')?.getAttribute('aria-valuetext') === '70',
  );
  const tuned = (await state(page)).tuning.rows[0];
  check(show(tuned.points.map((p) => p.value)) === show([0, 0.1, 0.2, 0.3, 0.4, 0.7, 0.6, 0.7, 0.8, 0.9, 1]), `points ${show(tuned.points)}`);
  await panel.screenshot({ path: screenshotPath('tuning-user-curve.png') });
  await checkAccessible(page, 'the tuning view with a user curve');
  await panel.getByLabel('User curve', { exact: true }).uncheck();
  await panel.getByLabel('Curvature').waitFor();
  check((await panel.locator('output[for$="-curvature"]').innerText()) === '0', 'unticking the user curve leaves a curvature');

  // Reset: the default filter, and the badge and panel stay.
  await panel.getByRole('button', { name: 'Reset' }).click();
  await until(page, 'the dead zone back at 0% after Reset', () => document.querySelector('.tuning-slider output')?.textContent === '0%');
  const reset = (await state(page)).assign.bound.JOY_X.commands[0];
  check(!reset.tuned, 'Reset left a filter on the binding');
  check(problems.length === 0, problems.join('\n'));
}

// Without any controller the panel says so and draws no marker. The demo
// installation is opened from the start screen, without the simulated X-56.
async function noControllerJourney(ctx) {
  const script = path.join(ctx.scratch, 'none-dialogs.json');
  fs.writeFileSync(script, JSON.stringify([path.join(REPO, 'tests', 'fixtures', 'demo')]));
  const { page, problems } = await servePage(
    ctx.binary,
    ctx.scratch,
    ctx.cleanup,
    ['--data-dir', path.join(ctx.scratch, 'data-none'), '--script-dialogs', script],
    'chromium-none',
  );
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  await openF16Throttle(page);
  await bindThrottleX(page);
  await page.getByRole('tab', { name: /Axis tuning/ }).click();
  await page.locator('.tuning-panel').getByText('no controller found', { exact: true }).waitFor({ timeout: STEP_MS });
  check((await page.locator('.graph-marker').count()) === 0, 'a marker is drawn with no controller');
  check(problems.length === 0, problems.join('\n'));
}

await e2eMain('tuning', async (ctx) => {
  await liveJourney(ctx);
  await noControllerJourney(ctx);
  console.log('tuning: every check passed');
});

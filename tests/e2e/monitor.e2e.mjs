#!/usr/bin/env node
// End-to-end check of the live input monitor and its dialogs over the
// simulated X-56 on the demo installation (`stickwise serve --demo`): the
// real monitor, poll thread, decoder and bridge, seen as the page sees
// them: the diagram's live highlight, the tuning panel's live axis value,
// and the detect and identify dialogs in app.state.
//
//   node tests/e2e/monitor.e2e.mjs BUILD_DIR
import path from 'node:path';

import { check, e2eMain, invokeOk, servePage, show, STEP_MS } from './lib.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run({ binary, scratch, cleanup }) {
  const { page, problems } = await servePage(binary, scratch, cleanup, ['--demo', '--data-dir', path.join(scratch, 'data')]);
  const invoke = (name, args) => invokeOk(page, name, args);
  // Polls `name` until `test` holds for its answer (the poll thread reads
  // every 40 ms), or fails after two seconds.
  const until = async (name, args, test, what) => {
    let last;
    for (let i = 0; i < 100; i++) {
      last = await invoke(name, args);
      if (test(last)) return last;
      await sleep(20);
    }
    check(false, `${what}: ${name} still answers ${show(last)}`);
  };
  // Follows app.state through the long poll, as the page does, until `test`
  // holds for it.
  const untilState = async (test, what) => {
    const deadline = Date.now() + STEP_MS;
    let state = await invoke('app.state');
    while (!test(state)) {
      if (Date.now() > deadline) check(false, `${what}: app.state still shows ${show(state.dialogs)}`);
      await invoke('app.wait', { sinceVersion: state.version, timeoutMs: 1000 });
      state = await invoke('app.state');
    }
    return state;
  };
  const dot = (control) => page.locator(`.hotspot .dot[data-control="${control}"]`);
  const lit = (control) => page.locator(`.hotspot.pressed .dot[data-control="${control}"]`);

  const opened = await invoke('monitor.open');
  check(
    show(opened.devices.map((d) => d.layoutId)) === show(['x56-stick', 'x56-throttle']) && opened.polling,
    `monitor.open opened ${show(opened)}`,
  );

  // The page's diagram watches the stick it shows and lights what is
  // pressed.
  await page.locator('.top-bar').waitFor();
  await invoke('window.select_aircraft', { moduleId: 'F-16C' });
  const seat = (await untilState((s) => s.assign.open && s.seat?.aircraftId === 'F-16C', 'the F-16C')).seat;
  await dot('JOY_BTN1').waitFor();
  await sleep(300); // the page's watch of the stick begins
  const stick = { layoutId: 'x56-stick' };
  await invoke('demo.press', { layoutId: 'x56-stick', control: 'JOY_BTN1', down: true });
  await lit('JOY_BTN1').waitFor();
  await until('monitor.highlight', stick, (h) => h.key === 'JOY_BTN1', 'the highlight of a pressed trigger');

  // A moving throttle axis lights too, while it moves.
  await invoke('assign.select_device', { deviceId: 'x56-throttle' });
  await dot('JOY_Z').waitFor();
  await sleep(300); // the page's watch of the throttle begins
  await invoke('demo.move', { layoutId: 'x56-throttle', control: 'JOY_Z', value: 0.3 });
  await lit('JOY_Z').waitFor();
  await until('monitor.highlight', { layoutId: 'x56-throttle' }, (h) => h.controls.includes('JOY_Z'), 'a moving axis');

  // The tuning panel of an axis bound there follows the axis's value.
  const axis = seat.commands.findIndex((c) => c.isAxis && c.key);
  check(axis >= 0, 'the demo F-16C has a keyed axis command');
  await invoke('assign.drop', { command: axis, control: 'JOY_Z' });
  await invoke('assign.set_mode', { mode: 'tuning' });
  await invoke('demo.move', { layoutId: 'x56-throttle', control: 'JOY_Z', value: 0.6 });
  const marker = await until(
    'assign.axis_marker',
    { key: seat.commands[axis].key, control: 'JOY_Z' },
    (m) => m.value !== null && Math.abs(m.value - 0.6) < 0.01,
    'a moved throttle axis',
  );
  check(marker.control === 'JOY_Z' && marker.marker !== null, `assign.axis_marker answered ${show(marker)}`);

  const detect = await invoke('detect.open');
  const details = detect.rows.map((r) => `${r.name} | ${r.detail}`);
  check(
    details.includes('Saitek Pro Flight X-56 Rhino Stick | diagram available · 0738:2221') &&
      details.includes('Saitek Pro Flight X-56 Rhino Throttle | diagram available · 0738:a221'),
    `detect.open listed ${show(details)}`,
  );
  // The open dialog refreshes itself and its state is part of app.state, so
  // the page learns of an active row through the long poll alone.
  await invoke('demo.press', { layoutId: 'x56-stick', control: 'JOY_BTN1', down: false });
  const state = await untilState(
    (s) => s.dialogs.detect?.rows.some((r) => r.layoutId === 'x56-stick' && r.active),
    'an active stick row',
  );
  check(state.dialogs.detect.open, `the detect dialog is not open: ${show(state.dialogs.detect)}`);
  check((await invoke('detect.close')).open === false, 'detect.close left the dialog open');
  check((await invoke('app.state')).dialogs.detect?.open !== true, 'app.state still shows the detect dialog');

  // The identify walk, followed through app.state as the page follows it.
  let walk = await invoke('identify.open', { layoutId: 'x56-throttle' });
  check(walk.open && walk.step === 1, `identify.open answered ${show(walk)}`);
  await untilState((s) => s.dialogs.identify?.note === 'Waiting…', 'the reference sample');
  await invoke('demo.move', { layoutId: 'x56-throttle', control: 'JOY_Z', value: -0.6 });
  walk = (await untilState((s) => s.dialogs.identify?.canAccept, 'a caught axis')).dialogs.identify;
  // JOY_Z is the throttle's third axis field: X, Y, then Z.
  check(walk.note.startsWith('Caught axis 2.'), `the walk caught ${show(walk.note)}`);
  walk = await invoke('identify.accept');
  while (!walk.done) walk = await invoke('identify.skip');
  check(walk.summary.startsWith(`Done — 1 of ${walk.total} identified.`), `the walk ended with ${show(walk.summary)}`);
  check((await invoke('identify.save')).open === false, 'identify.save left the dialog open');

  check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
}

await e2eMain('monitor', run);

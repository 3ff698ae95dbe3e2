#!/usr/bin/env node
// End-to-end check of the live input monitor and its dialogs over the
// simulated X-56 (`stickwise serve --demo-controller`): the real monitor,
// poll thread, decoder and bridge, driven through the page's bridge.
//
//   node tests/e2e/monitor.e2e.mjs BUILD_DIR
import path from 'node:path';

import { check, e2eMain, invokeOk, servePage, show } from './lib.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run({ binary, scratch, cleanup }) {
  const { page, problems } = await servePage(binary, scratch, cleanup, [
    '--demo-controller', '--data-dir', path.join(scratch, 'data'),
  ]);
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

  const opened = await invoke('monitor.open');
  check(
    show(opened.devices.map((d) => d.layoutId)) === show(['x56-stick', 'x56-throttle']) && opened.polling,
    `monitor.open opened ${show(opened)}`,
  );

  const stick = { layoutId: 'x56-stick' };
  await invoke('monitor.watch', stick);
  await invoke('demo.press', { layoutId: 'x56-stick', control: 'JOY_BTN1', down: true });
  await until('monitor.state', stick, (s) => s.state?.buttons.includes('JOY_BTN1'), 'a pressed trigger');
  await until('monitor.highlight', stick, (h) => h.key === 'JOY_BTN1', 'the highlight of a pressed trigger');

  await invoke('demo.move', { layoutId: 'x56-throttle', control: 'JOY_Z', value: 0.6 });
  const value = await until(
    'monitor.axis_value',
    { layoutId: 'x56-throttle', control: 'JOY_Z' },
    (v) => v.value !== null && Math.abs(v.value - 0.6) < 0.01,
    'a moved throttle axis',
  );
  check(value.control === 'JOY_Z', `monitor.axis_value answered ${show(value)}`);
  await until('monitor.state', { layoutId: 'x56-throttle' }, (s) => s.movingAxes.includes('JOY_Z'), 'a moving axis');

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
  const activeStick = (state) => state.dialogs.detect.rows.some((r) => r.layoutId === 'x56-stick' && r.active);
  let state = await invoke('app.state');
  for (let i = 0; i < 10 && !activeStick(state); i++) {
    await invoke('app.wait', { sinceVersion: state.version, timeoutMs: 2000 });
    state = await invoke('app.state');
  }
  check(activeStick(state), `app.state shows no active row: ${show(state.dialogs)}`);
  const refreshed = await invoke('detect.refresh');
  check(refreshed.open && refreshed.rows.some((r) => r.layoutId === 'x56-stick'), `detect.refresh answered ${show(refreshed)}`);
  check((await invoke('detect.close')).open === false, 'detect.close left the dialog open');

  let walk = await invoke('identify.open', { layoutId: 'x56-throttle' });
  check(walk.open && walk.step === 1, `identify.open answered ${show(walk)}`);
  await until('identify.poll', {}, (w) => w.note === 'Waiting…', 'the reference sample');
  await invoke('demo.move', { layoutId: 'x56-throttle', control: 'JOY_Z', value: -0.6 });
  walk = await until('identify.poll', {}, (w) => w.canAccept, 'a caught axis');
  // JOY_Z is the throttle's third axis field: X, Y, then Z.
  check(walk.note.startsWith('Caught axis 2.'), `the walk caught ${show(walk.note)}`);
  walk = await invoke('identify.accept');
  while (!walk.done) walk = await invoke('identify.skip');
  check(walk.summary.startsWith(`Done — 1 of ${walk.total} identified.`), `the walk ended with ${show(walk.summary)}`);
  check((await invoke('identify.save')).open === false, 'identify.save left the dialog open');

  check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
}

await e2eMain('monitor', run);

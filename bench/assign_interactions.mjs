#!/usr/bin/env node
// What one interaction of the assign view costs on the largest real seat
// (the F-16C of the real installation copy, about 1,100 commands), in
// browser mode with headless Chromium:
//   - bytes shipped: the JSON text of the intent's answer;
//   - program-side time: the bridge call's round trip as the page sees it,
//     less nothing (so an upper bound: it includes the local HTTP hop),
//     once with the pointer's click and once called from the page alone;
//   - page time: from the moment the answer's text is in the page to the
//     last change of the DOM that it causes.
// Interactions: bind (a click on a command with a control selected),
// unbind (the legend's "×") and one keystroke in the picker's search.
//
//   node bench/assign_interactions.mjs BUILD_DIR [ROUNDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { REALDATA, servePage, stopServer } from '../tests/e2e/lib.mjs';

const buildDir = process.argv[2];
const rounds = Number(process.argv[3] ?? 40);
if (!buildDir) {
  console.error('usage: node bench/assign_interactions.mjs BUILD_DIR [ROUNDS]');
  process.exit(2);
}
const install = path.join(REALDATA, 'Variosss__DCS-Datamine');
if (!fs.existsSync(install)) {
  console.log(`skipped: ${install} is absent`);
  process.exit(0);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'stickwise-bench-'));
const cleanup = [];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
}

try {
  const script = path.join(scratch, 'dialogs.json');
  fs.writeFileSync(script, JSON.stringify([install]));
  const { page, server } = await servePage(
    path.resolve(buildDir, 'stickwise'),
    scratch,
    cleanup,
    ['--data-dir', path.join(scratch, 'data'), '--script-dialogs', script],
  );
  // Stamps every bridge answer and every DOM change with the page's clock.
  await page.evaluate(() => {
    const w = window;
    w.__bench = { answers: [], mutations: [] };
    const text = Response.prototype.text;
    Response.prototype.text = async function () {
      const body = await text.call(this);
      if (this.url.includes('/invoke/assign.')) {
        w.__bench.answers.push({ url: this.url, at: performance.now(), bytes: body.length });
      }
      return body;
    };
    new MutationObserver(() => w.__bench.mutations.push(performance.now())).observe(document.body, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
  });
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  await page.locator('.top-bar').waitFor({ timeout: 60_000 });
  await page.evaluate(() => globalThis.stickwise.invoke('window.select_aircraft', { moduleId: 'F-16C' }));
  await page.locator('.hotspot .dot[data-control="JOY_BTN2"]').waitFor({ timeout: 60_000 });
  const seat = await page.evaluate(() => globalThis.stickwise.invoke('app.state'));
  console.log(`seat: ${seat.seat.heading}, ${seat.seat.commands.length} commands`);

  // One measured interaction: `act` performs it; the answer and the DOM
  // changes after it are read back.
  const measure = async (act) => {
    await page.evaluate(() => {
      window.__bench.answers = [];
      window.__bench.mutations = [];
    });
    const started = await page.evaluate(() => performance.now());
    await act();
    // The answer, then the DOM changes it causes.
    await page.waitForFunction(() => window.__bench.answers.length > 0, null, { timeout: 10_000 });
    await sleep(120);
    const { answers, mutations } = await page.evaluate(() => window.__bench);
    const answer = answers[answers.length - 1];
    const after = mutations.filter((t) => t >= answer.at);
    return {
      bytes: answer.bytes,
      roundTrip: answer.at - started,
      dom: after.length ? Math.max(...after) - answer.at : 0,
    };
  };

  const results = { bind: [], unbind: [], keystroke: [] };
  await page.locator('.hotspot .dot[data-control="JOY_BTN2"]').click();
  for (let i = 0; i < rounds; i++) {
    const row = page.locator('.command-row').nth(i % 20);
    results.bind.push(await measure(() => row.click()));
    const unbind = page.locator('.legend-row[data-control="JOY_BTN2"] .unbind').first();
    results.unbind.push(await measure(() => unbind.click()));
    const search = page.locator('.command-picker input[type=search]');
    await search.fill('');
    await sleep(100);
    results.keystroke.push(await measure(() => search.press('a')));
  }
  // The bridge call alone, from the page without the pointer's travel or
  // Playwright's checks: an upper bound of the program's time per intent
  // (it includes the local HTTP hop).
  const direct = await page.evaluate(async (count) => {
    const times = { baseline: [], select: [], search: [] };
    for (let i = 0; i < count; i++) {
      // A call that does nothing: the hop's own share.
      let started = performance.now();
      await globalThis.stickwise.invoke('settings.take_warning');
      times.baseline.push(performance.now() - started);
      started = performance.now();
      await globalThis.stickwise.invoke('assign.select_control', { control: i % 2 ? 'JOY_BTN2' : 'JOY_BTN3' });
      times.select.push(performance.now() - started);
      started = performance.now();
      await globalThis.stickwise.invoke('assign.set_search', { text: i % 2 ? 'a' : 'ab' });
      times.search.push(performance.now() - started);
    }
    return times;
  }, rounds);
  for (const [name, list] of Object.entries(direct)) {
    const trip = summary(list);
    console.log(
      `${`${name} call`.padEnd(13)} round trip ms median ${trip.median.toFixed(1)} p95 ${trip.p95.toFixed(1)}`,
    );
  }
  for (const [name, list] of Object.entries(results)) {
    const bytes = summary(list.map((r) => r.bytes));
    const trip = summary(list.map((r) => r.roundTrip));
    const dom = summary(list.map((r) => r.dom));
    console.log(
      `${name.padEnd(9)} bytes median ${bytes.median} max ${bytes.max} | ` +
        `round trip ms median ${trip.median.toFixed(1)} p95 ${trip.p95.toFixed(1)} | ` +
        `answer to DOM ms median ${dom.median.toFixed(1)} p95 ${dom.p95.toFixed(1)}`,
    );
  }
  await stopServer(server);
} finally {
  for (const step of cleanup.reverse()) await Promise.resolve().then(step).catch(() => {});
  fs.rmSync(scratch, { recursive: true, force: true });
}

#!/usr/bin/env node
// End-to-end checks of the Manual tab in browser mode on the demo
// installation: its headings and bold lead-ins in order, each box of the
// right kind, the one mail link (its address, and that it goes through the
// program's URL opener when used from the keyboard), the text unchanged by
// the state of the program, axe-core, a full-page screenshot; and, where
// ../shared/realdata holds the installation copy, the coverage figures the
// text gives against the ones `stickwise commands` computes.
//
//   node tests/e2e/manual.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, invokeOk, REALDATA, screenshotPath, servePage, show, STEP_MS } from './lib.mjs';

const INSTALL = path.join(REALDATA, 'Variosss__DCS-Datamine');

// Each section's heading and the bold lead-ins that open one of its blocks,
// with the kind of block: a step or bullet, a paragraph, an ask or a
// warning box.
const SECTIONS = [
  [
    'Getting started',
    [
      ['step', 'Point it at your DCS installation — once.'],
      ['step', 'Add your mods, if you have any.'],
      ['step', 'Pick your aircraft'],
      ['step', 'Optionally load bindings you already have.'],
    ],
  ],
  ['Choosing your device', [['ask', 'Is your controller missing?']]],
  [
    'Assigning commands',
    [
      ['step', 'Drag a command'],
      ['step', 'Or click a control first'],
      ['step', 'Unbind'],
      ['step', 'Binding a command that is already on another control'],
      ['ask', 'Press “Identify axes…” once per device'],
    ],
  ],
  ['Axis tuning — curves, deadzone, saturation', [['paragraph', 'A dot rides the curve as you move the axis']]],
  ['Starting from something', [['paragraph', 'Start from → Eagle Dynamics layout']]],
  ['Copying a layout between aircraft', [['paragraph', 'Copy from another aircraft…']]],
  [
    'Saving your profile',
    [
      ['step', 'Restart DCS.'],
      ['warning', 'Do not save into the DCS installation folder'],
      ['warning', 'A profile replaces everything on that device.'],
    ],
  ],
  ['Why some commands are greyed out', [['ask', 'Loading a profile you already have can still add more.']]],
  ['Printing', [['paragraph', 'Print / PDF']]],
  ['Your data', []],
  ['Version', []],
];

// The seats whose coverage the manual gives, as it names them, with the
// module and seat to ask the command line for.
const COVERAGE = [
  { label: 'F/A-18C', module: 'FA-18C' },
  { label: 'F-16C', module: 'F-16C' },
  { label: 'A-10C II', module: 'A-10C_2' },
  { label: 'F-14 Pilot', module: 'F14', seat: 'F-14B-Pilot' },
  { label: 'TF-51D', module: 'TF-51D' },
  { label: 'UH-1H', module: 'Uh-1H' },
];

const state = (page) => invokeOk(page, 'app.state');
const grouped = (count) => count.toLocaleString('en-US');

// The manual's outline as shown: per section its heading and every bold
// span that opens its block, with the block's kind.
function outlineOf(page) {
  return page.evaluate(() => {
    const opensBlock = (strong) => {
      for (let node = strong.previousSibling; node; node = node.previousSibling) {
        if (node.nodeType !== Node.TEXT_NODE || node.textContent.trim() !== '') return false;
      }
      return true;
    };
    const kindOf = (block) =>
      block.closest('.manual-box.ask')
        ? 'ask'
        : block.closest('.manual-box.warning')
          ? 'warning'
          : block.tagName === 'LI'
            ? 'step'
            : 'paragraph';
    return [...document.querySelectorAll('.manual .manual-section')].map((section) => [
      section.querySelector('h3').textContent,
      [...section.querySelectorAll('li > strong, p > strong')]
        .filter(opensBlock)
        .map((strong) => [kindOf(strong.parentElement), strong.textContent]),
    ]);
  });
}

async function openManual(page) {
  const tab = page.getByRole('tab', { name: 'Manual' });
  await tab.focus();
  await page.keyboard.press('Enter');
  await page.locator('.manual').waitFor({ timeout: STEP_MS });
}

async function structure(page) {
  const title = await page.locator('.manual h2').innerText();
  check(title === 'How Stickwise works', `the manual's title is ${show(title)}`);
  const outline = await outlineOf(page);
  for (let i = 0; i < Math.max(outline.length, SECTIONS.length); i++) {
    check(show(outline[i]) === show(SECTIONS[i]), `section ${i + 1} reads ${show(outline[i])}, not ${show(SECTIONS[i])}`);
  }
  // The boxes' left edges: accent for asking, warning colour for warning.
  const edges = await page.evaluate(() => {
    const edge = (selector) => getComputedStyle(document.querySelector(selector)).borderLeftColor;
    const root = getComputedStyle(document.documentElement);
    const colour = (name) => {
      const probe = document.createElement('span');
      probe.style.color = root.getPropertyValue(name);
      document.body.append(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;
    };
    return {
      ask: edge('.manual-box.ask'),
      warning: edge('.manual-box.warning'),
      accent: colour('--accent'),
      warn: colour('--warn'),
    };
  });
  check(edges.ask === edges.accent && edges.warning === edges.warn, `the boxes' edges are ${show(edges)}`);
}

// The one link: its address exactly, reached with Tab from the tab bar, and
// Enter hands it to the program's URL opener (answered here, so that no mail
// program starts).
async function mailLink(page, supportAddress) {
  check(/^[^@\s]+@[^@\s]+\.[a-z]+$/.test(supportAddress ?? ''), `the window gives the support address ${show(supportAddress)}`);
  const links = page.locator('.manual a');
  check((await links.count()) === 1, `the manual has ${await links.count()} links`);
  check((await links.innerText()) === 'Send it in', `the link reads ${show(await links.innerText())}`);
  const expected = `mailto:${supportAddress}?subject=Stickwise%20-%20command%20pair`;
  const href = await links.getAttribute('href');
  check(href === expected, `the link's address is ${show(href)}, not ${show(expected)}`);
  const shown = await page.locator('.manual-box.ask code', { hasText: supportAddress }).count();
  check(shown === 1, `the device ask box shows the support address ${shown} times`);

  const opened = [];
  await page.route('**/invoke/shell.open_url', async (route) => {
    opened.push(JSON.parse(route.request().postData() ?? '{}').url);
    await route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
  });
  await page.getByRole('tab', { name: 'Manual' }).focus();
  let reached = false;
  for (let presses = 0; presses < 40 && !reached; presses++) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => document.activeElement?.matches('.manual a') ?? false);
  }
  check(reached, 'Tab from the tab bar never reaches the mail link');
  await page.keyboard.press('Enter');
  const deadline = Date.now() + STEP_MS;
  while (opened.length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  check(show(opened) === show([expected]), `Enter on the link opened ${show(opened)}`);
  check(page.url().startsWith('http'), `the page navigated to ${page.url()}`);
  await page.unroute('**/invoke/shell.open_url');
}

// The figures the text gives against the command line's on the same copy.
async function coverage(page, binary) {
  if (!fs.existsSync(INSTALL)) {
    console.log(`manual: ${INSTALL} is absent (see STICKWISE_REALDATA); the coverage figures were not checked`);
    return;
  }
  const items = await page.locator('.manual ul.manual-coverage li').allInnerTexts();
  check(
    show(items.map((item) => item.split(':')[0])) === show(COVERAGE.map((row) => row.label)),
    `the manual gives coverage for ${show(items)}`,
  );
  const text = await page.locator('.manual').innerText();
  check(text.includes('DCS World 2.8.3'), 'the manual does not name the version the figures were measured on');
  for (const row of COVERAGE) {
    const args = ['commands', INSTALL, '--module', row.module, ...(row.seat ? ['--seat', row.seat] : [])];
    const { counts } = JSON.parse(execFileSync(binary, args, { encoding: 'utf8', maxBuffer: 64 << 20 }));
    const expected = `${row.label}: ${grouped(counts.keyed)} of ${grouped(counts.total)}`;
    check(items.includes(expected), `the program now gives ${expected}; the manual says ${show(items)}`);
    if (row.label === 'F-16C') {
      const line = `${grouped(counts.keyed)} of ${grouped(counts.total)} commands bindable`;
      check(text.includes(line), `the example coverage line is not the F-16C's ${show(line)}`);
    }
  }
}

await e2eMain('manual', async (ctx) => {
  const dataDir = path.join(ctx.scratch, 'data');
  const { page, problems } = await servePage(ctx.binary, ctx.scratch, ctx.cleanup, ['--demo', '--data-dir', dataDir]);
  await page.locator('.top-bar').waitFor();
  const { window } = await state(page);

  await openManual(page);
  await structure(page);
  await checkAccessible(page, 'the manual');
  await page.screenshot({ path: screenshotPath('manual.png'), fullPage: true });

  // Another aircraft, the assign tab and back: not a word changes.
  const before = await page.locator('.manual').innerText();
  const other = window.aircraft.find((aircraft) => aircraft.id !== window.selectedAircraft);
  check(other !== undefined, `the demo lists ${show(window.aircraft)}`);
  await page.getByRole('tab', { name: 'Assign & export' }).click();
  await invokeOk(page, 'window.select_aircraft', { moduleId: other.id });
  await openManual(page);
  const after = await page.locator('.manual').innerText();
  check(after === before, `the manual's text changed with the aircraft ${other.id}`);

  await mailLink(page, window.supportAddress);
  await coverage(page, ctx.binary);
  check(problems.length === 0, problems.join('\n'));
  console.log('manual: every check passed');
});

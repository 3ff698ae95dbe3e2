#!/usr/bin/env node
// End-to-end check of the printed reference sheet in browser mode on the
// demo installation (`stickwise serve --demo`): three controls bound on the
// throttle, one with a modifier (tests/gui/print-sheet.js, shared with the
// window's smoke test),
// the page printed to PDF with print styles. The PDF has one page per
// picture, holds the sheet's title, count, labels and commands and nothing
// of the window around it; with one picture failing to load, the control it
// showed moves to a "Not on the diagram" page. The pages are left as PNG
// files in out/screenshots/ to look at.
//
//   node tests/e2e/print.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, REPO, screenshotPath, servePage, show } from './lib.mjs';

const BIND = fs.readFileSync(path.join(REPO, 'tests', 'gui', 'print-sheet.js'), 'utf8');

// Texts of the window that must never reach the paper.
const WINDOW_TEXTS = ['Print / PDF', 'Export .diff.lua', 'Clear all', 'Schematic', 'All categories', 'Detect controllers'];

// Prints the page as it stands to `name`.pdf, turns each page into
// `name`-N.png (60 dpi) and answers {pages, text}.
async function printToPdf(page, name) {
  const pdf = screenshotPath(`${name}.pdf`);
  await page.emulateMedia({ media: 'print' });
  await page.pdf({ path: pdf, format: 'A4' });
  await page.emulateMedia({ media: 'screen' });
  for (const old of fs.readdirSync(path.dirname(pdf))) {
    if (old.startsWith(`${name}-`) && old.endsWith('.png')) fs.rmSync(path.join(path.dirname(pdf), old));
  }
  execFileSync('pdftoppm', ['-r', '60', '-png', pdf, screenshotPath(name)]);
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]);
  const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  return { pages, text };
}

function checkTexts(text, expected, where) {
  for (const wanted of expected) check(text.includes(wanted), `${where}: ${show(wanted)} is not on the paper:\n${text}`);
  for (const unwanted of WINDOW_TEXTS) check(!text.includes(unwanted), `${where}: ${show(unwanted)} is on the paper`);
}

async function run({ binary, scratch, cleanup }) {
  const { page, problems } = await servePage(binary, scratch, cleanup, ['--demo', '--data-dir', path.join(scratch, 'data')]);
  await page.locator('.top-bar').waitFor();
  const bound = await page.evaluate(`(async (printPage) => {\n${BIND}\n})(false)`);
  check(bound.length === 3, `bound ${show(bound)}`);

  // On screen the sheet takes no room and the view still passes axe.
  check(!(await page.locator('.print-sheet').isVisible()), 'the printed sheet shows on screen');
  await checkAccessible(page, 'the assign view with its printed sheet');
  check((await page.getByRole('button', { name: 'Print / PDF' }).isEnabled()), 'Print / PDF is disabled with three bindings');

  const state = await page.evaluate(() => globalThis.stickwise.invoke('app.state'));
  const title = state.sheet.title;
  const labels = ['(4) Button H', 'Button E', 'Throttle - Y axis'];
  const expected = [title, '3 controls bound', `LAlt + ${bound[0].name}`, 'Logitech-G-X56-throttle-TOP', 'Logitech-G-X56-throttle-side', ...labels, ...bound.map((b) => b.name)];

  const whole = await printToPdf(page, 'print-sheet');
  check(whole.pages === 2, `the sheet of two pictures printed on ${whole.pages} pages`);
  checkTexts(whole.text, expected, 'the sheet');
  check(!whole.text.includes('Not on the diagram'), 'a table page with every bound control on a picture');
  // A free control is in the key too.
  check(whole.text.includes('RTY4'), 'the free control RTY4 is not in the key');
  check(problems.length === 0, `the page reported problems: ${show(problems)}`);

  // The side picture fails: Button E has no number any more and goes to a
  // table page of its own.
  await page.route('**/devices/Logitech-G-X56-throttle-side.png', (route) => route.abort());
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => {
    const sheet = document.querySelector('.print-sheet');
    return sheet?.querySelectorAll('.sheet-view').length === 1 && sheet.querySelector('.sheet-table') !== null;
  });
  await page.waitForFunction(() => [...document.querySelectorAll('.print-sheet img')].every((i) => i.complete));
  const partial = await printToPdf(page, 'print-sheet-table');
  check(partial.pages === 2, `one picture and the table printed on ${partial.pages} pages`);
  checkTexts(partial.text, [title, '3 controls bound', 'Not on the diagram', 'Control', 'Command', ...labels], 'the sheet with a table');
  check(!partial.text.includes('Logitech-G-X56-throttle-side'), 'the picture that failed is on the paper');
}

await e2eMain('print', run);

#!/usr/bin/env node
// End-to-end journey through the command map tab (offered with
// `?authoring=1`) on a temporary copy of the real installation copy from
// ../shared/realdata (skipped when that folder is absent), in browser mode:
// the F-16C on the left and the FA-18C on the right; a pair by click and one
// by drag, the partners on both sides and the count rising; "×" removing
// one; "Export map" writing command-map.json; "Auto-assign…" adding two
// ticked suggestions; a restart keeping the pairs; and `stickwise transfer
// --data-dir` using them.
//
//   node tests/e2e/command_map.e2e.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { check, checkAccessible, e2eMain, invokeOk, REALDATA, screenshotPath, servePage, show, STEP_MS, until } from './lib.mjs';

const INSTALL = path.join(REALDATA, 'Variosss__DCS-Datamine');
const state = (page) => invokeOk(page, 'app.state');

const groups = async (page) => Number((await state(page)).map.stats.groups.replace(/,/g, ''));
const row = (page, column, name) =>
  page.locator('.map-column').nth(column).locator(`.map-row[data-name="${name.replace(/"/g, '\\"')}"]`);

async function openMap(ctx, dataDir, install, name) {
  const script = path.join(ctx.scratch, `${name}-dialogs.json`);
  fs.writeFileSync(script, JSON.stringify([install]));
  const served = await servePage(
    ctx.binary,
    ctx.scratch,
    ctx.cleanup,
    ['--data-dir', dataDir, '--script-dialogs', script],
    `chromium-${name}`,
  );
  const { page } = served;
  await page.setViewportSize({ width: 1440, height: 1000 });
  await page.goto(`${served.url}${served.url.includes('?') ? '&' : '?'}authoring=1`);
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  await page.locator('.top-bar').waitFor();
  await page.getByRole('tab', { name: 'Command map' }).click();
  await page.locator('.command-map').waitFor();
  // The columns start on the first two aircraft; put the F-16C left and
  // the FA-18C right.
  await page.locator('.map-column').nth(0).getByLabel('Aircraft').selectOption('F-16C');
  await page.locator('.map-column').nth(1).getByLabel('Aircraft').selectOption('FA-18C');
  await until(page, 'both columns loaded', () => {
    const columns = document.querySelectorAll('.map-column');
    return columns.length === 2 && [...columns].every((c) => c.querySelector('.map-rows'));
  });
  return served;
}

// Two commands, one per aircraft, in no group yet and not spelled alike.
async function unpaired(page, avoid = []) {
  const s = await state(page);
  const [left, right] = s.map.columns;
  const free = (column) =>
    column.rows.filter((r) => r.group === null && !r.twin && !avoid.includes(r.name)).map((r) => r.name);
  return [free(left), free(right)];
}

async function run(ctx) {
  if (!fs.existsSync(INSTALL)) {
    console.log('command_map: ../shared/realdata (installation copy) is absent; skipped');
    return;
  }
  const install = path.join(ctx.scratch, 'DCS World');
  fs.cpSync(INSTALL, install, { recursive: true });
  const home = path.join(ctx.scratch, 'home');
  fs.mkdirSync(home, { recursive: true });
  process.env.HOME = home;
  process.env.XDG_CONFIG_HOME = path.join(ctx.scratch, 'config');
  const dataDir = path.join(ctx.scratch, 'data');

  const first = await openMap(ctx, dataDir, install, 'first');
  const { page, problems } = first;
  await checkAccessible(page, 'the command map');
  const before = await groups(page);

  // A pair by click: MASTER ARM style names.
  const [leftFree, rightFree] = await unpaired(page);
  const masterLeft = leftFree.find((n) => /MASTER ARM/i.test(n)) ?? leftFree[0];
  const masterRight = rightFree.find((n) => /Master Arm/i.test(n)) ?? rightFree[0];
  await row(page, 0, masterLeft).click();
  await page.getByText(`Picked ${masterLeft}`, { exact: false }).waitFor();
  await row(page, 1, masterRight).click();
  await until(page, 'the click pair counted', (n) => {
    const text = document.querySelector('.map-stats strong')?.textContent ?? '';
    return Number(text.replace(/,/g, '')) === n;
  }, before + 1);
  const paired = await state(page);
  const leftRow = paired.map.columns[0].rows.find((r) => r.name === masterLeft);
  const rightRow = paired.map.columns[1].rows.find((r) => r.name === masterRight);
  check(leftRow.partners.some((p) => p.name === masterRight), `${masterLeft} shows no partner ${masterRight}`);
  check(rightRow.partners.some((p) => p.name === masterLeft), `${masterRight} shows no partner ${masterLeft}`);

  // A pair by drag.
  const [leftFree2, rightFree2] = await unpaired(page, [masterLeft, masterRight]);
  const dragLeft = leftFree2[0];
  const dragRight = rightFree2[0];
  await row(page, 0, dragLeft).dragTo(row(page, 1, dragRight));
  await until(page, 'the drag pair counted', (n) => {
    const text = document.querySelector('.map-stats strong')?.textContent ?? '';
    return Number(text.replace(/,/g, '')) === n;
  }, before + 2);
  await page.locator('.command-map').screenshot({ path: screenshotPath('command-map.png') });

  // "×" removes the dragged pair's left member.
  await page
    .locator('.map-column')
    .nth(0)
    .getByRole('button', { name: `Remove ${dragLeft} from its mapping`, exact: true })
    .click();
  await until(page, 'the removal counted', (n) => {
    const text = document.querySelector('.map-stats strong')?.textContent ?? '';
    return Number(text.replace(/,/g, '')) === n;
  }, before + 1);

  // "Export map": command-map.json in the downloads folder.
  await page.getByRole('button', { name: 'Export map' }).click();
  const exported = path.join(home, 'Downloads', 'command-map.json');
  const deadline = Date.now() + STEP_MS;
  while (!fs.existsSync(exported) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  const map = JSON.parse(fs.readFileSync(exported, 'utf8'));
  check(
    map.groups.some((g) => g.members.some((m) => m.moduleId === 'F-16C' && m.name === masterLeft) &&
      g.members.some((m) => m.moduleId === 'FA-18C' && m.name === masterRight)),
    'the exported map lacks the new pair',
  );

  // "Auto-assign…": nothing ticked; tick two suggestions whose four names
  // are in no group yet; the count rises by exactly two.
  await page.getByRole('button', { name: 'Auto-assign…' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  await checkAccessible(page, 'the auto-assign dialog');
  check((await dialog.locator('input[type=checkbox]:checked').count()) === 0, 'auto-assign starts with ticks');
  const s = await state(page);
  // Every name in a group, from the map just exported (nothing changed
  // since); the columns list only their first 400 rows.
  const inGroup = new Set(map.groups.flatMap((g) => g.members.map((m) => m.name)));
  const picks = [];
  const usedRight = new Set();
  for (const section of s.map.autoAssign.sections) {
    for (const item of section.items) {
      const option = item.options.find((o) => !inGroup.has(o.right) && !usedRight.has(o.right));
      if (!option || inGroup.has(item.left) || picks.some(([l]) => l === item.left)) continue;
      picks.push([item.left, option.right, section.id]);
      usedRight.add(option.right);
      if (picks.length === 2) break;
    }
    if (picks.length === 2) break;
  }
  if (picks.length < 2) {
    console.log(`command_map: suggestions ${show(s.map.autoAssign.sections.map((x) => x.items.length))}`);
  }
  check(picks.length === 2, `fewer than two free suggestions: ${show(picks)}`);
  const mid = await groups(page);
  if (picks.some(([, , section]) => section === 'concept')) {
    await dialog.getByRole('button', { name: /Worth a look/ }).click();
  }
  for (const [left, right] of picks) {
    await dialog
      .locator('li', { has: page.locator('.auto-left', { hasText: left }) })
      .locator('label', { hasText: right })
      .locator('input')
      .check();
  }
  await dialog.getByRole('button', { name: 'Add 2 mappings' }).click();
  await dialog.waitFor({ state: 'detached' });
  check((await groups(page)) === mid + 2, `auto-assign added ${(await groups(page)) - mid} mappings`);
  check(problems.length === 0, problems.join('\n'));

  // A restart with the same data folder keeps the pairs.
  const after = await groups(page);
  await first.context.close();
  const second = await openMap(ctx, dataDir, install, 'second');
  check((await groups(second.page)) === after, `after a restart ${await groups(second.page)} mappings, not ${after}`);
  await second.context.close();

  // The command line proposes with the same pairs: a profile binding the
  // left command comes out linked to the right one.
  const profile = path.join(ctx.scratch, 'mine.diff.lua');
  fs.writeFileSync(
    profile,
    `local diff = {\n\t["keyDiffs"] = {\n\t\t["d1"] = {\n\t\t\t["added"] = {\n\t\t\t\t[1] = {\n\t\t\t\t\t["key"] = "JOY_BTN1",\n\t\t\t\t},\n\t\t\t},\n\t\t\t["name"] = ${JSON.stringify(masterLeft)},\n\t\t},\n\t},\n}\nreturn diff`,
  );
  const proposals = JSON.parse(
    execFileSync(ctx.binary, ['transfer', '--profile', profile, install, '--module', 'FA-18C', '--data-dir', dataDir], {
      encoding: 'utf8',
    }),
  );
  check(
    proposals[0]?.match?.command?.name === masterRight && proposals[0].match.confidence === 'linked',
    `transfer --data-dir proposes ${show(proposals[0]?.match)}`,
  );
}

await e2eMain('command_map', async (ctx) => {
  await run(ctx);
  console.log('command_map: every check passed');
}, 240_000);

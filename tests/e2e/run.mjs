#!/usr/bin/env node
// End-to-end check of browser mode: starts `stickwise serve`, drives the page
// with headless Chromium and talks to the program through the page's own
// bridge.
//
//   node tests/e2e/run.mjs BUILD_DIR
//
// Needs Debian's chromium (/usr/bin/chromium) and ui/node_modules
// (playwright-core). Writes out/screenshots/*.png at the top of the repo.
// Exits non-zero with one message on the first failure.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(REPO, 'ui', 'package.json'));
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.STICKWISE_CHROMIUM ?? '/usr/bin/chromium';
const WHOLE_RUN_MS = 120_000;
const START_MS = 20_000;
const STEP_MS = 15_000;

let checks = 0;
function check(condition, message) {
  if (!condition) throw new Error(message);
  checks += 1;
}
const show = (value) => JSON.stringify(value);

// ---- The fixture: a small installation ------------------------------------

// Files the scan must list, relative to the parent of the root folder, and
// their contents. Each is also an input file the program keeps.
const LISTED = {
  'DCS World/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua':
    'local res = external_profile("Config/Input/Aircrafts/common_joystick_binding.lua")\nreturn res\n',
  'DCS World/Mods/aircraft/F-16C/Input/F-16C/joystick/Throttle - HOTAS Warthog.diff.lua':
    'local diff = {}\nreturn diff\n',
  'DCS World/Mods/aircraft/F-16C/Input/F-16C/keyboard/default.lua': 'return {}\n',
  'DCS World/Mods/aircraft/F-16C/Cockpit/Scripts/devices.lua': 'devices = {}\n',
  'DCS World/Config/Input/Aircrafts/common_joystick_binding.lua': 'return {}\n',
};
// Files the scan must pass over: inside skipped folders (in any letter case)
// or not Lua at all.
const NOT_LISTED = {
  'DCS World/Mods/aircraft/F-16C/Liveries/F-16C/default/description.lua': 'livery = {}\n',
  'DCS World/Mods/aircraft/F-16C/TEXTURES/skin.lua': 'return {}\n',
  'DCS World/bin/readme.txt': 'not a lua file\n',
};

function writeTree(base, files) {
  for (const [relative, text] of Object.entries(files)) {
    const file = path.join(base, ...relative.split('/'));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
}

// ---- The program ------------------------------------------------------------

// Starts `stickwise serve` and answers the process and the URL it printed.
async function startServer(binary, dataDir) {
  const server = spawn(binary, ['serve', '--no-browser', '--data-dir', dataDir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // Never leave the program running behind us, however this run ends.
  process.once('exit', () => server.kill('SIGKILL'));
  let stderr = '';
  server.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const lines = readline.createInterface({ input: server.stdout });
  const firstLine = new Promise((resolve, reject) => {
    lines.once('line', resolve);
    server.once('error', reject);
    server.once('exit', (code, signal) =>
      reject(new Error(`stickwise serve ended before printing its address (exit ${code ?? signal}): ${stderr.trim()}`)),
    );
    setTimeout(() => reject(new Error(`stickwise serve printed no address within ${START_MS} ms: ${stderr.trim()}`)), START_MS).unref();
  });
  try {
    const url = (await firstLine).trim();
    return { server, url };
  } catch (error) {
    await stopServer(server);
    throw error;
  }
}

async function stopServer(server) {
  if (!server || server.exitCode !== null || server.signalCode !== null) return;
  const ended = once(server, 'exit');
  server.kill('SIGTERM');
  const timer = setTimeout(() => server.kill('SIGKILL'), 3000);
  await ended;
  clearTimeout(timer);
}

// ---- The run ----------------------------------------------------------------

async function run(buildDir, scratch, cleanup) {
  const binary = path.resolve(buildDir, 'stickwise');
  check(fs.existsSync(binary), `${binary} does not exist; build the program first`);
  check(fs.existsSync(CHROMIUM), `${CHROMIUM} does not exist; install it with apt-get install -y chromium`);

  const fixtureBase = path.join(scratch, 'fixture');
  const root = path.join(fixtureBase, 'DCS World');
  writeTree(fixtureBase, LISTED);
  writeTree(fixtureBase, NOT_LISTED);

  const { server, url } = await startServer(binary, path.join(scratch, 'data'));
  cleanup.push(() => stopServer(server));
  check(
    /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/.test(url),
    `stickwise serve printed ${show(url)}, not http://127.0.0.1:PORT/?token=TOKEN`,
  );
  const base = new URL(url);

  const context = await chromium.launchPersistentContext(path.join(scratch, 'chromium'), {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 960 },
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  cleanup.push(() => context.close());
  context.setDefaultTimeout(STEP_MS);
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    // Bridge calls that fail on purpose below log their status; anything
    // else (a script error, a refused style or script) is a fault.
    const deliberate = message.location().url.includes('/invoke/');
    if (message.type() === 'error' && !deliberate) problems.push(`console error: ${message.text()}`);
  });

  // The start screen.
  const response = await page.goto(url, { waitUntil: 'load' });
  check(response?.status() === 200, `the page answered ${response?.status()}`);
  check(
    (response.headers()['content-security-policy'] ?? '').includes("script-src 'self'"),
    'the page is served without its content-security policy',
  );
  const title = page.getByRole('heading', { level: 1 });
  await title.waitFor();
  check((await title.innerText()).trim() === 'Stickwise', `the title reads ${show(await title.innerText())}`);
  check((await page.title()) === 'Stickwise', `the document title is ${show(await page.title())}`);
  const tagline = 'Build a HOTAS profile without fighting the controls menu.';
  check(await page.getByText(tagline, { exact: true }).isVisible(), 'the tag line is missing');
  check(
    await page.getByRole('button', { name: 'Choose another folder…' }).isEnabled(),
    'the folder button is missing or disabled',
  );
  fs.mkdirSync(path.join(REPO, 'out', 'screenshots'), { recursive: true });
  await page.screenshot({ path: path.join(REPO, 'out', 'screenshots', 'start-screen.png'), fullPage: true });

  // The files the page links to are served.
  for (const file of [
    '/favicon.svg',
    '/devices/Logitech-G-X56-stick-TOP.png',
    '/devices/Logitech-G-X56-stick-SIDE.png',
    '/devices/Logitech-G-X56-throttle-TOP.png',
    '/devices/Logitech-G-X56-throttle-side.png',
  ]) {
    const answer = await page.request.get(new URL(file, base).href);
    check(answer.status() === 200, `${file} answered ${answer.status()}`);
  }

  // The bridge: a listing, a read, and a failure carrying its message.
  const invoke = (name, args) =>
    page.evaluate(
      ([n, a]) =>
        globalThis.stickwise.invoke(n, a).then(
          (result) => ({ result }),
          (error) => ({ error: error instanceof Error ? error.message : `not an Error: ${String(error)}` }),
        ),
      [name, args],
    );
  const scanned = await invoke('scan_install', { root });
  check(!scanned.error, `scan_install failed: ${scanned.error}`);
  const entries = scanned.result;
  check(Array.isArray(entries), `scan_install answered ${show(entries)}, not a list`);
  const listed = entries.map((entry) => entry.path).sort();
  check(
    show(listed) === show(Object.keys(LISTED).sort()),
    `scan_install listed ${show(listed)}, expected ${show(Object.keys(LISTED).sort())}`,
  );
  const joystick = entries.find((entry) => entry.path.endsWith('joystick/default.lua'));
  check(
    show(Object.keys(joystick)) === show(['path', 'full']) && path.isAbsolute(joystick.full),
    `a scan entry reads ${show(joystick)}, not {path, full} with an absolute full path`,
  );
  const read = await invoke('read_text', { path: joystick.full });
  check(
    read.result === LISTED['DCS World/Mods/aircraft/F-16C/Input/F-16C/joystick/default.lua'],
    `read_text answered ${show(read)}`,
  );
  const missing = path.join(scratch, 'nowhere');
  const refused = await invoke('scan_install', { root: missing });
  check(
    refused.error === `${missing} is not there`,
    `scan_install of a missing folder answered ${show(refused)}`,
  );

  // A call without the run's token is refused.
  const status = await page.evaluate(
    async () => (await fetch('/invoke/dcs_installs', { method: 'POST', body: '{}' })).status,
  );
  check(status === 403, `a call without the token answered ${status}, not 403`);

  // A folder scan from the page, answering its own path dialog.
  await page.getByRole('button', { name: 'Choose another folder…' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  await dialog.getByRole('textbox').fill(root);
  await dialog.getByRole('textbox').press('Enter');
  await dialog.waitFor({ state: 'detached' });
  const result = page.locator('.result');
  await result.waitFor();
  const resultText = (await result.innerText()).replace(/\s+/g, ' ').trim();
  const counts = /^([\d,]+) files checked · ([\d,]+) kept/.exec(resultText);
  check(counts !== null, `the folder scan shows ${show(resultText)}`);
  const [seen, kept] = [counts[1], counts[2]].map((n) => Number(n.replaceAll(',', '')));
  const expectedKept = Object.keys(LISTED).length;
  check(
    kept === expectedKept && seen >= kept,
    `the folder scan checked ${seen} files and kept ${kept}; expected ${expectedKept} kept`,
  );
  check(resultText.includes(root), `the folder scan result ${show(resultText)} does not name ${root}`);
  check(
    await page.getByRole('button', { name: 'Choose another folder…' }).isEnabled(),
    'the folder button stays disabled after the scan',
  );
  await page.screenshot({
    path: path.join(REPO, 'out', 'screenshots', 'start-screen-scanned.png'),
    fullPage: true,
  });

  check(problems.length === 0, `the page reported problems:\n  ${problems.join('\n  ')}`);
}

for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => process.exit(130));

async function main() {
  const buildDir = process.argv[2];
  if (!buildDir) {
    console.error('usage: node tests/e2e/run.mjs BUILD_DIR');
    process.exit(2);
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'stickwise-e2e-'));
  const cleanup = [];
  const watchdog = setTimeout(() => {
    console.error(`e2e: FAILED: the run took longer than ${WHOLE_RUN_MS / 1000} s`);
    for (const step of cleanup) void Promise.resolve().then(step).catch(() => {});
    setTimeout(() => process.exit(1), 4000).unref();
  }, WHOLE_RUN_MS);
  let failure = null;
  try {
    await run(buildDir, scratch, cleanup);
  } catch (error) {
    failure = error;
  } finally {
    for (const step of cleanup.reverse()) {
      await Promise.resolve()
        .then(step)
        .catch(() => {});
    }
    clearTimeout(watchdog);
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (failure) {
    console.error(`e2e: FAILED after ${checks} checks: ${failure.message ?? failure}`);
    process.exit(1);
  }
  console.log(`e2e: ${checks} checks passed`);
}

await main();

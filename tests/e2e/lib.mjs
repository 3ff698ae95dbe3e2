// Shared harness of the end-to-end checks: starts `stickwise serve`, opens
// headless Chromium on it, and runs one check file with a watchdog and
// clean-up. Each `*.e2e.mjs` file (and run.mjs) is one run:
//
//   import { e2eMain } from './lib.mjs';
//   await e2eMain('save', async ({ buildDir, scratch, cleanup }) => { ... });
//
// Needs Debian's chromium (/usr/bin/chromium) and ui/node_modules
// (playwright-core). Screenshots go to out/screenshots/ at the top of the repo.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(REPO, 'ui', 'package.json'));
const { chromium } = require('playwright-core');

export const CHROMIUM = process.env.STICKWISE_CHROMIUM ?? '/usr/bin/chromium';
// Real simulator files: STICKWISE_REALDATA, else ../shared/realdata beside
// the repository.
export const REALDATA = process.env.STICKWISE_REALDATA ?? path.join(REPO, '..', 'shared', 'realdata');
const START_MS = 20_000;
// How long one step may wait. The sanitizer build (a build folder named
// …asan…) runs several times slower, and CI runs it on a busy machine.
const SLOW_BUILD = /asan/.test(path.basename(path.resolve(process.argv[2] ?? '')));
export const STEP_MS = SLOW_BUILD ? 45_000 : 15_000;

let checks = 0;
// Counts a passed check or throws with `message`.
export function check(condition, message) {
  if (!condition) throw new Error(message);
  checks += 1;
}
export const show = (value) => JSON.stringify(value);

// Writes {relative path: text} under `base`.
export function writeTree(base, files) {
  for (const [relative, text] of Object.entries(files)) {
    const file = path.join(base, ...relative.split('/'));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
}

// Runs axe-core on the page as it stands and fails on any serious or
// critical finding, naming `where` and the first elements of each.
let axeSource = null;
export async function checkAccessible(page, where) {
  axeSource ??= fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const findings = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      elements: v.nodes.slice(0, 3).map((node) => node.target.join(' ')),
    }));
  });
  const serious = findings.filter((f) => f.impact === 'serious' || f.impact === 'critical');
  check(serious.length === 0, `${where}: accessibility findings ${show(serious)}`);
}

export function screenshotPath(name) {
  const dir = path.join(REPO, 'out', 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

// Starts `stickwise serve --no-browser [args]` and answers the process and
// the URL it printed. `env` adds to the environment the program sees.
export async function startServer(binary, args, env = {}) {
  // Every answer is held against its command's declared shape, so an answer
  // that drifts from the page's generated types fails the run.
  const server = spawn(binary, ['serve', '--no-browser', ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env, STICKWISE_CHECK_ANSWERS: '1' },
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
    return { server, url, stderr: () => stderr };
  } catch (error) {
    await stopServer(server);
    throw error;
  }
}

export async function stopServer(server) {
  if (!server || server.exitCode !== null || server.signalCode !== null) return;
  const ended = once(server, 'exit');
  server.kill('SIGTERM');
  const timer = setTimeout(() => server.kill('SIGKILL'), 3000);
  await ended;
  clearTimeout(timer);
}

// Opens headless Chromium with a profile folder under `scratch`; answers the
// page and the list of problems the page reported (script errors, console
// errors other than deliberate failing bridge calls).
export async function openBrowser(scratch, cleanup, name = 'chromium') {
  check(fs.existsSync(CHROMIUM), `${CHROMIUM} does not exist; install it with apt-get install -y chromium`);
  const context = await chromium.launchPersistentContext(path.join(scratch, name), {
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
    // Bridge calls that fail on purpose log their status; anything else (a
    // script error, a refused style or script) is a fault.
    const deliberate = message.location().url.includes('/invoke/');
    if (message.type() === 'error' && !deliberate) problems.push(`console error: ${message.text()}`);
  });
  return { context, page, problems };
}

// page.waitForFunction with the step named in the failure.
export async function until(page, step, fn, arg) {
  try {
    await page.waitForFunction(fn, arg, { timeout: STEP_MS });
  } catch (error) {
    throw new Error(`${step}: ${error.message.split('\n')[0]}`);
  }
}

// Calls a bridge command from inside the page: {result} or {error}.
export function invokeIn(page, name, args = {}) {
  return page.evaluate(
    ([n, a]) =>
      globalThis.stickwise.invoke(n, a).then(
        (result) => ({ result }),
        (error) => ({ error: error instanceof Error ? error.message : `not an Error: ${String(error)}` }),
      ),
    [name, args],
  );
}

// Starts `stickwise serve --no-browser [args]`, opens its page in headless
// Chromium (profile folder `name`) and answers {server, url, stderr (a
// function answering what the program wrote there so far), response, page,
// problems, context}; both are ended by the clean-up. `env` adds to the
// program's environment.
export async function servePage(binary, scratch, cleanup, args, name = 'chromium', env = {}) {
  const { server, url, stderr } = await startServer(binary, args, env);
  cleanup.push(() => stopServer(server));
  const { page, problems, context } = await openBrowser(scratch, cleanup, name);
  const response = await page.goto(url, { waitUntil: 'load' });
  return { server, url, stderr, response, page, problems, context };
}

// Calls a bridge command from inside the page and answers its result; a
// failing call fails the run with the call and its message.
export async function invokeOk(page, name, args = {}) {
  const answer = await invokeIn(page, name, args);
  check(!('error' in answer), `${name} ${show(args)} failed: ${answer.error}`);
  return answer.result;
}

// Runs `run({buildDir, binary, scratch, cleanup})` with a watchdog, then the
// clean-up steps in reverse; prints one summary line and sets the exit code.
export async function e2eMain(name, run, wholeRunMs = 120_000) {
  for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => process.exit(130));
  const buildDir = process.argv[2];
  if (!buildDir) {
    console.error(`usage: node ${process.argv[1]} BUILD_DIR`);
    process.exit(2);
  }
  const binary = path.resolve(buildDir, 'stickwise');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `stickwise-${name}-`));
  const cleanup = [];
  if (SLOW_BUILD) wholeRunMs *= 2;
  const watchdog = setTimeout(() => {
    console.error(`${name}: FAILED: the run took longer than ${wholeRunMs / 1000} s`);
    for (const step of cleanup) void Promise.resolve().then(step).catch(() => {});
    setTimeout(() => process.exit(1), 4000).unref();
  }, wholeRunMs);
  let failure = null;
  try {
    check(fs.existsSync(binary), `${binary} does not exist; build the program first`);
    await run({ buildDir, binary, scratch, cleanup });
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
    console.error(`${name}: FAILED after ${checks} checks: ${failure.message ?? failure}`);
    // Where in the test file it stopped: the first stack line of a test.
    const where = String(failure.stack ?? '')
      .split('\n')
      .find((line) => /tests\/e2e\/(?!lib\.mjs)/.test(line));
    if (where) console.error(`${name}: at ${where.trim()}`);
    process.exit(1);
  }
  console.log(`${name}: ${checks} checks passed`);
}

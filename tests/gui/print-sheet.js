// The body of an async function run inside the page on the demo
// installation, shared by the browser's print check (tests/e2e/print.e2e.mjs)
// and the window's smoke test (tests/gui/smoke.sh): opens the F-16C on the
// throttle with three controls bound through the page's bridge (two on the
// top picture, one on the side; the first held with the modifier LAlt,
// which comes from a profile loaded as "Load bindings…" loads it, since a
// drop binds without modifiers), waits until the printed sheet shows them
// with its pictures loaded, and answers what it bound. With `printPage` set it then
// prints the page, as the "Print / PDF" button does.
const invoke = globalThis.stickwise.invoke;
const sleep = (ms) => new Promise((resume) => setTimeout(resume, ms));
async function until(test, what) {
  for (let i = 0; i < 200; i += 1) {
    const value = await test();
    if (value) return value;
    await sleep(50);
  }
  throw new Error(`print-sheet.js: gave up waiting for ${what}`);
}

await until(async () => (await invoke('app.state')).window.aircraft.some((a) => a.id === 'F-16C'), 'the demo aircraft');
await invoke('window.select_aircraft', { moduleId: 'F-16C' });
const state = await until(async () => {
  const s = await invoke('app.state');
  return s.assign.open && s.seat ? s : null;
}, 'the assign view');
const commands = state.seat.commands;
const keyed = (axis) => commands.flatMap((c, i) => (c.key && c.isAxis === axis ? [i] : []));
const [first, second] = keyed(false);
const [axis] = keyed(true);
const plan = [
  [first, 'JOY_BTN5'], // (4) Button H, top, with LAlt
  [second, 'JOY_BTN1'], // Button E, side
  [axis, 'JOY_Y'], // Throttle - Y axis, top
];
const held = commands[first];
await invoke('assign.select_device', { deviceId: 'x56-throttle' });
// The throttle's profile as the simulator names and writes it.
const profile = [
  'local diff = {',
  '\t["keyDiffs"] = {',
  `\t\t[${JSON.stringify(held.key)}] = {`,
  '\t\t\t["added"] = {',
  '\t\t\t\t[1] = {',
  '\t\t\t\t\t["key"] = "JOY_BTN5",',
  '\t\t\t\t\t["reformers"] = {',
  '\t\t\t\t\t\t[1] = "LAlt",',
  '\t\t\t\t\t},',
  '\t\t\t\t},',
  '\t\t\t},',
  `\t\t\t["name"] = ${JSON.stringify(held.name)},`,
  '\t\t},',
  '\t},',
  '}',
  'return diff',
].join('\n');
await invoke('assign.load_profile', {
  fileName: 'Saitek Pro Flight X-56 Rhino Throttle {A11C7E10-1F2B-11ee-8002-444553540000}.diff.lua',
  text: profile,
});
for (const [command, control] of plan.slice(1)) await invoke('assign.drop', { command, control });

await until(() => {
  const sheet = document.querySelector('.print-sheet');
  const images = [...(sheet?.querySelectorAll('img') ?? [])];
  return (
    sheet?.textContent.includes('3 controls bound') &&
    images.length > 0 &&
    images.every((image) => image.complete && image.naturalWidth > 0)
  );
}, 'the printed sheet with its pictures');

const bound = plan.map(([command, control]) => ({ control, name: commands[command].name }));
bound[0].reformers = 'LAlt + ';
if (printPage) setTimeout(() => window.print(), 0);
return bound;

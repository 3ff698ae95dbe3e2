import { expect, it } from 'vitest';
import { AppStateStore, type AppState } from './app-state';

const idle = (version: number): AppState => ({ version });

it('follows the program: fetches the state, waits, and fetches again only on a change', async () => {
  const calls: string[] = [];
  let version = 1;
  const waits: Array<() => void> = [];
  const store = new AppStateStore(async (name, args) => {
    calls.push(args ? `${name} ${JSON.stringify(args)}` : name);
    if (name === 'app.state') return idle(version);
    // app.wait: answer when the test says the program changed, or timed out.
    await new Promise<void>((resume) => waits.push(resume));
    return { version };
  });
  const seen: number[] = [];
  store.subscribe((state) => seen.push(state.version));

  const settle = () => new Promise((resume) => setTimeout(resume, 0));
  await settle();
  waits.shift()!(); // a wait that timed out with no change
  await settle();
  version = 2;
  waits.shift()!();
  await settle();

  expect(calls).toEqual([
    'app.state',
    'app.wait {"sinceVersion":1}',
    'app.wait {"sinceVersion":1}',
    'app.state',
    'app.wait {"sinceVersion":2}',
  ]);
  expect(seen).toEqual([1, 2]);

  // An intent's answer that is older than what is shown is dropped.
  store.accept(idle(1));
  expect(store.current()).toEqual(idle(2));
});

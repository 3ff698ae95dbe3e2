import { expect, it } from 'vitest';
import { AppStateStore } from './app-state';

it('keeps each slice at its newest version and waits for the versions it holds', async () => {
  const calls: string[] = [];
  const waits: Array<(answer: object) => void> = [];
  const store = new AppStateStore(async (name, args) => {
    calls.push(args ? `${name} ${JSON.stringify(args)}` : name);
    if (name === 'app.state') {
      return { version: 3, versions: { window: 3, seat: 2 }, window: { tab: 'assign' }, seat: { n: 1 } };
    }
    return new Promise((resume) => waits.push(resume));
  });
  const seen: string[] = [];
  store.subscribe((state) => seen.push(JSON.stringify(state.window)));
  const settle = () => new Promise((resume) => setTimeout(resume, 0));
  await settle();

  // A wait that timed out carries no slice: nothing is redrawn.
  waits.shift()!({ version: 3, versions: { window: 3, seat: 2 } });
  await settle();
  // A change of the window slice only: the seat slice stays as held.
  waits.shift()!({ version: 5, versions: { window: 5, seat: 2 }, window: { tab: 'manual' } });
  await settle();

  expect(calls).toEqual([
    'app.state',
    'app.wait {"since":{"window":3,"seat":2}}',
    'app.wait {"since":{"window":3,"seat":2}}',
    'app.wait {"since":{"window":5,"seat":2}}',
  ]);
  expect(seen).toEqual(['{"tab":"assign"}', '{"tab":"manual"}']);
  expect(store.current()?.seat).toEqual({ n: 1 });

  // An intent's answer older than the slice held is dropped.
  store.accept({ version: 4, versions: { window: 4 }, window: { tab: 'assign' } } as never);
  expect(store.current()?.window).toEqual({ tab: 'manual' });
});

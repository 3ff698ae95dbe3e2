import { expect, it } from 'vitest';
import { AppStateStore, type AppSource, type AppState } from './app-state';

// A program whose app.state answers `state` and whose waits answer when the
// test hands them an answer or a failure. The store never looks inside a
// slice, so the slices are stand-ins.
function program(state: object) {
  const calls: string[] = [];
  const waits: Array<(answer: object | Error) => void> = [];
  const source: AppSource = {
    state: async () => {
      calls.push('app.state');
      return state as AppState;
    },
    wait: async (since) => {
      calls.push(`app.wait ${JSON.stringify(since)}`);
      const answer = await new Promise<object | Error>((resume) => waits.push(resume));
      if (answer instanceof Error) throw answer;
      return answer as never;
    },
  };
  return { calls, waits, source };
}

const settle = () => new Promise((resume) => setTimeout(resume, 0));

it('keeps each slice at its newest version and waits for the versions it holds', async () => {
  const { calls, waits, source } = program({
    version: 3,
    versions: { window: 3, seat: 2 },
    window: { tab: 'assign' },
    seat: { n: 1 },
  });
  const store = new AppStateStore(source);
  const seen: string[] = [];
  store.subscribe((state) => seen.push(JSON.stringify(state.window)));
  await settle();

  // A wait that timed out carries no slice: nothing is redrawn.
  waits.shift()!({ version: 3, versions: { window: 3, seat: 2 } });
  await settle();
  // A change of the window slice only: the seat slice stays as held.
  waits.shift()!({ version: 5, versions: { window: 5, seat: 2 }, window: { tab: 'manual' } });
  await settle();

  expect(calls).toEqual([
    'app.state',
    'app.wait {"window":3,"seat":2}',
    'app.wait {"window":3,"seat":2}',
    'app.wait {"window":5,"seat":2}',
  ]);
  expect(seen).toEqual(['{"tab":"assign"}', '{"tab":"manual"}']);
  expect(store.current()?.seat).toEqual({ n: 1 });

  // An intent's answer older than the slice held is dropped.
  store.accept({ version: 4, versions: { window: 4 }, window: { tab: 'assign' } } as never);
  expect(store.current()?.window).toEqual({ tab: 'manual' });
});

it('reports a failed poll, goes on polling, and says when the program answers again', async () => {
  const { calls, waits, source } = program({ version: 1, versions: { window: 1 }, window: {} });
  const trouble: Array<string | null> = [];
  const store = new AppStateStore(source, (message) => trouble.push(message));
  store.subscribe(() => {});
  await settle();

  waits.shift()!(new Error('Stickwise is not answering'));
  await settle();
  expect(trouble).toEqual(['Stickwise is not answering']);
  expect(calls).toEqual(['app.state', 'app.wait {"window":1}']);

  // The next poll comes after a pause, from the state already held.
  await new Promise((resume) => setTimeout(resume, 1100));
  waits.shift()!({ version: 1, versions: { window: 1 } });
  await settle();
  expect(calls).toEqual(['app.state', 'app.wait {"window":1}', 'app.wait {"window":1}', 'app.wait {"window":1}']);
  expect(trouble).toEqual(['Stickwise is not answering', null]);
});

import { expect, it } from 'vitest';
import { AppStateStore, type AppState } from './app-state';

// A state with only its version: the store never looks inside the window.
const idle = (version: number): AppState => ({ version }) as AppState;

it('follows the program: fetches the state, waits, and fetches again only on a change', async () => {
  const calls: string[] = [];
  let version = 1;
  const waits: Array<(failure?: Error) => void> = [];
  const trouble: Array<string | null> = [];
  const store = new AppStateStore(
    {
      state: async () => {
        calls.push('app.state');
        return idle(version);
      },
      // app.wait: answer when the test says the program changed, timed out
      // or failed.
      wait: async (sinceVersion) => {
        calls.push(`app.wait ${sinceVersion}`);
        const failure = await new Promise<Error | undefined>((resume) => waits.push(resume));
        if (failure) throw failure;
        return { version };
      },
    },
    (message) => trouble.push(message),
  );
  const seen: number[] = [];
  store.subscribe((state) => seen.push(state.version));

  const settle = () => new Promise((resume) => setTimeout(resume, 0));
  await settle();
  waits.shift()!(); // a wait that timed out with no change
  await settle();
  version = 2;
  waits.shift()!();
  await settle();

  expect(calls).toEqual(['app.state', 'app.wait 1', 'app.wait 1', 'app.state', 'app.wait 2']);
  expect(seen).toEqual([1, 2]);
  expect(trouble).toEqual([null, null]);

  // A failed poll is reported, and the poll goes on.
  waits.shift()!(new Error('Stickwise is not answering'));
  await settle();
  expect(trouble.at(-1)).toBe('Stickwise is not answering');

  // An intent's answer that is older than what is shown is dropped.
  store.accept(idle(1));
  expect(store.current()).toEqual(idle(2));
});

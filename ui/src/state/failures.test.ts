import { expect, it } from 'vitest';
import { FailureStore } from './failures';

it('shows the last failure until it is dismissed or its own trouble clears', () => {
  const store = new FailureStore();
  const heard: Array<string | null> = [];
  store.subscribe((message) => heard.push(message));

  expect(store.report(new Error('No tab x in this window'))).toBe('No tab x in this window');
  expect(store.report('no scripted dialog answer is left')).toBe('no scripted dialog answer is left');
  // A later trouble clearing does not hide a different failure.
  store.dismiss('Stickwise is not answering');
  expect(store.current()).toBe('no scripted dialog answer is left');
  store.dismiss('no scripted dialog answer is left');
  expect(store.current()).toBeNull();
  store.report({ message: 'the desktop has no browser' });
  store.dismiss();

  expect(heard).toEqual([
    'No tab x in this window',
    'no scripted dialog answer is left',
    null,
    'the desktop has no browser',
    null,
  ]);
});

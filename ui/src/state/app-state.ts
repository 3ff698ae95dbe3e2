// The program's application state as the page sees it: named slices, each
// with the version of the change that last altered it. Intents answer the
// slices they changed; the long poll `app.wait {since}` answers the slices
// that passed the versions held here. The page keeps the latest of each.
import { useEffect, useState } from 'preact/hooks';
import { invoke, type CommandName } from '../bridge';
import type { AppChanges, AppState, AppWaitAnswer, WindowState } from '../bridge/commands.gen';
import type { ArgsParam, ResultOf } from '../bridge/types';
import { failures } from './failures';

export type {
  AppState,
  InstallRecord,
  ListedCommand,
  PickerState,
  SeatCommands,
  TypeOption,
  WindowState,
} from '../bridge/commands.gen';

export type PickerId = keyof WindowState['pickers'];

// An answer: the version of the change, the data of the slices it carries
// and, when it carries any, the versions of every slice.
type Answer = AppChanges | AppWaitAnswer | AppState;

// Where the store gets the state: the program's app.state and app.wait.
export interface AppSource {
  state(): Promise<AppState>;
  wait(since: AppState['versions']): Promise<AppWaitAnswer>;
}

const SLICES = ['window', 'seat', 'assign', 'sheet', 'device', 'dialogs', 'storage', 'tuning', 'map'] as const;

type Listener = (state: AppState) => void;

const RETRY_MS = 1000;

export class AppStateStore {
  private state: AppState | null = null;
  private readonly listeners = new Set<Listener>();
  private running = false;

  // `onTrouble` hears each failed poll's message (the poll goes on after a
  // pause) and null once the program answers again.
  constructor(
    private readonly source: AppSource,
    private readonly onTrouble: (message: string | null) => void = () => {},
  ) {}

  current(): AppState | null {
    return this.state;
  }

  // Takes an answer: each slice it carries replaces the one held unless the
  // one held is newer. Listeners hear of it only when a slice was taken.
  accept(answer: Answer): void {
    const next = (
      this.state ? { ...this.state, versions: { ...this.state.versions } } : { version: 0, versions: {} }
    ) as AppState;
    let taken = false;
    for (const name of SLICES) {
      if (!(name in answer)) continue;
      const version = answer.versions?.[name] ?? answer.version;
      if ((next.versions[name] ?? -1) > version) continue;
      (next as unknown as Record<string, unknown>)[name] = answer[name];
      next.versions[name] = version;
      taken = true;
    }
    next.version = Math.max(next.version, answer.version);
    this.state = next;
    if (!taken) return;
    for (const listener of this.listeners) listener(next);
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    this.start();
    return () => {
      this.listeners.delete(listener);
    };
  }

  private start(): void {
    if (this.running) return;
    this.running = true;
    void this.follow();
  }

  private async follow(): Promise<void> {
    for (;;) {
      try {
        if (!this.state) this.accept(await this.source.state());
        const answer = await this.source.wait(this.state!.versions);
        this.onTrouble(null);
        this.accept(answer);
      } catch (failure) {
        // The program may be busy or restarting: say so, and ask again
        // shortly.
        this.onTrouble(failure instanceof Error ? failure.message : String(failure));
        await new Promise((resume) => setTimeout(resume, RETRY_MS));
      }
    }
  }
}

let pollTrouble: string | null = null;

export const appState = new AppStateStore(
  {
    state: () => invoke('app.state'),
    wait: (since) => invoke('app.wait', { since }),
  },
  (message) => {
    if (message === null) {
      if (pollTrouble !== null) failures.dismiss(pollTrouble);
    } else {
      failures.report(message);
    }
    pollTrouble = message;
  },
);

// The commands that answer the slices they changed: the window's and the
// assign view's intents.
export type Intent = {
  [N in CommandName]: ResultOf<N> extends AppChanges ? N : never;
}[CommandName];

// Sends an intent; its answer carries the slices it changed. A failure is
// shown to the user (see failures.ts); resolves to its message, or null on
// success.
export async function act<N extends Intent>(name: N, ...args: ArgsParam<N>): Promise<string | null> {
  try {
    appState.accept(await invoke(name, ...args));
    return null;
  } catch (failure) {
    return failures.report(failure);
  }
}

// Sends an intent like act, and resolves to its whole answer (for what it
// adds to the slices, such as a path the page must ask for), or null when
// it failed (the failure is shown).
export async function request<N extends Intent>(name: N, ...args: ArgsParam<N>): Promise<ResultOf<N> | null> {
  try {
    const answer = await invoke(name, ...args);
    appState.accept(answer);
    return answer;
  } catch (failure) {
    failures.report(failure);
    return null;
  }
}

// The current application state, or null until the first answer.
export function useAppState(): AppState | null {
  const [state, setState] = useState(appState.current());
  useEffect(() => {
    const unsubscribe = appState.subscribe(setState);
    const now = appState.current();
    if (now) setState(now);
    return unsubscribe;
  }, []);
  return state;
}

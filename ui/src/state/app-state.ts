// The program's application state as the page sees it, kept current by
// long-polling `app.wait`: the program bumps a version on every change it
// makes, and the page fetches `app.state` again whenever the version moves.
import { useEffect, useState } from 'preact/hooks';
import { invoke, type CommandName } from '../bridge';
import type { AppState, AppVersion, WindowState } from '../bridge/commands.gen';
import type { ArgsParam, ResultOf } from '../bridge/types';
import { failures } from './failures';

export type {
  AppState,
  CommandList,
  InstallRecord,
  ListedCommand,
  PickerState,
  TypeOption,
  WindowState,
} from '../bridge/commands.gen';

export type PickerId = keyof WindowState['pickers'];

// Where the store gets the state: the program's app.state and app.wait.
export interface AppSource {
  state(): Promise<AppState>;
  wait(sinceVersion: number): Promise<AppVersion>;
}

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

  // Takes a state answered by an intent; an answer older than the state
  // already shown is dropped.
  accept(next: AppState): void {
    if (this.state && next.version < this.state.version) return;
    this.state = next;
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
        const seen = this.state!.version;
        const { version } = await this.source.wait(seen);
        this.onTrouble(null);
        if (version !== seen) this.accept(await this.source.state());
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
    wait: (sinceVersion) => invoke('app.wait', { sinceVersion }),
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

// The commands that answer the new application state: the window's intents.
export type Intent = {
  [N in CommandName]: ResultOf<N> extends AppState ? N : never;
}[CommandName];

// Sends a window intent; its answer is the new state. A failure is shown to
// the user (see failures.ts); resolves to its message, or null on success.
export async function act<N extends Intent>(name: N, ...args: ArgsParam<N>): Promise<string | null> {
  try {
    appState.accept((await invoke(name, ...args)) as AppState);
    return null;
  } catch (failure) {
    return failures.report(failure);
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

// The program's application state as the page sees it, kept current by
// long-polling `app.wait`: the program bumps a version on every change it
// makes, and the page fetches `app.state` again whenever the version moves.
import { useEffect, useState } from 'preact/hooks';
import { invoke } from '../bridge';

export interface ScanProgress {
  scanned: number;
  kept: number;
  where: string;
  done: boolean;
  error: string | null;
}

export interface AppState {
  version: number;
  scan: ScanProgress | null;
}

type Listener = (state: AppState) => void;

const RETRY_MS = 1000;

export class AppStateStore {
  private state: AppState | null = null;
  private readonly listeners = new Set<Listener>();
  private running = false;

  constructor(private readonly call: (name: string, args?: object) => Promise<unknown>) {}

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
        if (!this.state) this.accept((await this.call('app.state')) as AppState);
        const seen = this.state!.version;
        const { version } = (await this.call('app.wait', { sinceVersion: seen })) as {
          version: number;
        };
        if (version !== seen) this.accept((await this.call('app.state')) as AppState);
      } catch {
        // The program may be busy or restarting; try again shortly.
        await new Promise((resume) => setTimeout(resume, RETRY_MS));
      }
    }
  }
}

export const appState = new AppStateStore(invoke);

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

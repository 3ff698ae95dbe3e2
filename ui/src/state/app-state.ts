// The program's application state as the page sees it, kept current by
// long-polling `app.wait`: the program bumps a version on every change it
// makes, and the page fetches `app.state` again whenever the version moves.
import { useEffect, useState } from 'preact/hooks';
import { invoke } from '../bridge';

export interface InstallOffer {
  path: string;
  saved_games: string | null;
  source: string;
}

export type PickerId = 'start' | 'mods';

// One folder picker: its installation buttons, the folder picked last, the
// walk in progress (with its sentence) and a failed walk's message.
export interface PickerState {
  installs: InstallOffer[];
  picked: string | null;
  scanning: boolean;
  progress: { scanned: number; kept: number; where: string; text: string } | null;
  error: string | null;
}

export interface TypeOption {
  value: 'all' | 'jet' | 'prop' | 'helicopter';
  label: string;
  count: number;
  disabled: boolean;
}

export interface ListedCommand {
  name: string;
  categories: string[];
  key: string | null;
  keySource: 'none' | 'stock' | 'derived' | 'user';
  isAxis: boolean;
}

export interface CommandList {
  heading: string;
  summary: string;
  groups: Array<{ category: string; commands: ListedCommand[] }>;
  // What the seat's files lack, one sentence each: shown in place of an
  // empty list, or above a list that loaded with gaps.
  diagnostics: string[];
}

// The window's view model, as the program computes it.
export interface WindowState {
  screen: 'start' | 'main';
  busy: boolean;
  authoring: boolean;
  tab: 'assign' | 'map' | 'manual';
  startError: string | null;
  pickers: Record<PickerId, PickerState>;
  topBar: { modules: number; matched: number; scanned: number; text: string } | null;
  typeFilter: TypeOption['value'];
  typeOptions: TypeOption[];
  aircraft: Array<{ id: string; displayName: string }>;
  selectedAircraft: string | null;
  showSeat: boolean;
  seats: Array<{ id: string; label: string }>;
  selectedSeat: string | null;
  missingDialogOpen: boolean;
  moduleShopUrl: string;
  loading: boolean;
  loadError: string | null;
  commandList: CommandList | null;
  release: { version: string; date: string };
}

export interface AppState {
  version: number;
  window?: WindowState;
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

// Sends a window intent; its answer is the new state. Resolves to the
// failure's message, or null on success.
export async function act(name: string, args: object = {}): Promise<string | null> {
  try {
    appState.accept((await invoke(name, args)) as AppState);
    return null;
  } catch (failure) {
    return failure instanceof Error ? failure.message : String(failure);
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

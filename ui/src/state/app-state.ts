// The program's application state as the page sees it: named slices, each
// with the version of the change that last altered it. Intents answer the
// slices they changed; the long poll `app.wait {since}` answers the slices
// that passed the versions held here. The page keeps the latest of each.
import { useEffect, useState } from 'preact/hooks';
import { invoke } from '../bridge';
import type { AssignState, DeviceState } from './assign-state';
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

// The loaded seat's command list; it travels once per load.
export interface SeatState {
  aircraftId: string;
  seat: string;
  heading: string;
  summary: string;
  commands: ListedCommand[];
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
  seatLoaded: boolean;
  release: { version: string; date: string };
}

export interface AppState {
  version: number;
  versions: Record<string, number>;
  window?: WindowState;
  seat?: SeatState | null;
  assign?: AssignState;
  device?: DeviceState;
}

// An answer: the versions of every slice, and the data of those that changed.
type Answer = Partial<AppState> & { version: number; versions: Record<string, number> };

const SLICES = ['window', 'seat', 'assign', 'device'] as const;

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

  // Takes an answer: each slice it carries replaces the one held unless the
  // one held is newer. Listeners hear of it only when a slice was taken.
  accept(answer: Answer): void {
    const next: AppState = this.state
      ? { ...this.state, versions: { ...this.state.versions } }
      : { version: 0, versions: {} };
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
        if (!this.state) this.accept((await this.call('app.state')) as Answer);
        const since = this.state!.versions;
        this.accept((await this.call('app.wait', { since })) as Answer);
      } catch {
        // The program may be busy or restarting; try again shortly.
        await new Promise((resume) => setTimeout(resume, RETRY_MS));
      }
    }
  }
}

export const appState = new AppStateStore(invoke);

// Sends an intent; its answer carries the slices it changed. Resolves to
// the failure's message, or null on success.
export async function act(name: string, args: object = {}): Promise<string | null> {
  try {
    appState.accept((await invoke(name, args)) as Answer);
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

// The failure the page shows the user: the message of the last intent,
// dialog or link that failed, until it is dismissed or the same trouble
// clears. Every caller that catches a failure hands it here, so none is
// swallowed.
import { useEffect, useState } from 'preact/hooks';
import { messageOf } from '../bridge/message';

type Listener = (message: string | null) => void;

export class FailureStore {
  private message: string | null = null;
  private readonly listeners = new Set<Listener>();

  current(): string | null {
    return this.message;
  }

  // Shows the failure's message; answers it.
  report(failure: unknown): string {
    const message = messageOf(failure);
    this.set(message);
    return message;
  }

  // Hides the message shown, or only `message` when it is the one shown.
  dismiss(message?: string): void {
    if (message === undefined || message === this.message) this.set(null);
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private set(message: string | null): void {
    if (message === this.message) return;
    this.message = message;
    for (const listener of this.listeners) listener(message);
  }
}

export const failures = new FailureStore();

// Shows a failure to the user; for `.catch(reportFailure)`.
export function reportFailure(failure: unknown): void {
  failures.report(failure);
}

// The failure shown now, or null.
export function useFailure(): string | null {
  const [message, setMessage] = useState(failures.current());
  useEffect(() => failures.subscribe(setMessage), []);
  return message;
}

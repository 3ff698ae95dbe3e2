import { useEffect, useState } from 'preact/hooks';
import { invoke } from './bridge';
import { FailureBanner } from './components/failure-banner';
import { act, useAppState } from './state/app-state';
import { reportFailure } from './state/failures';
import { MainWindow } from './views/main-window';
import { StartScreen } from './views/start-screen';

// Authoring mode: the page's address has the parameter `authoring` (any
// value); the window opens the page without it.
const authoring = new URLSearchParams(location.search).has('authoring');

// Browser mode answers only the address it printed, which carries the run's
// secret token; the window loads the page from its own scheme without one.
const missingToken =
  location.protocol.startsWith('http') && !new URLSearchParams(location.search).get('token');

export function App() {
  if (missingToken) {
    return (
      <main class="no-token">
        <h1>Stickwise</h1>
        <p>
          This address is missing its key. Open the full address Stickwise printed when it started (the one
          ending in <code>?token=…</code>).
        </p>
      </main>
    );
  }
  return <ConnectedApp />;
}

function ConnectedApp() {
  const state = useAppState();
  const window = state?.window;
  const startupWarning = useStartupWarning();
  // The start-up warning, then the program's sentence while unfinished work
  // cannot be stored.
  const notices = [startupWarning, state?.storage?.notice ?? null].filter(
    (text): text is string => text !== null,
  );
  useEffect(() => {
    if (window && window.authoring !== authoring) {
      void act('window.set_authoring', { authoring });
    }
  }, [window?.authoring]);
  return (
    <>
      <FailureBanner />
      {window &&
        (window.screen === 'main' ? (
          <MainWindow state={state!} window={window} notices={notices} />
        ) : (
          <StartScreen window={window} notices={notices} />
        ))}
    </>
  );
}

// The program's one-time warning of this start (a settings database that
// could not be read and was moved aside), or null.
function useStartupWarning(): string | null {
  const [warning, setWarning] = useState<string | null>(null);
  useEffect(() => {
    invoke('settings.take_warning').then((answer) => {
      if (answer !== null && answer !== '') setWarning(answer);
    }, reportFailure);
  }, []);
  return warning;
}

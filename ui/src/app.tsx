import { useAppState } from './state/app-state';
import { StartScreen } from './views/start-screen';

export function App() {
  const state = useAppState();
  return <StartScreen scan={state?.scan ?? null} />;
}

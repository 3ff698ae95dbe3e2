import { render } from 'preact';
import { App } from './app';
import { invoke } from './bridge';
import { routeExternalLinks } from './components/links';
import './styles.css';

declare global {
  // For tests and power users: the same bridge the page uses.
  var stickwise: { invoke: typeof invoke };
}
globalThis.stickwise = { invoke };

routeExternalLinks();
render(<App />, document.getElementById('root')!);

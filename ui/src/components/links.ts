// In the desktop window a link that would open a new window (target _blank,
// or a plain click with Ctrl or Shift held) goes to the desktop's browser
// instead; the web view itself must never leave the page. A plain browser
// handles such links well on its own.
import { inDesktopWindow, openUrl } from '../bridge';
import { reportFailure } from '../state/failures';

const OPENABLE = /^(?:https?|mailto|tel):/i;

export function routeExternalLinks(): void {
  if (!inDesktopWindow()) return;
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const target = event.target;
    const link = target instanceof Element ? target.closest('a[href]') : null;
    if (!(link instanceof HTMLAnchorElement)) return;
    const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
    if (!newWindow || !OPENABLE.test(link.href)) return;
    event.preventDefault();
    // The desktop may have no program for the address: say so.
    void openUrl(link.href).catch(reportFailure);
  });
}

// The page's door to the program: its commands, and the desktop's handling
// of addresses. Each transport sits in its own small module, fetched the
// first time it is needed, so the main script stays free of shell details.
export { inDesktopWindow, invoke, type CommandName } from './invoke';

// Hands a web, mailto or tel address to the desktop's browser or mail program.
export async function openUrl(url: string): Promise<void> {
  const opener = await import('./url');
  return opener.openUrl(url);
}

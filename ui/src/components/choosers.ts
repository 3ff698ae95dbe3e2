// Asking the user for a path. The program decides how: it shows its native
// dialog where the shell has one, and otherwise answers a request that the
// page must put to the user itself. This module only carries out such a
// request, with the page's own dialogs (a folder browser for folders, a
// path field for where to save), each fetched the first time it is needed.
import { invoke } from '../bridge';
import type { PathRequest } from '../bridge/commands.gen';

// Shows the page's own dialog for `request`; resolves to the path, or null
// when the user cancelled.
export async function askForRequestedPath(request: PathRequest): Promise<string | null> {
  if (request.kind === 'folder') {
    const browser = await import('./folder-browser');
    return browser.askForFolder(request.title, request.defaultPath);
  }
  const dialog = await import('./path-dialog');
  return dialog.askForPath(request.title, request.defaultPath);
}

// Asks for a folder; resolves to its path, or null when the user cancelled.
export async function chooseFolder(title: string): Promise<string | null> {
  const answer = await invoke('shell.ask_folder', { title });
  return answer.pageAsks ? askForRequestedPath(answer.pageAsks) : answer.path;
}

// Asking the user for a folder, or for where to save. The desktop window
// (and a run with scripted answers) answers through the program's native
// dialogs; in a plain browser the program cannot show a dialog on the user's
// screen, so the page shows its own: a folder browser for folders, a path
// field for a file to save, each fetched the first time it is needed.
import { invoke } from '../bridge';
import type { SaveDialogOptions, ShellInfo } from '../bridge/types';

export interface FolderDialogOptions {
  title: string;
  // Only pre-fills the page's own path dialog; native choosers ignore it.
  defaultPath?: string;
}

let shellInfo: Promise<ShellInfo> | null = null;

function nativeDialogs(): Promise<boolean> {
  shellInfo ??= invoke('shell.info');
  return shellInfo.then(
    (info) => info.nativeDialogs,
    (error: unknown) => {
      shellInfo = null; // ask again next time
      throw error;
    },
  );
}

// Asks for a folder; resolves to its path, or null when the user cancelled.
export async function chooseFolder(options: FolderDialogOptions): Promise<string | null> {
  if (await nativeDialogs()) {
    const path = await invoke('shell.open_dialog', {
      directory: true,
      multiple: false,
      title: options.title,
    });
    return pathOrNull(path);
  }
  const browser = await import('./folder-browser');
  return browser.askForFolder(options.title, options.defaultPath ?? '');
}

// Asks where to save; resolves to the path, or null when the user cancelled.
export async function chooseSavePath(options: SaveDialogOptions): Promise<string | null> {
  if (await nativeDialogs()) {
    const path = await invoke('shell.save_dialog', {
      title: options.title,
      defaultPath: options.defaultPath,
      filters: options.filters,
    });
    return pathOrNull(path);
  }
  const dialog = await import('./path-dialog');
  return dialog.askForPath(options.title, options.defaultPath);
}

function pathOrNull(answer: string | null): string | null {
  return answer !== null && answer !== '' ? answer : null;
}

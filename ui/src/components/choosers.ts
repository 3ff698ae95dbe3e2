// The dialog bridge: folder and save dialogs. The desktop window (and a run
// with scripted answers) answers them natively; in a plain browser the
// program cannot show a dialog on the user's screen, so the page shows its
// own: a folder browser for folders, a path field for a file to save.
import { invoke } from './index';
import type { FolderDialogOptions, SaveDialogOptions, ShellInfo } from './types';
import { askForFolder } from '../components/folder-browser';
import { askForPath } from '../components/path-dialog';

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

export async function chooseFolder(options: FolderDialogOptions): Promise<string | null> {
  if (await nativeDialogs()) {
    const path = await invoke('shell.open_dialog', {
      directory: true,
      multiple: false,
      title: options.title,
    });
    return pathOrNull(path);
  }
  return askForFolder(options.title, options.defaultPath ?? '');
}

export async function chooseSavePath(options: SaveDialogOptions): Promise<string | null> {
  if (await nativeDialogs()) {
    const path = await invoke('shell.save_dialog', {
      title: options.title,
      defaultPath: options.defaultPath,
      filters: options.filters,
    });
    return pathOrNull(path);
  }
  return askForPath(options.title, options.defaultPath);
}

function pathOrNull(answer: string | null): string | null {
  return answer !== null && answer !== '' ? answer : null;
}

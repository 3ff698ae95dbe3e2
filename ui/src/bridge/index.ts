// The page's door to the program. Each transport sits in its own small
// module, fetched the first time it is needed, so the main script stays
// free of shell details.
import type { CommandName } from './commands.gen';
import type { ArgsParam, FolderDialogOptions, ResultOf, SaveDialogOptions } from './types';

export type { CommandName } from './commands.gen';

// Runs a command of the program; resolves to its decoded JSON result or
// rejects with an Error carrying the command's one message. The name
// decides the arguments it takes and the answer it gives
// (commands.gen.ts, generated from the program's command manifest).
export async function invoke<N extends CommandName>(
  name: N,
  ...args: ArgsParam<N>
): Promise<ResultOf<N>> {
  const bridge = await import('./command');
  return (await bridge.invoke(name, args[0] ?? {})) as ResultOf<N>;
}

// Asks for a folder; resolves to its path, or null when the user cancelled.
export async function chooseFolder(options: FolderDialogOptions): Promise<string | null> {
  const dialogs = await import('./dialog');
  return dialogs.chooseFolder(options);
}

// Asks where to save; resolves to the path, or null when the user cancelled.
export async function chooseSavePath(options: SaveDialogOptions): Promise<string | null> {
  const dialogs = await import('./dialog');
  return dialogs.chooseSavePath(options);
}

// Hands a web, mailto or tel address to the desktop's browser or mail program.
export async function openUrl(url: string): Promise<void> {
  const opener = await import('./url');
  return opener.openUrl(url);
}

// True inside the desktop window, where the program answers through a script
// message handler instead of HTTP.
export function inDesktopWindow(): boolean {
  return typeof window !== 'undefined' && window.webkit?.messageHandlers?.stickwise !== undefined;
}

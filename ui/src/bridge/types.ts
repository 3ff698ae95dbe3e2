// Shapes of the native answers the page uses. Field names follow the
// program's JSON: snake_case in native results.

export interface InstallRecord {
  path: string;
  saved_games: string | null;
  source: string;
}

export interface ShellInfo {
  kind: 'window' | 'browser';
  nativeDialogs: boolean;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: FileFilter[];
}

export interface FolderDialogOptions {
  title: string;
  // Only pre-fills the page's own path dialog; native choosers ignore it.
  defaultPath?: string;
}

// The script message handler of the desktop window: posting a call answers
// the JSON text of the result, or rejects with the command's message.
export interface WindowBridge {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { stickwise?: WindowBridge } };
  }
}

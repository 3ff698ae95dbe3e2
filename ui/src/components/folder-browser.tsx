// The page's own folder chooser, for browser mode, where the program cannot
// show the system's: the program lists the sub-folders of one folder (names
// only) and the path as breadcrumbs; the user walks there by clicks, or types
// a path (~ for the home folder) and presses Enter. Escape cancels. A very
// large folder lists only its first sub-folders, and a line saying how many
// more there are.
import { render } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../bridge';
import { messageOf } from '../bridge/message';
import type { FolderListing } from '../bridge/types';
import { DialogFrame } from './dialog-frame';

interface FolderBrowserProps {
  title: string;
  startPath: string;
  onDone: (path: string | null) => void;
}

export function FolderBrowser({ title, startPath, onDone }: FolderBrowserProps) {
  const [listing, setListing] = useState<FolderListing | null>(null);
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  const edited = useRef(false);
  const field = useRef<HTMLInputElement>(null);

  // Only the newest request may change the dialog: clicks can outrun answers.
  // The opening listing leaves alone a path the user has begun to type.
  const go = async (path: string, accept = false, opening = false): Promise<boolean> => {
    const request = ++latest.current;
    try {
      const answer = await invoke('fs.list_folders', { path });
      if (request !== latest.current) return false;
      if (accept) {
        onDone(answer.path);
        return true;
      }
      setListing(answer);
      if (!(opening && edited.current)) setTyped(answer.path);
      setError(null);
      return true;
    } catch (failure) {
      if (request === latest.current) setError(messageOf(failure));
      return false;
    }
  };

  useEffect(() => {
    void (async () => {
      // A start folder that has gone opens the home folder instead.
      if (!(startPath && (await go(startPath, false, true)))) await go('', false, true);
      if (!edited.current) field.current?.select();
    })();
  }, []);

  return (
    <DialogFrame title={title} onDismiss={() => onDone(null)} class="folder-browser">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          // Enter takes the typed path when it names a folder.
          void go(typed, true);
        }}
      >
        <label class="field">
          <span>Folder</span>
          <input
            ref={field}
            data-autofocus
            class="code"
            type="text"
            spellcheck={false}
            autocomplete="off"
            value={typed}
            onInput={(event) => {
              edited.current = true;
              setTyped(event.currentTarget.value);
            }}
          />
        </label>
        {error && (
          <p class="browser-error" role="alert">
            {error}
          </p>
        )}
        <div class="browser-starts">
          <button type="button" class="button small" onClick={() => void go('~')}>
            Home
          </button>
          {listing && (
            <button type="button" class="button small" onClick={() => void go(listing.root)}>
              Top level <code>{listing.root}</code>
            </button>
          )}
        </div>
        {listing && (
          <>
            <nav class="crumbs" aria-label="Where you are">
              <ol>
                {listing.crumbs.map((crumb, index) => (
                  <li key={crumb.path}>
                    {index > 0 && (
                      <span class="separator" aria-hidden="true">
                        ›
                      </span>
                    )}
                    <button
                      type="button"
                      class="crumb"
                      aria-current={index === listing.crumbs.length - 1 ? 'location' : undefined}
                      onClick={() => void go(crumb.path)}
                    >
                      {crumb.name}
                    </button>
                  </li>
                ))}
              </ol>
            </nav>
            <ul class="folders" aria-label={`Folders in ${listing.path}`}>
              {listing.folders.length === 0 && <li class="none">No folders here.</li>}
              {listing.folders.map((folder) => (
                <li key={folder.path}>
                  <button type="button" class="folder" onClick={() => void go(folder.path)}>
                    {folder.name}
                  </button>
                </li>
              ))}
              {listing.moreText && <li class="more">{listing.moreText}</li>}
            </ul>
          </>
        )}
        <div class="dialog-buttons">
          <button type="button" class="button" onClick={() => onDone(null)}>
            Cancel
          </button>
          <button type="submit" class="button primary" disabled={!typed.trim()}>
            Choose this folder
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

// Shows the browser above the page; resolves to the chosen folder, or null
// on Cancel. Focus returns to where it was.
export function askForFolder(title: string, startPath: string): Promise<string | null> {
  return new Promise((resolve) => {
    const host = document.createElement('div');
    document.body.appendChild(host);
    const done = (path: string | null) => {
      render(null, host);
      host.remove();
      resolve(path);
    };
    render(<FolderBrowser title={title} startPath={startPath} onDone={done} />, host);
  });
}

// The page's own path dialog, used where the program cannot show a native
// chooser (browser mode): a title, a path field and Cancel / OK, in the
// shared modal frame (Escape cancels, focus stays inside).
import { render } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { DialogFrame } from './dialog-frame';

interface PathDialogProps {
  title: string;
  defaultPath: string;
  onDone: (path: string | null) => void;
}

export function PathDialog({ title, defaultPath, onDone }: PathDialogProps) {
  const [path, setPath] = useState(defaultPath);
  const field = useRef<HTMLInputElement>(null);
  // The frame focuses the field; its text is selected so typing replaces it.
  useEffect(() => field.current?.select(), []);
  const chosen = path.trim();
  return (
    <DialogFrame title={title} onDismiss={() => onDone(null)}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (chosen) onDone(chosen);
        }}
      >
        <label class="field">
          <span>Path</span>
          <input
            ref={field}
            data-autofocus
            class="code"
            type="text"
            spellcheck={false}
            autocomplete="off"
            value={path}
            onInput={(event) => setPath(event.currentTarget.value)}
          />
        </label>
        <div class="dialog-buttons">
          <button type="button" class="button" onClick={() => onDone(null)}>
            Cancel
          </button>
          <button type="submit" class="button primary" disabled={!chosen}>
            OK
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

// Shows the dialog above the page; resolves to the path, or null on Cancel.
// Focus returns to where it was.
export function askForPath(title: string, defaultPath: string): Promise<string | null> {
  return new Promise((resolve) => {
    const returnFocus = document.activeElement;
    const host = document.createElement('div');
    document.body.appendChild(host);
    const done = (path: string | null) => {
      render(null, host);
      host.remove();
      if (returnFocus instanceof HTMLElement && returnFocus.isConnected) returnFocus.focus();
      resolve(path);
    };
    render(<PathDialog title={title} defaultPath={defaultPath} onDone={done} />, host);
  });
}

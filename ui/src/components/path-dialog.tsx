// The page's own path dialog, used where the program cannot show a native
// chooser (browser mode): a title, a path field and Cancel / OK.
import { render } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';

interface PathDialogProps {
  title: string;
  defaultPath: string;
  onDone: (path: string | null) => void;
}

export function PathDialog({ title, defaultPath, onDone }: PathDialogProps) {
  const [path, setPath] = useState(defaultPath);
  const box = useRef<HTMLFormElement>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const chosen = path.trim();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onDone(null);
    } else if (event.key === 'Tab' && box.current) {
      keepFocusInside(box.current, event);
    }
  };

  return (
    <div class="backdrop">
      <form
        ref={box}
        class="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="path-dialog-title"
        onKeyDown={onKeyDown}
        onSubmit={(event) => {
          event.preventDefault();
          if (chosen) onDone(chosen);
        }}
      >
        <h2 id="path-dialog-title">{title}</h2>
        <label class="field">
          <span>Path</span>
          <input
            ref={field}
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
    </div>
  );
}

// Tab and Shift+Tab cycle through the dialog's own controls.
function keepFocusInside(container: HTMLElement, event: KeyboardEvent) {
  const items = Array.from(
    container.querySelectorAll<HTMLElement>('input, button:not([disabled])'),
  );
  if (items.length === 0) return;
  const first = items[0]!;
  const last = items[items.length - 1]!;
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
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

// A modal dialog frame: focus moves into it when it opens (to the element
// marked data-autofocus, else the first button), Tab and Shift+Tab stay
// inside, Escape and a click on the backdrop dismiss it, and focus returns
// to where it was when it closes.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

interface DialogFrameProps {
  title: string;
  onDismiss: () => void;
  children: ComponentChildren;
  class?: string;
}

let nextId = 0;

export function DialogFrame({ title, onDismiss, children, class: extra }: DialogFrameProps) {
  const box = useRef<HTMLDivElement>(null);
  const id = useRef(`dialog-title-${++nextId}`);
  useEffect(() => {
    const returnFocus = document.activeElement;
    const first =
      box.current?.querySelector<HTMLElement>('[data-autofocus]') ??
      box.current?.querySelector<HTMLElement>('button, a[href], input, select');
    first?.focus();
    return () => {
      if (returnFocus instanceof HTMLElement && returnFocus.isConnected) returnFocus.focus();
    };
  }, []);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onDismiss();
    } else if (event.key === 'Tab' && box.current) {
      const items = Array.from(
        box.current.querySelectorAll<HTMLElement>(
          'button:not([disabled]), a[href], input:not([disabled]), select, [tabindex="0"]',
        ),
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
  };
  return (
    <div
      class="backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onDismiss();
      }}
    >
      <div
        ref={box}
        class={extra ? `dialog ${extra}` : 'dialog'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={id.current}
        onKeyDown={onKeyDown}
      >
        <h2 id={id.current}>{title}</h2>
        {children}
      </div>
    </div>
  );
}

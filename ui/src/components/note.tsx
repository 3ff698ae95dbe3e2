import type { ComponentChildren } from 'preact';

interface NoteProps {
  children: ComponentChildren;
}

// A warning shown in the flow of a view, marked by a left border.
export function WarningNote({ children }: NoteProps) {
  return (
    <p class="note warn" role="alert">
      {children}
    </p>
  );
}

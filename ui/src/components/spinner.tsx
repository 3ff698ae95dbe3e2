interface SpinnerProps {
  label?: string;
}

// A busy indicator announced politely to screen readers, followed by its
// label when it has one.
export function Spinner({ label }: SpinnerProps) {
  return (
    <span class="spinner-line">
      <span class="spinner" role="status" aria-live="polite" aria-label={label ?? 'Working'} />
      {label && <span>{label}</span>}
    </span>
  );
}

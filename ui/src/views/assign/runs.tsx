import type { Run } from '../../state/assign-state';

// Text runs from the program, each plain, bold or code. Always rendered as
// text: names from the simulator's files never become markup.
export function Runs({ runs }: { runs: Run[] }) {
  return (
    <>
      {runs.map((run, i) =>
        run.style === 'bold' ? (
          <strong key={i}>{run.text}</strong>
        ) : run.style === 'code' ? (
          <code key={i}>{run.text}</code>
        ) : run.style === 'italic' ? (
          <em key={i}>{run.text}</em>
        ) : (
          <span key={i}>{run.text}</span>
        ),
      )}
    </>
  );
}

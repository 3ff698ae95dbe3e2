// Where the work can start from: the toolbar's "Load bindings…", "Copy from
// another aircraft…" and "Start from", the unconfirmed-keys note, and the
// review of a layout copied from another aircraft. The page only reads the
// chosen file and hands its name and text to the program, which does the
// rest and answers what to show.
import type { RefObject } from 'preact';
import { useRef } from 'preact/hooks';
import type { TransferReview, UnconfirmedKeys } from '../../bridge/commands.gen';
import { WarningNote } from '../../components/note';
import { act } from '../../state/app-state';
import type { AssignState, Run } from '../../state/assign-state';
import { Runs } from './runs';
import './sources.css';

// The program refuses profiles larger than this; the page does not send
// their text at all.
const MAX_PROFILE_BYTES = 16 * 1024 * 1024;

type FileIntent = 'assign.load_profile' | 'assign.copy_from';

// Reads the chosen file and hands it to `intent`; the chooser is cleared
// so that the same file can be chosen again.
async function handOver(input: HTMLInputElement, intent: FileIntent, setBusy: (on: boolean) => void) {
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  setBusy(true);
  try {
    const text = file.size > MAX_PROFILE_BYTES ? null : await file.text();
    await act(intent, { fileName: file.name, text });
  } finally {
    setBusy(false);
  }
}

interface ToolbarProps {
  assign: AssignState;
  loadInput: RefObject<HTMLInputElement>;
  setBusy: (on: boolean) => void;
}

export function Toolbar({ assign, loadInput, setBusy }: ToolbarProps) {
  const copyInput = useRef<HTMLInputElement>(null);
  const stock = assign.stock;
  return (
    <div class="assign-toolbar">
      <LuaChooser input={loadInput} name="load" intent="assign.load_profile" setBusy={setBusy} />
      <button type="button" class="button" onClick={() => loadInput.current?.click()}>
        Load bindings…
      </button>
      <LuaChooser input={copyInput} name="copy" intent="assign.copy_from" setBusy={setBusy} />
      <span class="hint-anchor">
        <button
          type="button"
          class="button"
          aria-describedby="copy-hint"
          onClick={() => copyInput.current?.click()}
        >
          Copy from another aircraft…
        </button>
        <span id="copy-hint" role="tooltip" class="hint-bubble">
          <Runs runs={assign.copyHint as Run[]} />
        </span>
      </span>
      {stock && (
        <label class="start-from">
          <span>Start from</span>
          <select
            value=""
            onChange={(event) => {
              const value = event.currentTarget.value;
              event.currentTarget.value = '';
              if (value !== '') void act('assign.start_from', { index: Number(value) });
            }}
          >
            <option value="">{stock.first}</option>
            {stock.groups.map((group) => (
              <optgroup key={group.label} label={group.label}>
                {group.options.map((option) => (
                  <option key={option.index} value={String(option.index)}>
                    {option.name}
                  </option>
                ))}
              </optgroup>
            ))}
            {stock.hidden && (
              <option value="hidden" disabled>
                {stock.hidden}
              </option>
            )}
          </select>
        </label>
      )}
      {assign.loadedFrom && <span class="tag quiet-tag">{assign.loadedFrom}</span>}
    </div>
  );
}

// A hidden `.lua` chooser that a button opens; the chosen file goes to
// `intent`.
function LuaChooser({
  input,
  name,
  intent,
  setBusy,
}: {
  input: RefObject<HTMLInputElement>;
  name: string;
  intent: FileIntent;
  setBusy: (on: boolean) => void;
}) {
  return (
    <input
      ref={input}
      type="file"
      accept=".lua"
      class="file-input"
      tabIndex={-1}
      aria-hidden="true"
      data-chooser={name}
      onChange={(event) => void handOver(event.currentTarget, intent, setBusy)}
    />
  );
}

export function UnconfirmedNote({ note, onLoad }: { note: UnconfirmedKeys; onLoad: () => void }) {
  return (
    <div class="note warn unconfirmed">
      <p>
        <strong>{note.lead}</strong>
      </p>
      <p>
        <Runs runs={note.body as Run[]} />
      </p>
      <p class="unconfirmed-actions">
        <button type="button" class="button small" onClick={onLoad}>
          {note.button}
        </button>
        <small>No profile yet? Bind two or three controls in DCS, save, and load that.</small>
      </p>
    </div>
  );
}

// The review of a copied layout: it takes the place of the columns.
export function TransferDialog({ review }: { review: TransferReview }) {
  return (
    <section class="transfer" role="region" aria-labelledby="transfer-title">
      <header class="transfer-head">
        <div>
          <h3 id="transfer-title">{review.title}</h3>
          <p class="quiet">
            <Runs runs={review.summary as Run[]} />
          </p>
        </div>
        <span class="transfer-actions">
          <button type="button" class="button" onClick={() => void act('assign.transfer_cancel')}>
            Cancel
          </button>
          <button
            type="button"
            class="button primary"
            disabled={!review.canApply}
            onClick={() => void act('assign.transfer_apply')}
          >
            {review.applyLabel}
          </button>
        </span>
      </header>
      {review.damage && <WarningNote>{review.damage}</WarningNote>}
      <p class="note">
        Check these before applying. Matching is by name, and modules word things differently, so a
        confident-looking row can still be wrong. Controls stay where they are — only the command
        behind each one changes.
      </p>
      {review.rows.length > 0 && (
        <table class="transfer-table">
          <thead>
            <tr>
              <th scope="col">On your device</th>
              <th scope="col">Was (source)</th>
              <th scope="col">{review.becomes}</th>
              <th scope="col">Match</th>
            </tr>
          </thead>
          <tbody>
            {review.rows.map((row) => (
              <tr key={row.proposal} class={row.skipped ? 'skipped' : undefined} data-proposal={row.proposal}>
                <td>
                  <code>{row.controls}</code>
                </td>
                <td>{row.source}</td>
                <td>
                  <select
                    aria-label={`Becomes, for ${row.source}`}
                    value={row.choice === null ? '' : String(row.choice)}
                    onChange={(event) => {
                      const value = event.currentTarget.value;
                      void act('assign.transfer_choose', {
                        proposal: row.proposal,
                        option: value === '' ? null : Number(value),
                      });
                    }}
                  >
                    <option value="">— skip —</option>
                    {row.options.map((name, index) => (
                      <option key={index} value={String(index)}>
                        {name}
                      </option>
                    ))}
                  </select>
                </td>
                <td class="match-cell">
                  {row.confidence && <span class="tag">{row.confidence}</span>}{' '}
                  <span class="quiet">{row.why}</span>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {review.unmatched && (
        <div class="transfer-unmatched">
          <h4>{review.unmatched.heading}</h4>
          <p class="note">
            These controls stay empty. Often that is correct — kit on one aircraft simply does not exist
            on the other — but worth reading, because it is also what a missed match looks like.
            Anything here that should have matched is worth pairing by hand on the{' '}
            <strong>Command map</strong> tab; the app remembers it for next time.
          </p>
          <ul>
            {review.unmatched.items.map((item, index) => (
              <li key={index}>
                <code>{item.controls}</code> {item.source}
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}

// The printed reference sheet: the program's `sheet` slice laid out for
// paper. It sits in the document for as long as the assign view is open but
// is never shown on screen; printing the page prints it alone (see
// print-sheet.css). It is placed beside the page's root, not inside it, so
// that printing can leave out everything else whole.
import { createPortal } from 'preact/compat';
import type { PrintSheet as Sheet, SheetCommand, SheetRow } from '../../bridge/commands.gen';
import './print-sheet.css';

interface PrintSheetProps {
  sheet: Sheet;
  deviceName: string;
  // The pictures that loaded, by view label, with their addresses.
  images: Record<string, string>;
}

export function PrintSheet({ sheet, deviceName, images }: PrintSheetProps) {
  return createPortal(
    <article class="print-sheet">
      <header class="sheet-head">
        <h1>{sheet.title}</h1>
        <p>{sheet.subtitle}</p>
        {sheet.nothingBound && <p class="sheet-nothing">Nothing is bound on this device yet.</p>}
      </header>
      {sheet.sections.map((section) => (
        <section key={section.label} class="sheet-view">
          <h2>{section.label}</h2>
          <div class="sheet-body">
            <div class="sheet-picture">
              <img src={images[section.label] ?? section.imageUrl} alt={`${deviceName} — ${section.label}`} />
              {section.dots.map((dot) => (
                <span
                  key={dot.control}
                  class={dot.bound ? 'sheet-dot bound' : 'sheet-dot'}
                  style={{ left: `${dot.x}%`, top: `${dot.y}%` }}
                >
                  {dot.number}
                </span>
              ))}
            </div>
            <ol class="sheet-key">
              {section.key.map((row) => (
                <li key={row.control} class={row.free ? 'free' : undefined}>
                  <span class="sheet-number">{row.number}</span>
                  <span>
                    <strong>{row.label}</strong>
                    <Commands row={row} />
                  </span>
                </li>
              ))}
            </ol>
          </div>
        </section>
      ))}
      {sheet.table && (
        <section class="sheet-table">
          <h2>{sheet.table.heading}</h2>
          <table>
            <thead>
              <tr>
                <th scope="col">Control</th>
                <th scope="col">Command</th>
              </tr>
            </thead>
            <tbody>
              {sheet.table.rows.map((row) => (
                <tr key={row.control}>
                  <td>{row.label}</td>
                  <td>
                    <Commands row={row} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </article>,
    document.body,
  );
}

// A control's commands, one per line, or "—" beside the label of a free
// control.
function Commands({ row }: { row: SheetRow }) {
  if (row.free) return <span class="sheet-free"> —</span>;
  return (
    <>
      {row.commands.map((command, i) => (
        <span key={i} class="sheet-command">
          <CommandText command={command} />
        </span>
      ))}
    </>
  );
}

function CommandText({ command }: { command: SheetCommand }) {
  return (
    <>
      {command.reformers && <em>{command.reformers}</em>}
      {command.name}
      {command.tuned && ' (tuned)'}
    </>
  );
}

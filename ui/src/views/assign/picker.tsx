// The command picker: the bindable commands of the list in use, filtered
// by the program; a click assigns to the selected control, a drag carries
// the command to any control.
import { useState } from 'preact/hooks';
import { act, type ListedCommand } from '../../state/app-state';
import type { AssignState } from '../../state/assign-state';
import { dragSource } from './drag';

interface PickerProps {
  assign: AssignState;
  command: (index: number) => ListedCommand | undefined;
}

export function Picker({ assign, command }: PickerProps) {
  const picker = assign.picker;
  // The field keeps what is typed; the program's copy can lag behind it by
  // the answers still on their way. A new seat mounts a new picker.
  const [search, setSearch] = useState(picker.search);
  const pick = (index: number) => void act('assign.pick_command', { command: index });
  return (
    <section class="command-picker" aria-label="Commands">
      <p class="picker-head">
        <strong>{picker.head.bold}</strong> {picker.head.rest}
      </p>
      <p class="coverage" title={picker.coverageTitle}>
        {picker.coverage}
      </p>
      {assign.pickerMessage && (
        <p class="note warn" role="alert">
          {assign.pickerMessage}
        </p>
      )}
      <input
        class="search"
        type="search"
        placeholder={picker.placeholder}
        aria-label={picker.placeholder}
        value={search}
        onInput={(event) => {
          const text = event.currentTarget.value;
          setSearch(text);
          void act('assign.set_search', { text });
        }}
      />
      <div class="picker-filters">
        <select
          aria-label="Category"
          value={picker.category ?? ''}
          onChange={(event) => {
            const value = event.currentTarget.value;
            void act('assign.set_category', { category: value === '' ? null : value });
          }}
        >
          {picker.categories.map((option) => (
            <option key={option.value ?? ''} value={option.value ?? ''}>
              {option.label}
            </option>
          ))}
        </select>
        <label class="check">
          <input
            type="checkbox"
            checked={picker.unassignedOnly}
            onChange={(event) =>
              void act('assign.set_unassigned_only', { on: event.currentTarget.checked })
            }
          />
          {picker.unassignedLabel}
        </label>
      </div>
      {picker.emptyText ? (
        <p class="quiet">{picker.emptyText}</p>
      ) : (
        <ul class="command-rows">
          {picker.rows.map((index) => {
            const cmd = command(index);
            if (!cmd) return null;
            const where = cmd.key ? picker.where[cmd.key] : undefined;
            return (
              <li key={index}>
                <button
                  type="button"
                  class={where ? 'command-row bound' : 'command-row'}
                  data-command={index}
                  title={where ? where.title : picker.rowTitle}
                  onClick={() => pick(index)}
                  {...dragSource(index, cmd.name, cmd.isAxis)}
                >
                  <span class="command-name">
                    {where && <span aria-label="already assigned">✓ </span>}
                    {cmd.name}
                  </span>
                  <span class="command-sub">{where ? where.labels : cmd.categories.join(' · ')}</span>
                  <span class="tags">
                    {cmd.isAxis && <span class="tag">axis</span>}
                    {cmd.keySource === 'derived' && <span class="tag derived">derived</span>}
                    {cmd.keySource === 'user' && (
                      <span class="tag yours" title="Read from your own DCS profile">
                        yours
                      </span>
                    )}
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

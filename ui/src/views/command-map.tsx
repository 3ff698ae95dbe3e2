// The command map tab: two aircraft side by side, pairs made by clicking or
// dragging, the matcher's suggestions accepted in bulk, and the map exported.
// Everything shown is the program's state (the `map` slice); the page keeps
// only which row the pointer or the focus is on and which row a drag is over.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { AutoAssign, MapColumn, MapRow, MapState } from '../bridge/commands.gen';
import { act } from '../state/app-state';
import { Spinner } from '../components/spinner';
import { DialogFrame } from '../components/dialog-frame';
import { Runs } from './assign/runs';
import './command-map.css';

type Open = Required<MapState>;

// The row being dragged: its column and name.
let dragged: { column: number; module: string; name: string } | null = null;

export function CommandMap({ map }: { map: MapState | undefined }) {
  // The highlighted group: of the picked command, else of the row under the
  // pointer or with the focus.
  const [hovered, setHovered] = useState<string | null>(null);
  if (!map?.open) {
    return (
      <div class="loading">
        <Spinner label="Reading…" />
      </div>
    );
  }
  const state = map as Open;
  const pickedRow = state.picked
    ? state.columns.flatMap((c) => c.rows).find((r) => r.selected)
    : undefined;
  const highlightName = state.picked ?? hovered;
  const highlightGroup =
    pickedRow?.group ??
    (highlightName
      ? (state.columns.flatMap((c) => c.rows).find((r) => r.name === highlightName)?.group ?? null)
      : null);
  return (
    <div class="command-map">
      <h2 class="panel-title">Command map</h2>
      <p class="map-intro">
        Aircraft call the same switch different things. The Viper says <code>MASTER ARM - ARM</code>, the
        Hornet says <code>Master Arm Switch - ARM</code>. Pairing them here tells the app they are the same
        command.
      </p>
      <p class="map-intro">
        That is what makes <strong>Copy from another aircraft…</strong> on the Assign tab accurate: with a
        pair recorded, your binding moves across correctly instead of the app guessing from the wording.
        Nothing here touches your bindings, and you never need this page to build a single profile — only
        to carry one aircraft's layout to the next.
      </p>
      <Toolbar state={state} />
      {state.notice && <p class="note info">{state.notice}</p>}
      {state.sameName && (
        <p class="note info">
          <Runs runs={state.sameName} />
        </p>
      )}
      <StepGuide state={state} />
      {state.autoAssign && <AutoAssignDialog dialog={state.autoAssign} />}
      <div class="map-columns">
        {state.columns.map((column, index) => (
          <Column
            key={index}
            index={index}
            column={column}
            state={state}
            highlightGroup={highlightGroup}
            highlightName={highlightName}
            onHover={setHovered}
          />
        ))}
      </div>
    </div>
  );
}

function Toolbar({ state }: { state: Open }) {
  const clear = () => {
    if (window.confirm(state.clearPrompt)) void act('map.clear');
  };
  return (
    <div class="map-toolbar">
      <span class="map-stats">
        <strong>{state.stats.groups}</strong> mappings covering {state.stats.commands} commands
      </span>
      <label class="check">
        <input
          type="checkbox"
          checked={state.hideIdentical}
          onChange={(e) => void act('map.set_filter', { filter: 'hideIdentical', on: e.currentTarget.checked })}
        />
        {state.hideIdenticalLabel}
      </label>
      <label class="check">
        <input
          type="checkbox"
          checked={state.hideMapped}
          onChange={(e) => void act('map.set_filter', { filter: 'hideMapped', on: e.currentTarget.checked })}
        />
        Hide already mapped
      </label>
      <label class="check">
        <input
          type="checkbox"
          checked={state.onlyMapped}
          onChange={(e) => void act('map.set_filter', { filter: 'onlyMapped', on: e.currentTarget.checked })}
        />
        Only mapped
      </label>
      <span class="map-actions">
        <button type="button" class="button" disabled={!state.canAutoAssign} onClick={() => void act('map.auto_assign')}>
          Auto-assign…
        </button>
        <button type="button" class="button" disabled={!state.canExport} onClick={() => void act('map.export')}>
          Export map
        </button>
        <button type="button" class="button" disabled={!state.canClear} onClick={clear}>
          Clear my pairs
        </button>
      </span>
    </div>
  );
}

function StepGuide({ state }: { state: Open }) {
  if (state.step.number === 1) {
    return (
      <p class="map-step">
        <span class="step-number">1</span>
        <span>
          Click a command in either column to start a pair. Hover any command to see its match light up on
          the other side.{' '}
          <span class="quiet">
            Pairs join up across sessions: link the Viper to the Hornet today and the Hornet to the Warthog
            tomorrow, and the Viper knows the Warthog without being told.
          </span>
        </span>
      </p>
    );
  }
  return (
    <p class="map-step">
      <span class="step-number">2</span>
      <span>
        <Runs runs={state.step.runs} />
      </span>
      <button type="button" class="button small" onClick={() => void act('map.cancel_pick')}>
        Cancel
      </button>
    </p>
  );
}

interface ColumnProps {
  index: number;
  column: MapColumn;
  state: Open;
  highlightGroup: string | null;
  highlightName: string | null;
  onHover: (update: (name: string | null) => string | null) => void;
}

function Column({ index, column, state, highlightGroup, highlightName, onHover }: ColumnProps) {
  const [dropRow, setDropRow] = useState<string | null>(null);
  const label = `Column ${index + 1}`;
  return (
    <section class="map-column" aria-label={`${label}: ${column.aircraft}`}>
      <label class="field">
        <span>Aircraft</span>
        <select
          value={column.moduleId}
          onChange={(e) => void act('map.set_aircraft', { column: index, moduleId: e.currentTarget.value })}
        >
          {state.aircraft.map((a) => (
            <option key={a.id} value={a.id}>
              {a.name}
            </option>
          ))}
        </select>
      </label>
      {column.seats.length > 0 && (
        <label class="field">
          <span>Seat</span>
          <select
            value={column.seatId}
            onChange={(e) => void act('map.set_seat', { column: index, seatId: e.currentTarget.value })}
          >
            {column.seats.map((s) => (
              <option key={s.id} value={s.id}>
                {s.label}
              </option>
            ))}
          </select>
        </label>
      )}
      {column.loaded && column.categories && (
        <label class="field">
          <span>Category</span>
          <select
            value={column.category ?? ''}
            onChange={(e) => {
              const value = e.currentTarget.value;
              void act('map.set_category', { column: index, category: value === '' ? null : value });
            }}
          >
            {column.categories.map((c) => (
              <option key={c.label} value={c.value ?? ''}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
      )}
      <SearchField index={index} query={column.query} aircraft={column.aircraft} />
      {!column.loaded ? (
        <Spinner label="Reading…" />
      ) : (
        <>
          <p class="quiet map-shown">{column.shownText}</p>
          <ul class="map-rows">
            {column.rows.map((row) => (
              <Row
                key={row.name}
                index={index}
                column={column}
                row={row}
                match={highlightGroup !== null && row.group === highlightGroup && !row.selected && row.name !== highlightName}
                dropTarget={dropRow === row.name}
                setDropRow={setDropRow}
                onHover={onHover}
              />
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

// The search field keeps its own text while typed; the program filters.
function SearchField({ index, query, aircraft }: { index: number; query: string; aircraft: string }) {
  const [text, setText] = useState(query);
  const typing = useRef(false);
  useEffect(() => {
    if (!typing.current) setText(query);
  }, [query]);
  return (
    <input
      type="search"
      class="map-search"
      placeholder="Search…"
      aria-label={`Search the ${aircraft} commands`}
      value={text}
      onInput={(e) => {
        const value = e.currentTarget.value;
        typing.current = true;
        setText(value);
        void act('map.set_search', { column: index, text: value }).finally(() => {
          typing.current = false;
        });
      }}
    />
  );
}

interface RowProps {
  index: number;
  column: MapColumn;
  row: MapRow;
  match: boolean;
  dropTarget: boolean;
  setDropRow: (update: (current: string | null) => string | null) => void;
  onHover: (update: (name: string | null) => string | null) => void;
}

function Row({ index, column, row, match, dropTarget, setDropRow, onHover }: RowProps) {
  const classes = ['map-row'];
  if (row.mapped) classes.push('mapped');
  if (row.selected) classes.push('selected');
  if (match) classes.push('match');
  if (row.twin) classes.push('twin');
  if (dropTarget) classes.push('drop-target');
  if (row.justLinked) classes.push('just-linked');
  const takes = () => dragged !== null && dragged.module !== column.moduleId && dragged.name !== row.name;
  const accept = (event: DragEvent) => {
    if (!takes()) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'link';
    setDropRow(() => row.name);
  };
  return (
    <li class="map-row-item">
      <button
        type="button"
        class={classes.join(' ')}
        data-name={row.name}
        disabled={row.disabled}
        title={row.twin ? 'Both aircraft call it this, so it is already matched. Nothing to pair.' : undefined}
        draggable={!row.twin}
        onClick={() => void act('map.click', { column: index, name: row.name })}
        onMouseEnter={() => onHover(() => row.name)}
        onMouseLeave={() => onHover((name) => (name === row.name ? null : name))}
        onFocus={() => onHover(() => row.name)}
        onBlur={() => onHover((name) => (name === row.name ? null : name))}
        onDragStart={(event) => {
          if (event.dataTransfer) {
            event.dataTransfer.setData('text/plain', row.name);
            event.dataTransfer.effectAllowed = 'link';
          }
          dragged = { column: index, module: column.moduleId, name: row.name };
        }}
        onDragEnd={() => {
          dragged = null;
        }}
        onDragEnter={accept}
        onDragOver={accept}
        onDragLeave={() => setDropRow((t) => (t === row.name ? null : t))}
        onDrop={(event) => {
          if (!takes() || dragged === null) return;
          event.preventDefault();
          setDropRow(() => null);
          const from = dragged;
          dragged = null;
          void act('map.drop', { fromColumn: from.column, fromName: from.name, toColumn: index, toName: row.name });
        }}
      >
        <span class="map-name">
          {match && <span aria-hidden="true">↔ </span>}
          {row.name}
        </span>
        {row.twins.map((t, i) => (
          <span key={`t${i}`} class="map-other">
            {t.aircraft}: {t.name}
          </span>
        ))}
        {row.partners.map((p, i) => (
          <span key={`p${i}`} class="map-other partner">
            {p.aircraft}: {p.name}
          </span>
        ))}
      </button>
      {row.removable && (
        <button
          type="button"
          class="unbind"
          title="Remove from its mapping"
          aria-label={`Remove ${row.name} from its mapping`}
          onClick={() => void act('map.remove', { column: index, name: row.name })}
        >
          ×
        </button>
      )}
    </li>
  );
}

function AutoAssignDialog({ dialog }: { dialog: AutoAssign }) {
  const close = () => void act('map.close_auto_assign');
  return (
    <DialogFrame title={dialog.title} onDismiss={close} class="auto-assign">
      {dialog.empty ? (
        <p>{dialog.empty}</p>
      ) : (
        <>
          <p>
            <Runs runs={dialog.intro ?? []} />
          </p>
          {dialog.sections.map((section) =>
            section.id === 'concept' ? (
              <div key={section.id} class="auto-section">
                <button
                  type="button"
                  class="link-button"
                  aria-expanded={section.open}
                  onClick={() => void act('map.toggle_concept')}
                >
                  {dialog.conceptToggle}
                </button>
                {section.open ? (
                  <>
                    <p class="note warn">
                      These share a concept, not a name — “both are throttle” is one word in common, and it is
                      where the matcher goes wrong. Read each one.
                    </p>
                    <Section section={section} />
                  </>
                ) : (
                  <p>
                    <small class="quiet">
                      Folded away on purpose: these are guesses, and accepting them in bulk is how a map gets
                      tangled.
                    </small>
                  </p>
                )}
              </div>
            ) : (
              <div key={section.id} class="auto-section">
                <Section section={section} />
              </div>
            ),
          )}
        </>
      )}
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={close}>
          Cancel
        </button>
        {!dialog.empty && (
          <button type="button" class="button primary" disabled={!dialog.canAdd} onClick={() => void act('map.add_ticked')}>
            {dialog.addLabel}
          </button>
        )}
      </div>
    </DialogFrame>
  );
}

function Section({ section }: { section: AutoAssign['sections'][number] }) {
  const all = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (all.current) all.current.indeterminate = section.selectAll.state === 'some';
  });
  return (
    <div class="auto-items">
      <label class="check select-all">
        <input
          ref={all}
          type="checkbox"
          checked={section.selectAll.state === 'all'}
          onChange={(e) => void act('map.tick_section', { section: section.id, on: e.currentTarget.checked })}
        />
        <span>
          {section.selectAll.text}
          <strong>{section.selectAll.ticked}</strong>
          {section.selectAll.rest}
        </span>
      </label>
      <ul>
        {section.items.map((item) => (
          <li key={item.left}>
            <div class="auto-left">
              {item.left} {item.possibilities && <span class="quiet">{item.possibilities}</span>}
            </div>
            {item.options.map((option) => (
              <label key={option.right} class="check auto-option">
                <input
                  type="checkbox"
                  checked={option.ticked}
                  onChange={(e) =>
                    void act('map.tick', { left: item.left, right: option.right, on: e.currentTarget.checked })
                  }
                />
                → {option.right} <span class="tag">{option.why}</span>
              </label>
            ))}
          </li>
        ))}
      </ul>
    </div>
  );
}

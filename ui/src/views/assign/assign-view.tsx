// The assign & export view: notes, the controls column (Schematic, List or
// Axis tuning), the command picker and the action bar. Everything shown is
// the program's state; the page keeps only hover and drag-over highlights.
import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../../bridge';
import type { DetectState } from '../../bridge/commands.gen';
import { askForRequestedPath } from '../../components/choosers';
import { act, request, type AppState, type ListedCommand } from '../../state/app-state';
import { openAssign, type AssignState, type DeviceState } from '../../state/assign-state';
import { WarningNote } from '../../components/note';
import { Diagram, useLiveHighlight, usePictures } from './diagram';
import { AlreadyBoundDialog, ConfirmationDialog, DetectDialog, IdentifyDialog, UnsupportedDialog } from './dialogs';
import { ListMode } from './list-mode';
import { Picker } from './picker';
import { TuningMode } from './tuning';
import { PrintSheet } from './print-sheet';
import { Toolbar, TransferDialog, UnconfirmedNote } from './sources';
import { Spinner } from '../../components/spinner';
import { tabIndexOf, tabKeys } from '../../components/tabs';

const MODES: ReadonlyArray<readonly [AssignState['mode'], string]> = [
  ['schematic', 'Schematic'],
  ['list', 'List'],
  ['tuning', 'Axis tuning'],
];

// The command list in use: the seat's list with what a loaded profile
// taught laid over it.
function commandsInUse(state: AppState): (index: number) => ListedCommand | undefined {
  const seat = state.seat?.commands ?? [];
  const extra = state.assign?.commandsInUse;
  return (index) =>
    extra?.changed[String(index)] ?? seat[index] ?? extra?.added[index - seat.length];
}

export function AssignView({ state }: { state: AppState }) {
  const assign = openAssign(state.assign);
  const device = state.device;
  const lit = useLiveHighlight(
    device?.layout.id ?? '',
    Boolean(assign?.open && device && assign.mode === 'schematic'),
  );
  const images = usePictures(assign ? device : undefined);
  const loadInput = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  if (!assign || !device) return null;
  return (
    <div class="assign-view">
      {state.seat && (
        <header class="assign-head">
          <h2 class="panel-title">{state.seat.heading}</h2>
          <span class="summary quiet">{state.seat.summary}</span>
        </header>
      )}
      <Toolbar assign={assign} loadInput={loadInput} setBusy={setBusy} />
      {state.seat && state.seat.diagnostics.length > 0 && (
        <div class="diagnostics">
          {state.seat.diagnostics.map((sentence) => (
            <p key={sentence} class="note warn">
              {sentence}
            </p>
          ))}
        </div>
      )}
      {assign.notes.restored && (
        <div class="note info restored">
          <span>{assign.notes.restored}</span>
          <button type="button" class="button small" onClick={() => void act('assign.discard_restored')}>
            Discard it
          </button>
          <button type="button" class="button small" onClick={() => void act('assign.keep_going')}>
            Keep going
          </button>
        </div>
      )}
      {assign.notes.shared && <WarningNote>{assign.notes.shared}</WarningNote>}
      {assign.alreadyBound && <AlreadyBoundDialog dialog={assign.alreadyBound} />}
      {assign.unsupported && <UnsupportedDialog dialog={assign.unsupported} />}
      {assign.confirmation && <ConfirmationDialog confirmation={assign.confirmation} />}
      {assign.unconfirmed && (
        <UnconfirmedNote note={assign.unconfirmed} onLoad={() => loadInput.current?.click()} />
      )}
      {assign.notes.status && <WarningNote>{assign.notes.status}</WarningNote>}
      {busy && <Spinner label="Reading profile…" />}
      {!busy && assign.transfer && <TransferDialog review={assign.transfer} />}
      {!busy && !assign.transfer && (
        <div class="assign-columns">
          <section class="controls-column">
            <div class="mode-row">
              <div
                class="mode-pills"
                role="tablist"
                aria-label="View"
                onKeyDown={tabKeys(
                  MODES.map(([mode]) => mode),
                  assign.mode,
                  (mode) => `mode-tab-${mode}`,
                  (mode) => void act('assign.set_mode', { mode }),
                )}
              >
                {MODES.map(([mode, label]) => (
                  <button
                    key={mode}
                    id={`mode-tab-${mode}`}
                    type="button"
                    role="tab"
                    aria-selected={assign.mode === mode}
                    aria-controls="mode-panel"
                    tabIndex={tabIndexOf(assign.mode === mode)}
                    class={assign.mode === mode ? 'pill active' : 'pill'}
                    onClick={() => void act('assign.set_mode', { mode })}
                  >
                    {label}
                    {mode === 'tuning' && assign.tuningBadge > 0 && (
                      <span class="badge">{assign.tuningBadge}</span>
                    )}
                  </button>
                ))}
              </div>
              <button
                type="button"
                class="button small identify-button"
                onClick={() => void invoke('identify.open', { layoutId: device.layout.id }).catch(() => {})}
              >
                Identify axes…
              </button>
            </div>
            {state.dialogs?.identify?.open && <IdentifyDialog dialog={state.dialogs.identify} />}
            <div id="mode-panel" role="tabpanel" aria-labelledby={`mode-tab-${assign.mode}`}>
              {assign.mode === 'schematic' && <Diagram assign={assign} device={device} lit={lit} images={images} />}
              {assign.mode === 'list' && <ListMode assign={assign} device={device} />}
              {assign.mode === 'tuning' && <TuningMode tuning={state.tuning} deviceId={device.layout.id} />}
            </div>
            {assign.offMap.length > 0 && (
              <p class="note off-map">
                Also in this profile, on controls our map does not cover:{' '}
                {assign.offMap.map((name) => (
                  <code key={name}>{name} </code>
                ))}
                They are kept and will be written to the export.
              </p>
            )}
          </section>
          <Picker
            key={`${state.seat?.aircraftId ?? ''}/${state.seat?.seat ?? ''}`}
            assign={assign}
            command={commandsInUse(state)}
          />
        </div>
      )}
      <ActionBar assign={assign} />
      {state.sheet && <PrintSheet sheet={state.sheet} deviceName={device.layout.name} images={images} />}
    </div>
  );
}

function ActionBar({ assign }: { assign: AssignState }) {
  const empty = !assign.hasEntries;
  // The program shows its native dialog, or asks the page to ask: the
  // path then goes back through the same intent.
  const exportProfile = async () => {
    const answer = await request('assign.export');
    if (answer?.pathRequest) {
      const path = await askForRequestedPath(answer.pathRequest);
      if (path) await act('assign.export', { path });
    }
  };
  const changeFolder = async () => {
    const answer = await request('assign.choose_folder');
    if (answer?.pathRequest) {
      const folder = await askForRequestedPath(answer.pathRequest);
      if (folder) await act('assign.choose_folder', { folder });
    }
  };
  return (
    <footer class="action-bar">
      <span class="bound-count">
        <strong>{assign.boundCount}</strong> of {assign.controlCount} controls bound
        {assign.dirty && <span class="tag warn-tag">not yet exported</span>}
      </span>
      <span class="save-folder" title={assign.folder.title}>
        <span class="quiet">Suggests</span>{' '}
        {assign.folder.suggested ? (
          <code>{assign.folder.suggested}</code>
        ) : (
          <span>pick a folder when you save</span>
        )}
        <button type="button" class="button small" onClick={() => void changeFolder()}>
          Change…
        </button>
        {assign.folder.hasStored && (
          <button type="button" class="button small" onClick={() => void act('assign.use_dcs_folder')}>
            Use DCS's folder
          </button>
        )}
      </span>
      <code class="file-name" title="Exported filename">
        {assign.fileName}
      </code>
      <span class="actions">
        <button
          type="button"
          class={assign.clearArmed ? 'button danger' : 'button'}
          disabled={empty}
          onClick={() => void act('assign.clear_all')}
        >
          {assign.clearLabel}
        </button>
        <button type="button" class="button" disabled={empty} onClick={() => window.print()}>
          Print / PDF
        </button>
        <button
          type="button"
          class={assign.dirty ? 'button primary emphasised' : 'button primary'}
          disabled={empty}
          onClick={() => void exportProfile()}
        >
          Export .diff.lua
        </button>
      </span>
    </footer>
  );
}

// The device panel in the sidebar: the layout drop-down and the detect
// dialog, shown while the program's dialogs slice has it open.
export function DevicePanel({
  assign,
  device,
  detect,
}: {
  assign: AssignState;
  device: DeviceState;
  detect: DetectState | null;
}) {
  // The panel goes when the assign view closes: an open detect dialog goes
  // with it, and stops watching the devices.
  const detectOpen = useRef(false);
  detectOpen.current = detect?.open === true;
  useEffect(
    () => () => {
      if (detectOpen.current) void invoke('detect.close').catch(() => {});
    },
    [],
  );
  return (
    <div class="device-panel">
      <label class="field">
        <span>Device</span>
        <select
          value={assign.deviceId}
          onChange={(event) => void act('assign.select_device', { deviceId: event.currentTarget.value })}
        >
          {device.options.map((option) => (
            <option key={option.id} value={option.id}>
              {option.name}
            </option>
          ))}
        </select>
      </label>
      <button
        type="button"
        class="button full"
        onClick={() => void invoke('detect.open').catch(() => {})}
      >
        Detect controllers…
      </button>
      {detect?.open && <DetectDialog dialog={detect} />}
    </div>
  );
}

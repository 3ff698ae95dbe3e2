// The main window: the top bar, the sidebar with the aircraft and seat
// selection and a way to add further folders, and the tabbed content.
import { WarningNote } from '../components/note';
import { Spinner } from '../components/spinner';
import { tabIndexOf, tabKeys } from '../components/tabs';
import { act, type AppState, type WindowState } from '../state/app-state';
import { openAssign } from '../state/assign-state';
import { AssignView, DevicePanel } from './assign/assign-view';
import { CommandMap } from './command-map';
import { FolderPicker } from './folder-picker';
import { Manual } from './manual';
import { MissingAircraftDialog } from './missing-dialog';

const NOT_LISTED = '__not-listed__';

const MODS_HINT =
  'Aircraft you installed yourself live in Saved Games, not in the DCS folder. Point at …\\Saved Games\\DCS\\Mods\\aircraft to add them to the list above.';

const TABS: ReadonlyArray<readonly [WindowState['tab'], string]> = [
  ['assign', 'Assign & export'],
  ['map', 'Command map'],
  ['manual', 'Manual'],
];

interface MainWindowProps {
  state: AppState;
  window: WindowState;
  notices: string[];
}

export function MainWindow({ state, window, notices }: MainWindowProps) {
  const tabs = TABS.filter(([tab]) => tab !== 'map' || window.authoring);
  return (
    <div class="main-window">
      <header class="top-bar">
        <h1 class="title">
          <span class="title-dot" aria-hidden="true" />
          Stickwise
        </h1>
        {window.topBar?.demo && (
          <span class="demo-line">
            <span class="tag">Demo installation</span>
            <span class="quiet">Press a button on the simulated stick, then click a command</span>
          </span>
        )}
        {window.topBar && <span class="top-bar-counts">{window.topBar.text}</span>}
      </header>
      <div class="columns">
        <aside class="sidebar">
          <label class="field">
            <span>Type</span>
            <select
              value={window.typeFilter}
              onChange={(event) =>
                void act('window.set_type_filter', { filter: event.currentTarget.value })
              }
            >
              {window.typeOptions.map((option) => (
                <option key={option.value} value={option.value} disabled={option.disabled}>
                  {option.label}
                </option>
              ))}
            </select>
          </label>
          <label class="field">
            <span>Aircraft</span>
            <select
              value={window.selectedAircraft ?? ''}
              onChange={(event) => {
                const select = event.currentTarget;
                const moduleId = select.value;
                // The "not listed" entry opens the dialog; the field keeps
                // showing the aircraft that stays selected.
                if (moduleId === NOT_LISTED) select.value = window.selectedAircraft ?? '';
                void act('window.select_aircraft', { moduleId });
              }}
            >
              {window.aircraft.map((aircraft) => (
                <option key={aircraft.id} value={aircraft.id}>
                  {aircraft.displayName}
                </option>
              ))}
              <option value={NOT_LISTED}>Aircraft not listed…</option>
            </select>
          </label>
          {window.showSeat && (
            <label class="field">
              <span>Seat</span>
              <select
                value={window.selectedSeat ?? ''}
                onChange={(event) =>
                  void act('window.select_seat', { seatId: event.currentTarget.value })
                }
              >
                {window.seats.map((seat) => (
                  <option key={seat.id} value={seat.id}>
                    {seat.label}
                  </option>
                ))}
              </select>
            </label>
          )}
          <div id="sidebar-device-slot" hidden={window.tab !== 'assign'}>
            {openAssign(state.assign) && state.device && (
              <DevicePanel
                assign={openAssign(state.assign)!}
                device={state.device}
                detect={state.dialogs?.detect ?? null}
              />
            )}
          </div>
          <FolderPicker
            id="mods"
            label="Add mod aircraft"
            optional
            hint={MODS_HINT}
            examplePath={'…\\Saved Games\\DCS\\Mods\\aircraft'}
            dialogTitle="Choose a folder of mod aircraft"
            busy={window.busy}
            picker={window.pickers.mods}
          />
          {window.missingDialogOpen && <MissingAircraftDialog shopUrl={window.moduleShopUrl} />}
          <footer class="release">
            <span>{window.release.version}</span>
            <span>{window.release.date}</span>
          </footer>
        </aside>
        <main class="content">
          {notices.map((text) => (
            <WarningNote key={text}>{text}</WarningNote>
          ))}
          <div
            class="tabs"
            role="tablist"
            aria-label="Views"
            onKeyDown={tabKeys(
              tabs.map(([tab]) => tab),
              window.tab,
              (tab) => `tab-${tab}`,
              (tab) => void act('window.set_tab', { tab }),
            )}
          >
            {tabs.map(([tab, label]) => (
              <button
                key={tab}
                id={`tab-${tab}`}
                type="button"
                role="tab"
                class={tab === window.tab ? 'tab active' : 'tab'}
                aria-selected={tab === window.tab}
                aria-controls={`panel-${tab}`}
                tabIndex={tabIndexOf(tab === window.tab)}
                onClick={() => void act('window.set_tab', { tab })}
              >
                {label}
              </button>
            ))}
          </div>
          {/* The assign tab stays in the page while another tab shows, so its
              view keeps its state. */}
          <section
            class="tab-panel"
            role="tabpanel"
            id="panel-assign"
            aria-labelledby="tab-assign"
            hidden={window.tab !== 'assign'}
          >
            <AssignTab state={state} window={window} />
          </section>
          {window.tab === 'map' && (
            <section class="tab-panel" role="tabpanel" id="panel-map" aria-labelledby="tab-map">
              <CommandMap map={state.map} />
            </section>
          )}
          {window.tab === 'manual' && (
            <section class="tab-panel" role="tabpanel" id="panel-manual" aria-labelledby="tab-manual">
              <Manual supportAddress={window.supportAddress} />
            </section>
          )}
        </main>
      </div>
    </div>
  );
}

function AssignTab({ state, window }: { state: AppState; window: WindowState }) {
  if (window.loadError) return <WarningNote>{window.loadError}</WarningNote>;
  if (window.loading || !window.seatLoaded || !state.seat) {
    return (
      <div class="loading">
        <Spinner label="Reading command list…" />
      </div>
    );
  }
  return <AssignView state={state} />;
}

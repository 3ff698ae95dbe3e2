// The List mode: one row per control of the device, in catalogue order,
// with what is bound to it.
import { useState } from 'preact/hooks';
import { act } from '../../state/app-state';
import type { AssignState, DeviceState } from '../../state/assign-state';
import { dropHandlers } from './drag';

export function ListMode({ assign, device }: { assign: AssignState; device: DeviceState }) {
  const [target, setTarget] = useState<string | null>(null);
  const dragging = assign.drag !== null;
  const droppable = new Set(assign.drag?.droppable ?? []);
  return (
    <table class="control-table">
      <thead>
        <tr>
          <th>Control</th>
          <th>Bound to</th>
        </tr>
      </thead>
      <tbody>
        {device.layout.controls.map((control) => {
          const bound = assign.bound[control.id];
          const classes = ['control-row'];
          if (bound) classes.push('bound');
          if (assign.selected === control.id) classes.push('selected');
          if (target === control.id) classes.push('target');
          if (dragging && !droppable.has(control.id)) classes.push('no-drop');
          const select = () => void act('assign.select_control', { control: control.id });
          return (
            <tr
              key={control.id}
              class={classes.join(' ')}
              data-control={control.id}
              tabIndex={0}
              aria-selected={assign.selected === control.id}
              onClick={select}
              onKeyDown={(event) => {
                if (event.target !== event.currentTarget) return;
                if (event.key === 'Enter' || event.key === ' ') {
                  event.preventDefault();
                  select();
                }
              }}
              {...dropHandlers(control.id, device.accepts, setTarget)}
            >
              <td>
                <span class="control-label">{control.label}</span>
                <span class="quiet">
                  {control.group} · <code>{control.id}</code>
                </span>
              </td>
              <td>
                {!bound && !assign.removed[control.id] && <span class="quiet">—</span>}
                {bound?.commands.map((c) => (
                  <span key={c.key} class="bound-item">
                    {c.reformers.length > 0 && (
                      <span class="modifiers">{c.reformers.join(' + ')} +</span>
                    )}
                    <span class="command-name-text">{c.name}</span>
                    {c.tuned && <span class="tag">tuned</span>}
                    <button
                      type="button"
                      class="unbind"
                      title="Unbind"
                      aria-label={`Unbind ${c.name}`}
                      onClick={(event) => {
                        event.stopPropagation();
                        void act('assign.unbind', { key: c.key, control: control.id });
                      }}
                    >
                      ×
                    </button>
                  </span>
                ))}
                {assign.removed[control.id] && (
                  <span class="quiet removed">{assign.removed[control.id]}</span>
                )}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

// HTML5 drag and drop between picker rows and controls, with the copy
// effect, as both Chromium and WebKitGTK carry it. Which controls accept
// the dragged command is the program's answer (`drag.droppable`).
//
// The drop names the command itself: the drop and the drag's end are two
// calls that may reach the program in either order, so the drop must not
// depend on the drag still being under way there. The command is kept in
// the page from the drag's start, since a dataTransfer's data may be read
// only at the drop, not while the drag is over a control.
//
// Whether a control takes the dragged command comes from the device slice
// (`accepts`: the controls for an axis command and for a button command),
// so a quick drop does not wait for the answer to the drag's start; the
// program checks the kinds again at the drop.
import { act } from '../../state/app-state';
import type { DeviceState } from '../../state/assign-state';

let dragged: { index: number; isAxis: boolean } | null = null;

export function dragSource(index: number, name: string, isAxis: boolean) {
  return {
    draggable: true,
    onDragStart: (event: DragEvent) => {
      if (event.dataTransfer) {
        event.dataTransfer.setData('text/plain', name);
        event.dataTransfer.effectAllowed = 'copy';
      }
      dragged = { index, isAxis };
      void act('assign.drag_start', { command: index });
    },
    onDragEnd: () => {
      dragged = null;
      void act('assign.drag_end');
    },
  };
}

export function dropHandlers(
  control: string,
  accepts: DeviceState['accepts'],
  setTarget: (update: (current: string | null) => string | null) => void,
) {
  const takes = () => dragged !== null && (dragged.isAxis ? accepts.axis : accepts.button).includes(control);
  const accept = (event: DragEvent) => {
    if (!takes()) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    setTarget(() => control);
  };
  return {
    onDragEnter: accept,
    onDragOver: accept,
    onDragLeave: () => setTarget((t) => (t === control ? null : t)),
    onDrop: (event: DragEvent) => {
      if (!takes() || dragged === null) return;
      event.preventDefault();
      setTarget(() => null);
      void act('assign.drop', { command: dragged.index, control });
    },
  };
}

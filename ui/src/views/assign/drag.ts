// HTML5 drag and drop between picker rows and controls, with the copy
// effect, as both Chromium and WebKitGTK carry it. Which controls accept
// the dragged command is the program's answer (`drag.droppable`).
//
// The drop names the command itself: the drop and the drag's end are two
// calls that may reach the program in either order, so the drop must not
// depend on the drag still being under way there. The command is kept in
// the page from the drag's start, since a dataTransfer's data may be read
// only at the drop, not while the drag is over a control.
import { act } from '../../state/app-state';

let dragged: number | null = null;

export function dragSource(index: number, name: string) {
  return {
    draggable: true,
    onDragStart: (event: DragEvent) => {
      if (event.dataTransfer) {
        event.dataTransfer.setData('text/plain', name);
        event.dataTransfer.effectAllowed = 'copy';
      }
      dragged = index;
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
  droppable: Set<string>,
  setTarget: (update: (current: string | null) => string | null) => void,
) {
  const accept = (event: DragEvent) => {
    if (dragged === null || !droppable.has(control)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    setTarget(() => control);
  };
  return {
    onDragEnter: accept,
    onDragOver: accept,
    onDragLeave: () => setTarget((t) => (t === control ? null : t)),
    onDrop: (event: DragEvent) => {
      if (dragged === null || !droppable.has(control)) return;
      event.preventDefault();
      setTarget(() => null);
      void act('assign.drop', { command: dragged, control });
    },
  };
}

// HTML5 drag and drop between picker rows and controls, with the copy
// effect, as both Chromium and WebKitGTK carry it. Which controls accept
// the dragged command is the program's answer (`drag.droppable`).
import { act } from '../../state/app-state';

export function dragSource(index: number, name: string) {
  return {
    draggable: true,
    onDragStart: (event: DragEvent) => {
      if (event.dataTransfer) {
        event.dataTransfer.setData('text/plain', name);
        event.dataTransfer.effectAllowed = 'copy';
      }
      void act('assign.drag_start', { command: index });
    },
    onDragEnd: () => void act('assign.drag_end'),
  };
}

export function dropHandlers(
  control: string,
  droppable: Set<string>,
  setTarget: (update: (current: string | null) => string | null) => void,
) {
  const accept = (event: DragEvent) => {
    if (!droppable.has(control)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    setTarget(() => control);
  };
  return {
    onDragEnter: accept,
    onDragOver: accept,
    onDragLeave: () => setTarget((t) => (t === control ? null : t)),
    onDrop: (event: DragEvent) => {
      if (!droppable.has(control)) return;
      event.preventDefault();
      setTarget(() => null);
      void act('assign.drop', { control });
    },
  };
}
